// TRecordList: the ordered list of text lines behind a list box, with its
// sorting switch. Lines of the fixed record layouts (RecordLine.h) are held
// packed, 8 bytes a line (1 for payload lines), and formatted when read; any
// other line turns the list into plain text storage. Either way every line
// reads back exactly as it was added.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "records/LargeAllocator.h"
#include "records/RadixSort.h"
#include "records/RecordLine.h"

namespace tessaly {

class TRecordList {
 public:
  // The most lines one list holds; one more is "Unable to insert a line".
  static constexpr std::int64_t kMaxLines = 0x7FFFFFFF;

  class TItems {
   public:
    // Appends (Sorted off) or inserts at the line's place (Sorted on); gives
    // the new line's position.
    std::int64_t Add(std::string_view line) { return list_.AddLine(line); }
    // "List index out of bounds (%d)" outside 0 .. Count - 1.
    std::string operator[](std::int64_t index) const { return list_.Line(index); }
    std::int64_t Count() const { return list_.count_; }
    // Room for n lines ahead of time, so filling a long list never copies it.
    void SetCapacity(std::int64_t n) { list_.Reserve(n); }

   private:
    friend class TRecordList;
    explicit TItems(TRecordList& list) : list_(list) {}
    TRecordList& list_;
  };

  TRecordList() : Items(*this) {}
  TRecordList(const TRecordList&) = delete;
  TRecordList& operator=(const TRecordList&) = delete;

  TItems Items;

  void Clear();
  bool Sorted() const { return sorted_; }
  // Switching on orders the lines by their characters (space before digits,
  // shorter before longer); switching off keeps the order they have.
  void SetSorted(bool sorted);

  // The same as Items.Add of the formatted line, without building the text.
  void AddValueFirst(const ValueFirstRecord& r) {
    if (mode_ == Mode::kValueFirst && !sorted_ && count_ < capacity_) {
      keys_.push_back(KeyOf(r));
      ++count_;
    } else {
      AddValueFirstSlow(r);
    }
  }
  void AddIndexFirst(const IndexFirstRecord& r) {
    if (mode_ == Mode::kIndexFirst && !sorted_ && count_ < capacity_) {
      keys_.push_back(KeyOf(r));
      ++count_;
    } else {
      AddIndexFirstSlow(r);
    }
  }
  void AddPayload(std::uint8_t byte) {
    if (mode_ == Mode::kPayload && !sorted_ && count_ < capacity_) {
      bytes_.push_back(byte);
      ++count_;
    } else {
      AddLine(FormatPayload(byte));
    }
  }

  // Reading the fields of a line without building its text: the numbers in
  // the layout's positions, as a caller would read them from Items[index].
  ValueFirstRecord ValueFirstAt(std::int64_t index) const {
    CheckIndex(index);
    if (mode_ == Mode::kValueFirst) return ValueFirstOfKey(keys_[static_cast<std::size_t>(index)]);
    return ValueFirstFromText(index);
  }
  IndexFirstRecord IndexFirstAt(std::int64_t index) const {
    CheckIndex(index);
    if (mode_ == Mode::kIndexFirst) return IndexFirstOfKey(keys_[static_cast<std::size_t>(index)]);
    return IndexFirstFromText(index);
  }
  // A hint that line `index` will be read soon: its memory is fetched ahead.
  void Prefetch(std::int64_t index) const {
    if (!keys_.empty() && index >= 0 && static_cast<std::uint64_t>(index) < keys_.size())
      __builtin_prefetch(keys_.data() + index);
  }
  int PayloadAt(std::int64_t index) const {
    CheckIndex(index);
    if (mode_ == Mode::kPayload) return bytes_[static_cast<std::size_t>(index)];
    return static_cast<int>(ReadField(Line(index), 1, 3));
  }
  // Line index without a heap allocation: formatted into buf (room for 26
  // characters) or a view of the stored text, valid until the next change.
  std::string_view LineView(std::int64_t index, char* buf) const;

  // Bumped by every change that is not an append at the end (a clear, a
  // reorder, an insertion in the middle), so a view polling Count() and
  // Generation() knows whether to add rows or start over.
  std::uint64_t Generation() const { return generation_; }
  std::size_t MemoryBytes() const;

 private:
  enum class Mode { kEmpty, kValueFirst, kIndexFirst, kPayload, kText };

  std::int64_t AddLine(std::string_view line);
  std::string Line(std::int64_t index) const;
  void Reserve(std::int64_t n);
  void CheckIndex(std::int64_t index) const {
    if (index < 0 || index >= count_) ThrowOutOfBounds(index);
  }
  [[noreturn]] static void ThrowOutOfBounds(std::int64_t index);
  void AddValueFirstSlow(const ValueFirstRecord& r);
  void AddIndexFirstSlow(const IndexFirstRecord& r);
  void ConvertToText();
  void GrowOne();
  ValueFirstRecord ValueFirstFromText(std::int64_t index) const;
  IndexFirstRecord IndexFirstFromText(std::int64_t index) const;
  std::int64_t InsertSorted(std::string_view line);

  Mode mode_ = Mode::kEmpty;
  bool sorted_ = false;
  std::int64_t count_ = 0;
  std::int64_t capacity_ = 0;  // lines the current storage takes without growing
  std::int64_t reserved_ = 0;  // what SetCapacity asked for
  std::uint64_t generation_ = 0;
  TKeyVector keys_;     // value-first and index-first lines
  std::vector<std::uint8_t, TLargeAllocator<std::uint8_t>> bytes_;     // payload lines
  std::vector<std::string> text_;       // any other lines
};

}  // namespace tessaly
