#include "app/BitmapImage.h"

#include <cstring>

namespace tessaly {

QImage ToQImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return QImage();
  if (bitmap.PixelFormat() != TPixelFormat::pf24bit) {
    TBitmap rgb(bitmap);
    rgb.SetPixelFormat(TPixelFormat::pf24bit);
    return ToQImage(rgb);
  }
  QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_BGR888);
  if (image.isNull()) return image;  // too large for the display
  // Format_BGR888 keeps blue, green, red per pixel, as a 24-bit row does.
  const std::size_t bytes = static_cast<std::size_t>(bitmap.Width()) * 3;
  for (int y = 0; y < bitmap.Height(); ++y) std::memcpy(image.scanLine(y), bitmap.ScanLine(y), bytes);
  return image;
}

}  // namespace tessaly
