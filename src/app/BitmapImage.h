#pragma once

#include <QImage>

#include "pictures/Bitmap.h"

namespace tessaly {

// A QImage copy of the bitmap's colours, for showing it.
QImage ToQImage(const TBitmap& bitmap);

}  // namespace tessaly
