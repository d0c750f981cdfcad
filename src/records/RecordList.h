// TRecordList: the ordered list of text lines behind a list box, with its
// sorting switch. Lines of the fixed record layouts (RecordLine.h) are held
// packed (PackedLines.h) and formatted when read; any other line moves the
// list to plain text storage (TextLines.h). Either way every line reads back
// exactly as it was added. A list can also show the lines of a rule
// (LineRule.h): lines added that are the rule's next ones are only counted,
// and any other line turns the shown lines into stored ones first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/LineRule.h"
#include "records/PackedLines.h"
#include "records/RecordLine.h"
#include "records/TextLines.h"

namespace tessaly {

class TRecordList {
 public:
  // The most lines one list holds; one more is "Unable to insert a line".
  static constexpr std::int64_t kMaxLines = TPackedLines::kMaxLines;

  class TItems {
   public:
    // Appends (Sorted off) or inserts at the line's place (Sorted on); gives
    // the new line's position.
    std::int64_t Add(std::string_view line) { return list_.AddLine(line); }
    // "List index out of bounds (%d)" outside 0 .. Count - 1.
    std::string operator[](std::int64_t index) const { return list_.Line(index); }
    std::int64_t Count() const { return list_.Count(); }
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
  void AddValueFirst(const ValueFirstRecord& r) { AddKey(TLineKind::kValueFirst, KeyOf(r)); }
  void AddIndexFirst(const IndexFirstRecord& r) { AddKey(TLineKind::kIndexFirst, KeyOf(r)); }
  void AddPayload(std::uint8_t byte) { AddKey(TLineKind::kPayload, byte); }

  // Reading the fields of a line without building its text: the numbers in
  // the layout's positions, as a caller would read them from Items[index].
  ValueFirstRecord ValueFirstAt(std::int64_t index) const {
    return ValueFirstOfKey(KeyAt(TLineKind::kValueFirst, index));
  }
  IndexFirstRecord IndexFirstAt(std::int64_t index) const {
    return IndexFirstOfKey(KeyAt(TLineKind::kIndexFirst, index));
  }
  // A hint that line `index` will be read soon: its memory is fetched ahead.
  void Prefetch(std::int64_t index) const {
    if (mode_ == Mode::kView) {
      if (index >= 0 && index < viewCount_) rule_->Prefetch(static_cast<std::size_t>(index), viewSorted_);
    } else {
      packed_.Prefetch(static_cast<std::size_t>(index));
    }
  }
  int PayloadAt(std::int64_t index) const;
  // Line index without a heap allocation: formatted into buf (room for 26
  // characters) or a view of the stored text, valid until the next change.
  std::string_view LineView(std::int64_t index, char* buf) const;

  // Bumped by every change that is not an append at the end (a clear, a
  // reorder, an insertion in the middle), so a view polling Count() and
  // Generation() knows whether to add rows or start over.
  std::uint64_t Generation() const { return generation_; }
  std::size_t MemoryBytes() const;

  // Shows the lines of a rule in an empty list. Adding the rule's next line
  // (in the order of addition, Sorted off) then costs a count; sorting a full
  // view asks the rule for its sorted order.
  void ShowView(std::shared_ptr<TLineRule> rule);
  // The rule shown, or null once the list holds its lines itself.
  const TLineRule* View() const { return mode_ == Mode::kView ? rule_.get() : nullptr; }
  // Adds the rule's next n lines, as Items.Add of each would; for a caller
  // that knows they are the lines it would add.
  void AddViewLines(std::int64_t n) {
    if (n >= 0 && viewCount_ + n <= viewLines_)
      viewCount_ += n;
    else
      AddViewLinesSlow(n);
  }

 private:
  // Which store holds the lines: none yet, the packed store of one layout, or text.
  enum class Mode { kEmpty, kValueFirst, kIndexFirst, kPayload, kText, kView };
  static Mode ModeOf(TLineKind kind) { return static_cast<Mode>(static_cast<int>(kind) + 1); }

  std::int64_t Count() const { return static_cast<std::int64_t>(packed_.Count() + text_.Count()) + viewCount_; }
  void AddKey(TLineKind kind, std::uint64_t key) {
    if (mode_ != ModeOf(kind) || sorted_ || !packed_.TryAppend(kind, key)) AddKeySlow(kind, key);
  }
  std::int64_t AddKeySlow(TLineKind kind, std::uint64_t key);
  std::int64_t AddLine(std::string_view line);
  std::int64_t AddText(std::string_view line);
  void StartPacked(TLineKind kind);
  void MoveToText();
  std::uint64_t KeyAt(TLineKind kind, std::int64_t index) const {
    CheckIndex(index);
    if (mode_ == ModeOf(kind)) return packed_.At(kind, static_cast<std::size_t>(index));
    if (mode_ == Mode::kView && rule_->Kind() == kind) return ViewKey(index);
    return ReadKeyFromText(kind, index);
  }
  std::uint64_t ViewKey(std::int64_t index) const {
    const auto i = static_cast<std::size_t>(index);
    return viewSorted_ ? rule_->SortedKey(i) : rule_->AddedKey(i);
  }
  std::uint64_t ViewKeyInBlock(std::int64_t index) const;
  // The block no longer holds the lines shown.
  void Forget() const {
    if (block_) block_->count = 0;
  }
  bool CountInView(TLineKind kind, std::uint64_t key);
  void AddViewLinesSlow(std::int64_t n);
  void StoreView();
  std::uint64_t ReadKeyFromText(TLineKind kind, std::int64_t index) const;
  std::string Line(std::int64_t index) const;
  void Reserve(std::int64_t n);
  void CheckIndex(std::int64_t index) const {
    if (index < 0 || index >= Count()) ThrowOutOfBounds(index);
  }
  [[noreturn]] static void ThrowOutOfBounds(std::int64_t index);
  void Moved(std::int64_t at) {
    if (at != Count() - 1) ++generation_;
  }

  Mode mode_ = Mode::kEmpty;
  bool sorted_ = false;
  std::int64_t reserved_ = 0;  // what SetCapacity asked for
  std::uint64_t generation_ = 0;
  TPackedLines packed_;
  TTextLines text_;
  std::shared_ptr<TLineRule> rule_;  // in view mode
  // Keys of the shown lines read last, a block at a time, so that reading
  // the lines in order (a window's rows, a file) fetches them ahead.
  struct TKeyBlock {
    std::int64_t first = 0, count = 0;
    std::uint64_t keys[256];
  };
  mutable std::unique_ptr<TKeyBlock> block_;
  std::int64_t viewCount_ = 0;  // lines of the rule shown
  std::int64_t viewLines_ = 0;  // the most it can show
  bool viewSorted_ = false;     // shown in the rule's sorted order
};

}  // namespace tessaly
