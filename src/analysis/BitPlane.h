// One bit of one channel of a picture, shown as a black and white picture.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pictures/Bitmap.h"

namespace tessaly {

// Grey is the grey level (299 R + 587 G + 114 B + 500) div 1000.
enum class TPlaneChannel { Red, Green, Blue, Grey };

// "Red", "Green", "Blue", "Grey".
const char* PlaneChannelName(TPlaneChannel channel);
// "r", "g", "b" or "grey" (any case); nothing for any other text.
std::optional<TPlaneChannel> ParsePlaneChannel(std::string_view text);
// "Red bit 0": the plane as the program names it.
std::string PlaneName(TPlaneChannel channel, int bit);

// A 24-bit picture of the same size, white where bit `bit` (0 the lowest, 7
// the highest) of the channel is set and black elsewhere; any pixel format is
// read through its 24-bit colours. A bit outside 0 to 7 raises "Bit must be 0
// to 7".
TBitmap BitPlane(const TBitmap& picture, TPlaneChannel channel, int bit);

}  // namespace tessaly
