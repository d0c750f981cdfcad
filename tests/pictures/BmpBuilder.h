// Builds BMP files byte by byte, for fixtures the codec must read or refuse.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaly::test {

// The fields are written as given and not checked against each other, so a test can claim a size
// that its pixels do not fill. The defaults describe one 24-bit pixel but supply no pixel data.
struct BmpFields {
  std::uint32_t headerSize = 40;
  std::int32_t width = 1, height = 1;
  std::uint16_t planes = 1, bpp = 24;
  std::uint32_t compression = 0;
  std::uint32_t colorsUsed = 0;
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB as stored: blue, green, red, 0
  std::vector<std::uint32_t> masks;    // after a 40-byte header, or inside a larger one
  std::vector<std::uint8_t> pixels;
  std::int64_t offBits = -1;  // -1: right after header, masks and palette
};

// Low byte first, as BMP stores its numbers: 0x1234 in 2 bytes becomes 34 12.
inline void Le(std::vector<std::uint8_t>& out, std::uint64_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

inline std::vector<std::uint8_t> BuildBmp(const BmpFields& s) {
  std::vector<std::uint8_t> info;
  if (s.headerSize == 12) {
    Le(info, 12, 4);
    // This header has 16-bit sizes, so larger values lose their upper half.
    Le(info, static_cast<std::uint16_t>(s.width), 2);
    Le(info, static_cast<std::uint16_t>(s.height), 2);
    Le(info, s.planes, 2);
    Le(info, s.bpp, 2);
  } else {
    Le(info, s.headerSize, 4);
    Le(info, static_cast<std::uint32_t>(s.width), 4);
    Le(info, static_cast<std::uint32_t>(s.height), 4);
    Le(info, s.planes, 2);
    Le(info, s.bpp, 2);
    Le(info, s.compression, 4);
    Le(info, s.pixels.size(), 4);
    Le(info, 0, 8);
    Le(info, s.colorsUsed, 4);
    Le(info, 0, 4);
    if (s.headerSize > 40)
      for (std::size_t i = 0; i < s.masks.size() && info.size() < s.headerSize; ++i) Le(info, s.masks[i], 4);
    // Pads a long header with zeros and cuts a short one: at size 16 just the size, width, height,
    // planes and bits per pixel remain.
    info.resize(s.headerSize, 0);
    if (s.headerSize == 40)
      for (std::uint32_t m : s.masks) Le(info, m, 4);
  }
  // Three bytes per entry after the 12-byte header, which drops the zero byte at the end.
  for (std::uint32_t c : s.palette) Le(info, c, s.headerSize == 12 ? 3 : 4);
  std::vector<std::uint8_t> out = {'B', 'M'};
  // The palette is already in info, so the default offset points right behind it. A given offset
  // beyond that is reached with zero bytes; a smaller one, such as 20, moves nothing and only
  // makes the header field disagree with the layout.
  const std::uint64_t off = s.offBits >= 0 ? static_cast<std::uint64_t>(s.offBits) : 14 + info.size();
  Le(out, 14 + info.size() + s.pixels.size(), 4);
  Le(out, 0, 4);
  Le(out, off, 4);
  out.insert(out.end(), info.begin(), info.end());
  while (out.size() < off) out.push_back(0);
  out.insert(out.end(), s.pixels.begin(), s.pixels.end());
  return out;
}

}  // namespace tessaly::test
