// The estimators and bit planes read 24-bit rows; other formats are converted
// a row at a time, so that a large 1-bit picture costs no 24-bit copy.
#pragma once

#include <cstdint>
#include <vector>

#include "pictures/Bitmap.h"

namespace tessaly {

class TBgrRowReader {
 public:
  explicit TBgrRowReader(const TBitmap& picture)
      : picture_(picture),
        row_(picture.PixelFormat() == TPixelFormat::pf24bit ? 0 : 3 * std::size_t(picture.Width())) {}

  // Row y (0 at the top) as blue, green, red bytes per pixel; valid until the
  // next call.
  const std::uint8_t* Row(int y) {
    if (row_.empty()) return picture_.ScanLine(y);
    const TCanvas canvas = picture_.Canvas();
    for (int x = 0; x < picture_.Width(); ++x) {
      const TColor c = canvas.Pixels(x, y);
      row_[3 * x] = static_cast<std::uint8_t>(c >> 16);
      row_[3 * x + 1] = static_cast<std::uint8_t>(c >> 8);
      row_[3 * x + 2] = static_cast<std::uint8_t>(c);
    }
    return row_.data();
  }

 private:
  const TBitmap& picture_;
  std::vector<std::uint8_t> row_;
};

}  // namespace tessaly
