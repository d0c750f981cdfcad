// The estimators and bit planes read 24-bit rows; other formats go through a
// converted copy.
#pragma once

#include "pictures/Bitmap.h"

namespace tessaly {

// picture itself when it is 24-bit, otherwise copy filled with its 24-bit
// conversion.
inline const TBitmap& Bgr24Of(const TBitmap& picture, TBitmap& copy) {
  if (picture.PixelFormat() == TPixelFormat::pf24bit) return picture;
  copy = picture;
  copy.SetPixelFormat(TPixelFormat::pf24bit);
  return copy;
}

}  // namespace tessaly
