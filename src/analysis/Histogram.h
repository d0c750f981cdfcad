// The counts of the 256 values of each channel of a picture.
#pragma once

#include <array>
#include <cstdint>

#include "pictures/Bitmap.h"

namespace tessaly {

using TValueCounts = std::array<std::uint64_t, 256>;

struct TChannelHistograms {
  TValueCounts r{}, g{}, b{};
  TValueCounts grey{};  // of the grey levels (299 R + 587 G + 114 B + 500) div 1000
};

// Counts every pixel's red, green and blue value and its grey level; any pixel
// format (read through its 24-bit colours).
TChannelHistograms CountChannelValues(const TBitmap& picture);

}  // namespace tessaly
