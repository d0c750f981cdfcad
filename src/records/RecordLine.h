// The fixed layouts of record lines: decimal fields with leading zeros joined
// by single spaces.
//   value-first  "VVV RRR GGG BBB IIIIIIIIII"  (pixel value, red, green, blue, raster index)
//   index-first  "IIIIIIIIII VVV RRR GGG BBB"
//   payload      "PPP"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

inline constexpr std::size_t kRecordLineLength = 26;
inline constexpr std::size_t kPayloadLineLength = 3;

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

// Writes the line into out, which has room for kRecordLineLength characters.
void FormatValueFirst(const ValueFirstRecord& r, char* out);
void FormatIndexFirst(const IndexFirstRecord& r, char* out);
std::string FormatValueFirst(const ValueFirstRecord& r);
std::string FormatIndexFirst(const IndexFirstRecord& r);
std::string FormatPayload(int byte);  // "%0.3d"

// The record a line holds when it has exactly that layout and its numbers fit
// the record (components up to 255, raster index up to 4294967295).
std::optional<ValueFirstRecord> ParseValueFirst(std::string_view line);
std::optional<IndexFirstRecord> ParseIndexFirst(std::string_view line);
std::optional<std::uint8_t> ParsePayload(std::string_view line);

// A field read back as a decimal number from its characters (positions from 1);
// characters past the line's end count as absent.
std::int64_t ReadField(std::string_view line, std::size_t from, std::size_t to);

// The sort keys whose numeric order is the character order of the lines.
inline std::uint64_t KeyOf(const ValueFirstRecord& r) {
  return (std::uint64_t{r.Value} << 56) | (std::uint64_t{r.Red} << 48) | (std::uint64_t{r.Green} << 40) |
         (std::uint64_t{r.Blue} << 32) | r.Index;
}
inline std::uint64_t KeyOf(const IndexFirstRecord& r) {
  return (std::uint64_t{r.Index} << 32) | (std::uint32_t{r.Value} << 24) | (std::uint32_t{r.Red} << 16) |
         (std::uint32_t{r.Green} << 8) | r.Blue;
}
inline ValueFirstRecord ValueFirstOfKey(std::uint64_t k) {
  return {static_cast<std::uint8_t>(k >> 56), static_cast<std::uint8_t>(k >> 48), static_cast<std::uint8_t>(k >> 40),
          static_cast<std::uint8_t>(k >> 32), static_cast<std::uint32_t>(k)};
}
inline IndexFirstRecord IndexFirstOfKey(std::uint64_t k) {
  return {static_cast<std::uint32_t>(k >> 32), static_cast<std::uint8_t>(k >> 24), static_cast<std::uint8_t>(k >> 16),
          static_cast<std::uint8_t>(k >> 8), static_cast<std::uint8_t>(k)};
}

}  // namespace tessaly
