// The counts of the 256 values of each channel of a picture.
#pragma once

#include <array>
#include <cstdint>

#include "pictures/Bitmap.h"

namespace tessaly {

using TValueCounts = std::array<std::uint64_t, 256>;

struct TChannelHistograms {
  TValueCounts r{}, g{}, b{};
};

// Counts every pixel's red, green and blue value; any pixel format (read
// through its 24-bit colours).
TChannelHistograms CountChannelValues(const TBitmap& picture);

}  // namespace tessaly
