/*
 * Converts records to fixed-width text lines and back. Formatting writes each number zero-padded
 * at a fixed column, with single spaces between; the parsers check the length, then the spaces,
 * then digits and ranges, and give nullopt when a check fails. ReadField is the lenient reader,
 * which skips what is not a digit.
 */
#include "records/RecordLine.h"

#include <cstring>

namespace tessaly {

namespace {

// "000" to "999", so that a number is written three digits at a time.
struct ThreeDigitTable {
  char digits[1000][3];
  constexpr ThreeDigitTable() : digits() {
    for (int i = 0; i < 1000; ++i) {
      digits[i][0] = static_cast<char>('0' + i / 100);
      digits[i][1] = static_cast<char>('0' + i / 10 % 10);
      digits[i][2] = static_cast<char>('0' + i % 10);
    }
  }
};
constexpr ThreeDigitTable kThreeDigits;

// v as exactly width decimal digits (the lowest ones), zeros in front.
void Digits(std::uint64_t v, int width, char* out) {
  // Fills from the right: 1234567 in width 10 writes 567, 234 and 001, then a single 0, giving
  // 0001234567.
  int i = width;
  for (; i >= 3; i -= 3, v /= 1000) std::memcpy(out + i - 3, kThreeDigits.digits[v % 1000], 3);
  for (; i > 0; v /= 10) out[--i] = static_cast<char>('0' + v % 10);
}

// The number in [from, to) when every character there is a digit.
std::optional<std::uint64_t> Number(std::string_view s, std::size_t from, std::size_t to) {
  // An empty range gives 0. Overflow is not checked here; the callers pass at most ten digits,
  // which fit 64 bits.
  std::uint64_t v = 0;
  for (std::size_t i = from; i < to; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(s[i] - '0');
  }
  return v;
}

// Each position must lie inside s, so the parsers test the length first.
bool SpacesAt(std::string_view s, std::initializer_list<std::size_t> at) {
  for (std::size_t i : at)
    if (s[i] != ' ') return false;
  return true;
}

}  // namespace

// Writes 26 characters and no terminating zero: value 7, colours 1, 2, 3 and index 42 give 007 001
// 002 003 0000000042.
void FormatValueFirst(const ValueFirstRecord& r, char* out) {
  Digits(r.Value, 3, out);
  out[3] = ' ';
  Digits(r.Red, 3, out + 4);
  out[7] = ' ';
  Digits(r.Green, 3, out + 8);
  out[11] = ' ';
  Digits(r.Blue, 3, out + 12);
  out[15] = ' ';
  Digits(r.Index, 10, out + 16);
}

// The same 26 characters with the index in front: 0000000042 007 001 002 003.
void FormatIndexFirst(const IndexFirstRecord& r, char* out) {
  Digits(r.Index, 10, out);
  out[10] = ' ';
  Digits(r.Value, 3, out + 11);
  out[14] = ' ';
  Digits(r.Red, 3, out + 15);
  out[18] = ' ';
  Digits(r.Green, 3, out + 19);
  out[22] = ' ';
  Digits(r.Blue, 3, out + 23);
}

std::string FormatValueFirst(const ValueFirstRecord& r) {
  std::string s(kRecordLineLength, ' ');
  FormatValueFirst(r, s.data());
  return s;
}

std::string FormatIndexFirst(const IndexFirstRecord& r) {
  std::string s(kRecordLineLength, ' ');
  FormatIndexFirst(r, s.data());
  return s;
}

std::string FormatPayload(int byte) {
  // "%0.3d": at least three digits, a minus sign in front of a negative number.
  const bool negative = byte < 0;
  // Widened before negating, since the lowest int has no positive counterpart; -5 becomes -005.
  std::string digits = std::to_string(negative ? -static_cast<std::int64_t>(byte) : byte);
  if (digits.size() < 3) digits.insert(0, 3 - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

std::optional<ValueFirstRecord> ParseValueFirst(std::string_view s) {
  if (s.size() != kRecordLineLength || !SpacesAt(s, {3, 7, 11, 15})) return std::nullopt;
  const auto v = Number(s, 0, 3), r = Number(s, 4, 7), g = Number(s, 8, 11), b = Number(s, 12, 15),
             i = Number(s, 16, 26);
  // Three digits reach 999 and ten reach 9999999999, so the ranges are tested before the casts
  // below, which would silently cut larger values.
  if (!v || !r || !g || !b || !i || *v > 255 || *r > 255 || *g > 255 || *b > 255 || *i > 0xFFFFFFFFu)
    return std::nullopt;
  return ValueFirstRecord{static_cast<std::uint8_t>(*v), static_cast<std::uint8_t>(*r), static_cast<std::uint8_t>(*g),
                          static_cast<std::uint8_t>(*b), static_cast<std::uint32_t>(*i)};
}

std::optional<IndexFirstRecord> ParseIndexFirst(std::string_view s) {
  if (s.size() != kRecordLineLength || !SpacesAt(s, {10, 14, 18, 22})) return std::nullopt;
  const auto i = Number(s, 0, 10), v = Number(s, 11, 14), r = Number(s, 15, 18), g = Number(s, 19, 22),
             b = Number(s, 23, 26);
  if (!v || !r || !g || !b || !i || *v > 255 || *r > 255 || *g > 255 || *b > 255 || *i > 0xFFFFFFFFu)
    return std::nullopt;
  return IndexFirstRecord{static_cast<std::uint32_t>(*i), static_cast<std::uint8_t>(*v), static_cast<std::uint8_t>(*r),
                          static_cast<std::uint8_t>(*g), static_cast<std::uint8_t>(*b)};
}

std::optional<std::uint8_t> ParsePayload(std::string_view s) {
  if (s.size() != kPayloadLineLength) return std::nullopt;
  const auto p = Number(s, 0, 3);
  if (!p || *p > 255) return std::nullopt;
  return static_cast<std::uint8_t>(*p);
}

// Columns count from 1 and include to; from must be at least 1. Other characters are skipped, so
// 1a2 reads as 12, a field without digits gives 0, and columns past the end of the line are
// ignored.
std::int64_t ReadField(std::string_view line, std::size_t from, std::size_t to) {
  std::int64_t v = 0;
  for (std::size_t i = from; i <= to && i <= line.size(); ++i) {
    const char c = line[i - 1];
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace tessaly
