#include "app/pictures/PictureImage.h"

#include <cstdint>

namespace tessaly {

namespace {

const TBitmap& EmptyBitmap() {
  static const TBitmap empty;
  return empty;
}

}  // namespace

TPictureImage::TPictureImage(std::shared_ptr<const TBitmap> bitmap) : given_(std::move(bitmap)) {
  if (!given_ || given_->Empty()) return;
  rgb_ = Shared24Bit(given_);
  const TBitmap& rgb = *rgb_;
  // Blue, green, red: Format_BGR888 is a 24-bit row's own byte order. The
  // constructor over const memory never writes to it.
  rows_ = QImage(rgb.ScanLine(rgb.Height() - 1), rgb.Width(), rgb.Height(), static_cast<qsizetype>(rgb.RowBytes()),
                 QImage::Format_BGR888);
}

QRgb TPictureImage::Pixel(QPoint pixel) const {
  if (!rows_.rect().contains(pixel)) return 0;
  const std::uint8_t* p = rgb_->ScanLine(pixel.y()) + 3 * pixel.x();
  return qRgb(p[2], p[1], p[0]);
}

const TBitmap& TPictureImage::Bitmap() const { return given_ ? *given_ : EmptyBitmap(); }

QImage ToQImage(const TBitmap& bitmap) {
  if (bitmap.Empty()) return QImage();
  const TPictureImage rows(std::make_shared<const TBitmap>(bitmap));
  if (rows.IsNull()) return QImage();  // too large for a QImage
  return rows.BottomUp().mirrored(false, true).convertToFormat(QImage::Format_RGB32);
}

}  // namespace tessaly
