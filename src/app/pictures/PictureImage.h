// What the picture windows paint from: a bitmap's 24-bit rows, shared.
#pragma once

#include <QImage>
#include <memory>

#include "pictures/Bitmap.h"

namespace tessaly {

// A bitmap's 24-bit rows seen as a QImage over the same memory. The rows lie
// bottom-up (as in a BMP file), so the image holds the picture upside down:
// its row 0 is the picture's bottom row. Holding the bitmap keeps the memory
// alive; the engine replaces its pictures rather than changing them, so what
// a window was given stays as it was.
class TPictureImage {
 public:
  TPictureImage() = default;
  // A bitmap of another depth is converted into a 24-bit copy of its own.
  explicit TPictureImage(std::shared_ptr<const TBitmap> bitmap);

  bool IsNull() const { return rows_.isNull(); }
  QSize Size() const { return rows_.size(); }
  // The colour of pixel (x, y), y counted from the top; nothing outside.
  QRgb Pixel(QPoint pixel) const;
  // The rows as they lie in memory (bottom row first), for painting flipped.
  const QImage& BottomUp() const { return rows_; }
  // The bitmap as it was given.
  const TBitmap& Bitmap() const;
  std::shared_ptr<const TBitmap> Shared() const { return given_; }

 private:
  std::shared_ptr<const TBitmap> given_;
  std::shared_ptr<const TBitmap> rgb_;  // given_ itself, or its 24-bit copy
  QImage rows_;
};

// A QImage copy of the bitmap's colours, rows from the top (for the clipboard).
QImage ToQImage(const TBitmap& bitmap);

}  // namespace tessaly
