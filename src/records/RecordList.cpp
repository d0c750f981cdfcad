/*
 * Holds a list's lines in one place at a time: packed keys, plain strings, or a shared rule of
 * which only a count is kept. mode_ names that place, and additions and reads branch on it. An
 * empty list becomes packed with the first line that fits a layout; a view that must be given up
 * is copied into the packed store, and a line that does not fit moves the list on to text, which
 * it leaves only through Clear. Changes other than appends raise generation_.
 */
#include "records/RecordList.h"

#include <algorithm>
#include <new>
#include <stdexcept>

#include "platform/Error.h"

namespace tessaly {

namespace {
[[noreturn]] void ThrowUnableToInsert() { throw EPlatformError(msg::kUnableToInsert); }

constexpr TLineKind kKinds[] = {TLineKind::kValueFirst, TLineKind::kIndexFirst, TLineKind::kPayload};
}  // namespace

void TRecordList::ThrowOutOfBounds(std::int64_t index) { throw EPlatformError(msg::ListIndexOutOfBounds(index)); }

void TRecordList::Clear() {
  // Asked before the stores are emptied, since Count() is zero afterwards; clearing an empty list
  // leaves the generation alone. The sorting switch survives a clear.
  if (Count() > 0) ++generation_;
  packed_.Clear();
  text_.Clear();
  rule_.reset();
  Forget();
  viewCount_ = viewLines_ = 0;
  viewSorted_ = false;
  mode_ = Mode::kEmpty;
  reserved_ = 0;
}

void TRecordList::Reserve(std::int64_t n) {
  // The wish is remembered because an empty list has no store yet to give room to; StartPacked,
  // StoreView and MoveToText use it later. Negative requests become 0.
  reserved_ = std::clamp<std::int64_t>(n, 0, kMaxLines);
  if (mode_ == Mode::kView) return;  // stored only if the view is given up
  try {
    if (mode_ == Mode::kText)
      text_.Reserve(static_cast<std::size_t>(reserved_));
    else if (mode_ != Mode::kEmpty)
      packed_.Reserve(static_cast<std::size_t>(reserved_));
  } catch (const std::bad_alloc&) {
    // Only a hint: the list grows as lines come.
  }
}

void TRecordList::StartPacked(TLineKind kind) {
  // The mode comes first: Reserve picks the store by it.
  mode_ = ModeOf(kind);
  packed_.Start(kind);
  Reserve(reserved_);
}

void TRecordList::ShowView(std::shared_ptr<TLineRule> rule) {
  if (Count() != 0) throw std::logic_error("a view is shown in an empty list");
  Clear();
  rule_ = std::move(rule);
  Forget();
  viewLines_ = static_cast<std::int64_t>(std::min<std::size_t>(rule_->Lines(), kMaxLines));
  mode_ = Mode::kView;
}

void TRecordList::AddViewLinesSlow(std::int64_t n) {
  if (mode_ != Mode::kView) throw std::logic_error("no view shown");
  const std::int64_t room = viewLines_ - viewCount_;
  // Counts what still fits before refusing the rest: with 990 of 1000 lines shown, adding 20
  // counts 10 and then throws. A negative n counts nothing.
  viewCount_ += std::clamp<std::int64_t>(n, 0, room);
  if (n > room) ThrowUnableToInsert();
}

// The line added is the view's next one: counted.
bool TRecordList::CountInView(TLineKind kind, std::uint64_t key) {
  // Only the key the rule gives at position viewCount_ may be counted, and only in the order of
  // addition; in a sorted list or view the next line need not belong at the end.
  const bool next = !sorted_ && !viewSorted_ && kind == rule_->Kind() && viewCount_ < viewLines_ &&
                    rule_->AddedKey(static_cast<std::size_t>(viewCount_)) == key;
  if (next) ++viewCount_;
  return next;
}

// The lines shown, in the order they have, into the packed store.
void TRecordList::StoreView() {
  const TLineKind kind = rule_->Kind();
  const std::int64_t n = viewCount_;
  // With the limit at 0, a later AddViewLines of one or more lines takes its slow path, which
  // refuses outside view mode.
  viewLines_ = 0;
  Forget();
  if (n == 0) {
    rule_.reset();
    viewSorted_ = false;
    mode_ = Mode::kEmpty;
    return;
  }
  // The rule, its order and viewCount_ stay until the copy is complete, because ViewKey reads
  // through them; if memory runs out, the partial copy is released and the lines are still shown
  // from the rule.
  try {
    packed_.Start(kind);
    packed_.Reserve(static_cast<std::size_t>(std::max(n, reserved_)));
    for (std::int64_t i = 0; i < n; ++i) packed_.TryAppend(kind, ViewKey(i));
  } catch (const std::bad_alloc&) {
    packed_.Release();
    ThrowUnableToInsert();
  }
  // Count() adds the stores and the view together, so leaving this set would count each line
  // twice.
  viewCount_ = 0;
  viewSorted_ = false;
  rule_.reset();
  mode_ = ModeOf(kind);
}

void TRecordList::MoveToText() {
  if (mode_ == Mode::kText) return;
  try {
    // The packed lines are released only once the text holds them all, so a failed copy loses
    // nothing.
    text_.TakeOver(packed_, static_cast<std::size_t>(reserved_));
  } catch (const std::bad_alloc&) {
    ThrowUnableToInsert();
  }
  packed_.Release();
  mode_ = Mode::kText;
}

// A typed line that did not go straight to the end of the packed store.
std::int64_t TRecordList::AddKeySlow(TLineKind kind, std::uint64_t key) {
  if (Count() >= kMaxLines) ThrowUnableToInsert();
  if (mode_ == Mode::kView) {
    if (CountInView(kind, key)) return Count() - 1;
    StoreView();
  }
  if (mode_ == Mode::kEmpty) StartPacked(kind);
  // A packed store has one layout: a payload added to value-first lines, for example, is formatted
  // here and takes the whole list to text.
  if (mode_ != ModeOf(kind)) {
    char buf[kRecordLineLength];
    return AddText({buf, FormatLine(kind, key, buf)});
  }
  std::int64_t at;
  try {
    if (sorted_) {
      at = static_cast<std::int64_t>(packed_.InsertSorted(key));
    } else {
      if (!packed_.TryAppend(kind, key)) {
        packed_.Grow();
        packed_.TryAppend(kind, key);
      }
      at = Count() - 1;
    }
  } catch (const std::bad_alloc&) {
    ThrowUnableToInsert();
  }
  // An append leaves the generation as it was; a sorted insertion before the last line raises it.
  Moved(at);
  return at;
}

std::int64_t TRecordList::AddLine(std::string_view line) {
  if (mode_ == Mode::kView) {
    // A line in the rule's layout may be its next one, which AddKeySlow finds out from the key;
    // other text can never be, so the view is stored at once.
    if (const auto key = ParseLine(rule_->Kind(), line)) return AddKeySlow(rule_->Kind(), *key);
    if (Count() >= kMaxLines) ThrowUnableToInsert();
    StoreView();
  }
  // At most one layout fits a line: payload lines have 3 characters, the others 26, and the fourth
  // character is a space in value-first lines but a digit in index-first ones. In text mode no
  // kind is tried.
  for (TLineKind kind : kKinds)
    if (mode_ == Mode::kEmpty || mode_ == ModeOf(kind))
      if (const auto key = ParseLine(kind, line)) return AddKeySlow(kind, *key);
  return AddText(line);
}

std::int64_t TRecordList::AddText(std::string_view line) {
  if (Count() >= kMaxLines) ThrowUnableToInsert();
  MoveToText();
  std::int64_t at;
  try {
    if (sorted_) {
      at = static_cast<std::int64_t>(text_.InsertSorted(line));
    } else {
      text_.Append(line);
      at = Count() - 1;
    }
  } catch (const std::bad_alloc&) {
    ThrowUnableToInsert();
  }
  Moved(at);
  return at;
}

void TRecordList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  sorted_ = sorted;
  // Fewer than two lines are already in order, so neither the store nor the generation changes.
  if (!sorted || Count() < 2) return;
  // The rule is asked to sort only when all its lines are shown, as its sorted order covers the
  // full set. A partly filled view, or a rule that declines, is stored and sorted as packed keys.
  if (mode_ == Mode::kView &&
      (viewSorted_ || (static_cast<std::size_t>(viewCount_) == rule_->Lines() && rule_->Sort()))) {
    viewSorted_ = true;
    Forget();
    ++generation_;
    return;
  }
  if (mode_ == Mode::kView) StoreView();
  if (mode_ == Mode::kText)
    text_.Sort();
  else
    packed_.Sort();
  ++generation_;
}

