// The fixed layouts of record lines: decimal fields with leading zeros joined
// by single spaces.
//   value-first  "VVV RRR GGG BBB IIIIIIIIII"  (pixel value, red, green, blue, raster index)
//   index-first  "IIIIIIIIII VVV RRR GGG BBB"
//   payload      "PPP"
// One table per layout says where each field stands, how many digits it has
// and where it sits in the line's key: the fields packed into one 64-bit
// number in the order of the line, so that the numeric order of keys is the
// character order of the lines. Formatting, parsing and the keys all follow
// the table.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

inline constexpr std::size_t kRecordLineLength = 26;
inline constexpr std::size_t kPayloadLineLength = 3;

enum class TLineKind : std::uint8_t { kValueFirst, kIndexFirst, kPayload };

struct TLineField {
  std::uint8_t Column;  // first character, counted from 0
  std::uint8_t Digits;  // 3 (0 to 255) or 10 (raster index)
  std::uint8_t Shift;   // lowest bit of the field in the key
  std::uint8_t Bits;    // 8 or 32
};

struct TLineLayout {
  std::uint8_t Length;
  std::uint8_t Count;
  std::array<TLineField, 5> Fields;
};

inline constexpr TLineLayout kValueFirstLayout{
    26, 5, {{{0, 3, 56, 8}, {4, 3, 48, 8}, {8, 3, 40, 8}, {12, 3, 32, 8}, {16, 10, 0, 32}}}};
inline constexpr TLineLayout kIndexFirstLayout{
    26, 5, {{{0, 10, 32, 32}, {11, 3, 24, 8}, {15, 3, 16, 8}, {19, 3, 8, 8}, {23, 3, 0, 8}}}};
inline constexpr TLineLayout kPayloadLayout{3, 1, {{{0, 3, 0, 8}}}};

constexpr const TLineLayout& LayoutOf(TLineKind kind) {
  return kind == TLineKind::kValueFirst   ? kValueFirstLayout
         : kind == TLineKind::kIndexFirst ? kIndexFirstLayout
                                          : kPayloadLayout;
}

constexpr std::uint64_t FieldMask(const TLineField& f) { return (std::uint64_t{1} << f.Bits) - 1; }

// Fields side by side with one space between, filling the line; keys packed
// from the lowest bit up, the first field highest: then key order is line order.
constexpr bool IsConsistent(const TLineLayout& l) {
  unsigned column = 0, shift = 0;
  for (int f = l.Count - 1; f >= 0; --f) {
    const TLineField& d = l.Fields[f];
    if (d.Shift != shift || (d.Digits == 3) != (d.Bits == 8)) return false;
    shift += d.Bits;
  }
  for (int f = 0; f < l.Count; ++f) {
    if (l.Fields[f].Column != column) return false;
    column += l.Fields[f].Digits + 1u;
  }
  return column - 1 == l.Length && shift <= 64;
}
static_assert(IsConsistent(kValueFirstLayout) && IsConsistent(kIndexFirstLayout) && IsConsistent(kPayloadLayout));
static_assert(kValueFirstLayout.Length == kRecordLineLength && kPayloadLayout.Length == kPayloadLineLength);

constexpr std::uint64_t PackKey(const TLineLayout& l, const std::array<std::uint32_t, 5>& fields) {
  std::uint64_t key = 0;
  for (int f = 0; f < l.Count; ++f) key |= (fields[f] & FieldMask(l.Fields[f])) << l.Fields[f].Shift;
  return key;
}
constexpr std::uint32_t FieldOf(const TLineLayout& l, std::uint64_t key, int f) {
  return static_cast<std::uint32_t>((key >> l.Fields[f].Shift) & FieldMask(l.Fields[f]));
}

struct ValueFirstRecord {
  std::uint8_t Value = 0, Red = 0, Green = 0, Blue = 0;
  std::uint32_t Index = 0;
  friend bool operator==(const ValueFirstRecord&, const ValueFirstRecord&) = default;
};

struct IndexFirstRecord {
  std::uint32_t Index = 0;
  std::uint8_t Value = 0, Red = 0, Green = 0, Blue = 0;
  friend bool operator==(const IndexFirstRecord&, const IndexFirstRecord&) = default;
};

// A record's fields in the order of its line.
inline std::uint64_t KeyOf(const ValueFirstRecord& r) {
  return PackKey(kValueFirstLayout, {r.Value, r.Red, r.Green, r.Blue, r.Index});
}
inline std::uint64_t KeyOf(const IndexFirstRecord& r) {
  return PackKey(kIndexFirstLayout, {r.Index, r.Value, r.Red, r.Green, r.Blue});
}
inline ValueFirstRecord ValueFirstOfKey(std::uint64_t k) {
  const auto byte = [k](int f) { return static_cast<std::uint8_t>(FieldOf(kValueFirstLayout, k, f)); };
  return {byte(0), byte(1), byte(2), byte(3), FieldOf(kValueFirstLayout, k, 4)};
}
inline IndexFirstRecord IndexFirstOfKey(std::uint64_t k) {
  const auto byte = [k](int f) { return static_cast<std::uint8_t>(FieldOf(kIndexFirstLayout, k, f)); };
  return {FieldOf(kIndexFirstLayout, k, 0), byte(1), byte(2), byte(3), byte(4)};
}

// Writes the line of the key into out, which has room for the layout's
// Length characters; gives that length.
std::size_t FormatLine(TLineKind kind, std::uint64_t key, char* out);
std::string FormatLine(TLineKind kind, std::uint64_t key);
inline std::string FormatValueFirst(const ValueFirstRecord& r) { return FormatLine(TLineKind::kValueFirst, KeyOf(r)); }
inline std::string FormatIndexFirst(const IndexFirstRecord& r) { return FormatLine(TLineKind::kIndexFirst, KeyOf(r)); }

// The key of a line that has exactly the layout, with numbers that fit their
// fields (components up to 255, raster index up to 4294967295).
std::optional<std::uint64_t> ParseLine(TLineKind kind, std::string_view line);

// The fields read back as a caller reads them from any text: each the decimal
// number of the digits in its positions, other characters skipped, characters
// past the line's end absent; each kept to its field's bits.
std::uint64_t ReadKey(TLineKind kind, std::string_view line);

// A field read back as a decimal number from its characters (positions from 1);
// characters past the line's end count as absent.
std::int64_t ReadField(std::string_view line, std::size_t from, std::size_t to);

}  // namespace tessaly
