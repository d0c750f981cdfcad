#include "records/RecordList.h"

#include <algorithm>
#include <array>
#include <new>

#include "platform/Error.h"
#include "records/RadixSort.h"

namespace tessaly {

namespace {
[[noreturn]] void ThrowUnableToInsert() { throw EPlatformError(msg::kUnableToInsert); }
}  // namespace

void TRecordList::ThrowOutOfBounds(std::int64_t index) { throw EPlatformError(msg::ListIndexOutOfBounds(index)); }

void TRecordList::Clear() {
  if (count_ > 0) ++generation_;
  TKeyVector().swap(keys_);
  decltype(bytes_)().swap(bytes_);
  std::vector<std::string>().swap(text_);
  mode_ = Mode::kEmpty;
  count_ = 0;
  capacity_ = 0;
  reserved_ = 0;
}

void TRecordList::Reserve(std::int64_t n) {
  reserved_ = std::clamp<std::int64_t>(n, 0, kMaxLines);
  try {
    switch (mode_) {
      case Mode::kValueFirst:
      case Mode::kIndexFirst:
        keys_.reserve(static_cast<std::size_t>(reserved_));
        capacity_ = static_cast<std::int64_t>(keys_.capacity());
        break;
      case Mode::kPayload:
        bytes_.reserve(static_cast<std::size_t>(reserved_));
        capacity_ = static_cast<std::int64_t>(bytes_.capacity());
        break;
      case Mode::kText: text_.reserve(static_cast<std::size_t>(reserved_)); break;
      case Mode::kEmpty: break;
    }
  } catch (const std::bad_alloc&) {
    // Only a hint: the list grows as lines come.
  }
  capacity_ = std::min(capacity_, kMaxLines);
}

// Makes room for one more packed line.
void TRecordList::GrowOne() {
  if (count_ >= kMaxLines) ThrowUnableToInsert();
  try {
    const std::size_t want = std::max<std::size_t>(static_cast<std::size_t>(count_) * 2, 64);
    if (mode_ == Mode::kPayload) {
      bytes_.reserve(std::max(want, bytes_.capacity() + 1));
      capacity_ = static_cast<std::int64_t>(bytes_.capacity());
    } else {
      keys_.reserve(std::max(want, keys_.capacity() + 1));
      capacity_ = static_cast<std::int64_t>(keys_.capacity());
    }
  } catch (const std::bad_alloc&) {
    ThrowUnableToInsert();
  }
  capacity_ = std::min(capacity_, kMaxLines);
}

void TRecordList::AddValueFirstSlow(const ValueFirstRecord& r) {
  if (mode_ == Mode::kEmpty && !sorted_) {
    mode_ = Mode::kValueFirst;
    Reserve(reserved_);
  }
  if (mode_ == Mode::kValueFirst && !sorted_) {
    if (count_ >= capacity_) GrowOne();
    keys_.push_back(KeyOf(r));
    ++count_;
    return;
  }
  AddLine(FormatValueFirst(r));
}

void TRecordList::AddIndexFirstSlow(const IndexFirstRecord& r) {
  if (mode_ == Mode::kEmpty && !sorted_) {
    mode_ = Mode::kIndexFirst;
    Reserve(reserved_);
  }
  if (mode_ == Mode::kIndexFirst && !sorted_) {
    if (count_ >= capacity_) GrowOne();
    keys_.push_back(KeyOf(r));
    ++count_;
    return;
  }
  AddLine(FormatIndexFirst(r));
}

void TRecordList::ConvertToText() {
  if (mode_ == Mode::kText) return;
  try {
    std::vector<std::string> text;
    text.reserve(static_cast<std::size_t>(std::max(count_, reserved_)));
    for (std::int64_t i = 0; i < count_; ++i) text.push_back(Line(i));
    text_ = std::move(text);
  } catch (const std::bad_alloc&) {
    ThrowUnableToInsert();
  }
  TKeyVector().swap(keys_);
  decltype(bytes_)().swap(bytes_);
  mode_ = Mode::kText;
  capacity_ = 0;
}

std::int64_t TRecordList::AddLine(std::string_view line) {
  if (count_ >= kMaxLines) ThrowUnableToInsert();
  if (sorted_) return InsertSorted(line);
  if (mode_ == Mode::kEmpty) {
    if (const auto v = ParseValueFirst(line)) return AddValueFirstSlow(*v), count_ - 1;
    if (const auto i = ParseIndexFirst(line)) return AddIndexFirstSlow(*i), count_ - 1;
    if (ParsePayload(line)) {
      mode_ = Mode::kPayload;
      Reserve(reserved_);
    } else {
      mode_ = Mode::kText;
      Reserve(reserved_);
    }
  }
  switch (mode_) {
    case Mode::kValueFirst:
      if (const auto v = ParseValueFirst(line)) return AddValueFirstSlow(*v), count_ - 1;
      break;
    case Mode::kIndexFirst:
      if (const auto i = ParseIndexFirst(line)) return AddIndexFirstSlow(*i), count_ - 1;
      break;
    case Mode::kPayload:
      if (const auto p = ParsePayload(line)) {
        if (count_ >= capacity_) GrowOne();
        bytes_.push_back(*p);
        return count_++;
      }
      break;
    default: break;
  }
  ConvertToText();
  try {
    text_.emplace_back(line);
  } catch (const std::bad_alloc&) {
    ThrowUnableToInsert();
  }
  return count_++;
}

std::int64_t TRecordList::InsertSorted(std::string_view line) {
  std::size_t pos = 0;
  try {
    if (mode_ == Mode::kEmpty) {
      if (const auto v = ParseValueFirst(line)) {
        mode_ = Mode::kValueFirst;
      } else if (const auto i = ParseIndexFirst(line)) {
        mode_ = Mode::kIndexFirst;
      } else {
        mode_ = ParsePayload(line) ? Mode::kPayload : Mode::kText;
      }
    }
    std::optional<std::uint64_t> key;
    if (mode_ == Mode::kValueFirst) {
      if (const auto v = ParseValueFirst(line)) key = KeyOf(*v);
    } else if (mode_ == Mode::kIndexFirst) {
      if (const auto i = ParseIndexFirst(line)) key = KeyOf(*i);
    } else if (mode_ == Mode::kPayload) {
      if (const auto p = ParsePayload(line)) key = *p;
    }
    if (key && mode_ == Mode::kPayload) {
      pos = static_cast<std::size_t>(std::upper_bound(bytes_.begin(), bytes_.end(), *key) - bytes_.begin());
      bytes_.insert(bytes_.begin() + static_cast<std::ptrdiff_t>(pos), static_cast<std::uint8_t>(*key));
      capacity_ = std::min<std::int64_t>(static_cast<std::int64_t>(bytes_.capacity()), kMaxLines);
    } else if (key) {
      pos = static_cast<std::size_t>(std::upper_bound(keys_.begin(), keys_.end(), *key) - keys_.begin());
      keys_.insert(keys_.begin() + static_cast<std::ptrdiff_t>(pos), *key);
      capacity_ = std::min<std::int64_t>(static_cast<std::int64_t>(keys_.capacity()), kMaxLines);
    } else {
      ConvertToText();
      const std::string text(line);
      pos = static_cast<std::size_t>(std::upper_bound(text_.begin(), text_.end(), text) - text_.begin());
      text_.insert(text_.begin() + static_cast<std::ptrdiff_t>(pos), text);
    }
  } catch (const std::bad_alloc&) {
    ThrowUnableToInsert();
  }
  if (static_cast<std::int64_t>(pos) != count_) ++generation_;
  ++count_;
  return static_cast<std::int64_t>(pos);
}

void TRecordList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  sorted_ = sorted;
  if (!sorted || count_ < 2) return;
  switch (mode_) {
    case Mode::kValueFirst:
    case Mode::kIndexFirst: SortKeys(keys_); break;
    case Mode::kPayload: {
      std::array<std::size_t, 256> counts{};
      for (std::uint8_t b : bytes_) ++counts[b];
      std::size_t at = 0;
      for (int b = 0; b < 256; ++b)
        for (std::size_t k = 0; k < counts[b]; ++k) bytes_[at++] = static_cast<std::uint8_t>(b);
      break;
    }
    case Mode::kText: std::sort(text_.begin(), text_.end()); break;
    case Mode::kEmpty: break;
  }
  ++generation_;
}

