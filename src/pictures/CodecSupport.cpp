/*
 * Reworks decoded bitmaps and prepares rows for encoders. ApplyOrientation and MakeGreyWhenAllGrey
 * fill a second bitmap, give it the metadata of the first and move it into the argument last, so a
 * failed allocation leaves the caller's picture as it was. Pixels of 24 bits lie in memory as
 * blue, green, red, which FileRow reverses.
 */
#include "pictures/CodecSupport.h"

#include <cstring>

namespace tessaly {

void ApplyOrientation(TBitmap& bitmap, int orientation) {
  if (orientation < 2 || orientation > 8) return;
  // Pixels are copied whole, 3 bytes for 24-bit and 1 for anything else, hence the need for 8- or
  // 24-bit input.
  const std::size_t bytes = bitmap.PixelFormat() == TPixelFormat::pf24bit ? 3 : 1;
  const int w = bitmap.Width(), h = bitmap.Height();
  // Orientations 5 to 8 exchange rows and columns: a 4 x 3 picture comes out 3 x 4.
  const bool swaps = orientation >= 5;
  TBitmap out;
  out.Allocate(swaps ? h : w, swaps ? w : h, bitmap.PixelFormat());
  out.SetPalette(bitmap.Palette());
  out.ShareMetadata(bitmap);
  for (int dy = 0; dy < out.Height(); ++dy) {
    std::uint8_t* row = out.ScanLine(dy);
    for (int dx = 0; dx < out.Width(); ++dx) {
      // The stored pixel shown at (dx, dy).
      int sx = dx, sy = dy;
      // With orientation 6 and a stored 4 x 3 picture, (2, 0) shows stored (0, 0): the top left
      // corner moves to the top right, a quarter turn clockwise.
      switch (orientation) {
        case 2:
          sx = w - 1 - dx;
          break;
        case 3:
          sx = w - 1 - dx;
          sy = h - 1 - dy;
          break;
        case 4:
          sy = h - 1 - dy;
          break;
        case 5:
          sx = dy;
          sy = dx;
          break;
        case 6:
          sx = dy;
          sy = h - 1 - dx;
          break;
        case 7:
          sx = w - 1 - dy;
          sy = h - 1 - dx;
          break;
        // Only 8 gets here, as the first line of the function returned for values outside 2 to 8.
        default:
          sx = w - 1 - dy;
          sy = dx;
          break;
      }
      std::memcpy(row + bytes * dx, bitmap.ScanLine(sy) + bytes * sx, bytes);
    }
  }
  bitmap = std::move(out);
}

std::vector<TColor> GreyPalette() {
  std::vector<TColor> palette(256);
  for (std::uint32_t i = 0; i < 256; ++i) palette[i] = i | (i << 8) | (i << 16);
  return palette;
}

bool AllGrey(const TBitmap& rgb) {
  for (int y = 0; y < rgb.Height(); ++y) {
    const std::uint8_t* row = rgb.ScanLine(y);
    for (int x = 0; x < rgb.Width(); ++x)
      if (row[3 * x] != row[3 * x + 1] || row[3 * x] != row[3 * x + 2]) return false;
  }
  return true;
}

void FileRow(const TBitmap& rgb, int y, bool grey, std::uint8_t* out) {
  const std::uint8_t* in = rgb.ScanLine(y);
  const std::size_t width = static_cast<std::size_t>(rgb.Width());
  for (std::size_t x = 0; x < width; ++x) {
    if (grey) {
      // Blue stands for the whole pixel, which loses nothing only when AllGrey holds.
      out[x] = in[3 * x];
    } else {
      out[3 * x] = in[3 * x + 2];
      out[3 * x + 1] = in[3 * x + 1];
      out[3 * x + 2] = in[3 * x];
    }
  }
}

void MakeGreyWhenAllGrey(TBitmap& bitmap) {
  // The format is tested first because AllGrey reads three bytes per pixel.
  if (bitmap.PixelFormat() != TPixelFormat::pf24bit || !AllGrey(bitmap)) return;
  TBitmap grey;
  grey.Allocate(bitmap.Width(), bitmap.Height(), TPixelFormat::pf8bit);
  grey.SetPalette(GreyPalette());
  grey.ShareMetadata(bitmap);
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* in = bitmap.ScanLine(y);
    std::uint8_t* out = grey.ScanLine(y);
    for (int x = 0; x < bitmap.Width(); ++x) out[x] = in[3 * x];
  }
  bitmap = std::move(grey);
}

}  // namespace tessaly
