// Value conversions of pixels and their binary digit text.
#pragma once

#include <cstdint>
#include <string>

#include "pictures/Bitmap.h"

namespace tessaly {

// A pixel's bytes in the order a 24-bit row stores them.
struct TRGBTriple {
  std::uint8_t rgbtBlue = 0, rgbtGreen = 0, rgbtRed = 0;
  friend bool operator==(const TRGBTriple&, const TRGBTriple&) = default;
};

// (min(R, G, B) + max(R, G, B)) div 2.
int GetPixelValue(const TRGBTriple& triple);
inline int GetPixelValue(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  const int lo = r < g ? (r < b ? r : b) : (g < b ? g : b);
  const int hi = r > g ? (r > b ? r : b) : (g > b ? g : b);
  return (lo + hi) >> 1;
}

// The grey level of a colour: (299 R + 587 G + 114 B + 500) div 1000. A grey
// colour (R = G = B) gives its own level back.
inline int GreyLevel(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return (299 * r + 587 * g + 114 * b + 500) / 1000;
}

// Red from bits 0-7, green 8-15, blue 16-23; bits 24-31 are ignored.
TRGBTriple ColorToRGBTriple(TColor color);

// n in base 2, read as a decimal number (0 when that exceeds 2147483647),
// written with at least eight digits: eight digits for 0 to 255, nine or ten
// for 256 to 1023, "00000000" from 1024 on. A negative n gives "00000000".
std::string IntToBinStr(std::int64_t n);

// The sum of 2^(L - p) over the positions p holding "1"; any other character
// counts as 0 in its place. A sum above 2147483647 raises
// "'%s' is not a valid integer value" with the sum's decimal text.
std::int32_t BinStrToInt(const std::string& text);

}  // namespace tessaly