std::string_view TRecordList::LineView(std::int64_t index, char* buf) const {
  CheckIndex(index);
  const auto i = static_cast<std::size_t>(index);
  if (mode_ == Mode::kText) return text_.At(i);
  if (mode_ == Mode::kView) return {buf, FormatLine(rule_->Kind(), ViewKeyInBlock(index), buf)};
  return {buf, FormatLine(packed_.Kind(), packed_.At(packed_.Kind(), i), buf)};
}

std::uint64_t TRecordList::ViewKeyInBlock(std::int64_t index) const {
  if (!block_) block_ = std::make_unique<TKeyBlock>();
  TKeyBlock& b = *block_;
  // A miss loads up to 256 keys starting at the index asked for: index 300 of 1000 loads 300 to
  // 555, index 900 only the last 100. Reading forwards thus asks the rule once per block, while
  // reading backwards misses at each step below the block. Forget must follow any change of rule
  // or order.
  if (index < b.first || index >= b.first + b.count) {
    b.first = index;
    b.count = std::min<std::int64_t>(std::size(b.keys), viewCount_ - index);
    rule_->Keys(static_cast<std::size_t>(index), static_cast<std::size_t>(b.count), viewSorted_, b.keys);
  }
  return b.keys[index - b.first];
}

std::string TRecordList::Line(std::int64_t index) const {
  char buf[kRecordLineLength];
  return std::string(LineView(index, buf));
}

std::uint64_t TRecordList::ReadKeyFromText(TLineKind kind, std::int64_t index) const {
  char buf[kRecordLineLength];
  return ReadKey(kind, LineView(index, buf));
}

int TRecordList::PayloadAt(std::int64_t index) const {
  CheckIndex(index);
  if (mode_ == Mode::kPayload)
    return static_cast<int>(packed_.At(TLineKind::kPayload, static_cast<std::size_t>(index)));
  if (mode_ == Mode::kView && rule_->Kind() == TLineKind::kPayload) return static_cast<int>(ViewKey(index));
  char buf[kRecordLineLength];
  // Three digits read as a number, up to 999, as a caller reads them from the text.
  return static_cast<int>(ReadField(LineView(index, buf), 1, kPayloadLineLength));
}

std::size_t TRecordList::MemoryBytes() const {
  return packed_.MemoryBytes() + text_.MemoryBytes() + (rule_ ? rule_->MemoryBytes() : 0);
}

}  // namespace tessaly
