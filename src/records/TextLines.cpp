/*
 * Stores lines as separate strings and keeps them in character order on request; InsertSorted
 * relies on the lines being sorted already.
 */
#include "records/TextLines.h"

#include <algorithm>

namespace tessaly {

void TTextLines::TakeOver(const TPackedLines& packed, std::size_t reserve) {
  std::vector<std::string> lines;
  lines.reserve(std::max(packed.Count(), reserve));
  char buf[kRecordLineLength];
  for (std::size_t i = 0; i < packed.Count(); ++i)
    lines.emplace_back(buf, FormatLine(packed.Kind(), packed.At(packed.Kind(), i), buf));
  // Replaced only when complete, so a failed allocation leaves the old lines.
  lines_ = std::move(lines);
}

std::size_t TTextLines::InsertSorted(std::string_view line) {
  // std::string compares its characters as unsigned: the order of the codes.
  const auto at = std::upper_bound(lines_.begin(), lines_.end(), line,
                                   [](std::string_view a, const std::string& b) { return a < b; });
  // Taken before the insertion, which invalidates the iterator.
  const auto pos = static_cast<std::size_t>(at - lines_.begin());
  lines_.emplace(at, line);
  return pos;
}

void TTextLines::Sort() { std::sort(lines_.begin(), lines_.end()); }

std::size_t TTextLines::MemoryBytes() const {
  std::size_t n = lines_.capacity() * sizeof(std::string);
  // Lines of up to 15 characters count as held inside the string object itself.
  for (const auto& s : lines_) n += s.size() > 15 ? s.capacity() : 0;
  return n;
}

}  // namespace tessaly