std::string_view TRecordList::LineView(std::int64_t index, char* buf) const {
  CheckIndex(index);
  const auto i = static_cast<std::size_t>(index);
  switch (mode_) {
    case Mode::kValueFirst: FormatValueFirst(ValueFirstOfKey(keys_[i]), buf); return {buf, kRecordLineLength};
    case Mode::kIndexFirst: FormatIndexFirst(IndexFirstOfKey(keys_[i]), buf); return {buf, kRecordLineLength};
    case Mode::kPayload: {
      const std::uint8_t b = bytes_[i];
      buf[0] = static_cast<char>('0' + b / 100);
      buf[1] = static_cast<char>('0' + b / 10 % 10);
      buf[2] = static_cast<char>('0' + b % 10);
      return {buf, kPayloadLineLength};
    }
    default: return text_[i];
  }
}

std::string TRecordList::Line(std::int64_t index) const {
  CheckIndex(index);
  char buf[kRecordLineLength];
  return std::string(LineView(index, buf));
}

ValueFirstRecord TRecordList::ValueFirstFromText(std::int64_t index) const {
  const std::string s = Line(index);
  return {static_cast<std::uint8_t>(ReadField(s, 1, 3)), static_cast<std::uint8_t>(ReadField(s, 5, 7)),
          static_cast<std::uint8_t>(ReadField(s, 9, 11)), static_cast<std::uint8_t>(ReadField(s, 13, 15)),
          static_cast<std::uint32_t>(ReadField(s, 17, 26))};
}

IndexFirstRecord TRecordList::IndexFirstFromText(std::int64_t index) const {
  const std::string s = Line(index);
  return {static_cast<std::uint32_t>(ReadField(s, 1, 10)), static_cast<std::uint8_t>(ReadField(s, 12, 14)),
          static_cast<std::uint8_t>(ReadField(s, 16, 18)), static_cast<std::uint8_t>(ReadField(s, 20, 22)),
          static_cast<std::uint8_t>(ReadField(s, 24, 26))};
}

std::size_t TRecordList::MemoryBytes() const {
  std::size_t n = keys_.capacity() * sizeof(std::uint64_t) + bytes_.capacity();
  for (const auto& s : text_) n += sizeof(std::string) + (s.size() > 15 ? s.capacity() : 0);
  return n + (text_.capacity() - text_.size()) * sizeof(std::string);
}

}  // namespace tessaly
