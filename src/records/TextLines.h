// TTextLines: lines of any text, each held as its own string; the store of a
// record list once a line fits no packed layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/PackedLines.h"

namespace tessaly {

class TTextLines {
 public:
  std::size_t Count() const { return lines_.size(); }
  const std::string& At(std::size_t i) const { return lines_[i]; }
  // The packed lines as text, with room for `reserve` lines in all.
  void TakeOver(const TPackedLines& packed, std::size_t reserve);
  void Reserve(std::size_t n) { lines_.reserve(n); }
  void Append(std::string_view line) { lines_.emplace_back(line); }
  // Inserts after the lines that are the same or come before it; gives the position.
  std::size_t InsertSorted(std::string_view line);
  void Sort();
  void Clear() { std::vector<std::string>().swap(lines_); }
  std::size_t MemoryBytes() const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace tessaly
