#pragma once

#include <QImage>

#include "platform/Bitmap.h"

namespace tessaly {

// A QImage copy of the bitmap's colours, for showing it.
QImage ToQImage(const TBitmap& bitmap);

}  // namespace tessaly
