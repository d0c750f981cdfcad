#include "app/BitmapImage.h"

#include <cstdint>

namespace tessaly {

QImage ToQImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return QImage();
  if (bitmap.PixelFormat() != TPixelFormat::pf24bit) {
    TBitmap rgb(bitmap);
    rgb.SetPixelFormat(TPixelFormat::pf24bit);
    return ToQImage(rgb);
  }
  // 32 bits a pixel, the display's own format: a pixmap made from this image
  // shares its pixels instead of converting a copy.
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
  if (image.isNull()) return image;  // too large for the display
  const int width = bitmap.Width();
  for (int y = 0; y < bitmap.Height(); ++y) {
    const std::uint8_t* in = bitmap.ScanLine(y);
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) out[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
  }
  return image;
}

}  // namespace tessaly
