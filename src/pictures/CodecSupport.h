// What the codecs share beyond the codec interface: the EXIF orientation
// and turning a picture upright; grey pictures as 8-bit grey; the rows an
// encoder writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/Bitmap.h"

namespace tessaly {

// The Orientation tag (1 to 8) of IFD0 of an EXIF block: TIFF structure,
// "II*\0" or "MM\0*", optionally after JPEG's "Exif\0\0". 1 when the block
// holds none or is damaged: a bad EXIF block never refuses a picture.
int ExifOrientation(const std::uint8_t* data, std::size_t size);

// Appends a value little-endian.
inline void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// Turns an 8- or 24-bit picture stored with that EXIF orientation upright,
// as viewers show it (2 to 8 mirror, rotate or both; others leave it).
void ApplyOrientation(TBitmap& bitmap, int orientation);

// 256 grey levels, index i being grey i.
std::vector<TColor> GreyPalette();

// A 24-bit picture whose every pixel is grey becomes 8-bit grey, so that a
// grey watermark written as RGB reads back byte for byte.
void MakeGreyWhenAllGrey(TBitmap& bitmap);

// Whether every pixel of a 24-bit picture is grey.
bool AllGrey(const TBitmap& rgb);

// Row y of a 24-bit picture as a file stores it: R, G, B, or one grey byte
// per pixel; out holds Width() or 3 * Width() bytes.
void FileRow(const TBitmap& rgb, int y, bool grey, std::uint8_t* out);

}  // namespace tessaly
