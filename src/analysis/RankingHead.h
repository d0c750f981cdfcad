// The head of a source's ranking, where every carrier a watermark can take
// lies: the bench and the wholeness check read nothing past it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/Bitmap.h"

namespace tessaly {

// 2 header carriers and up to 255 x 255 watermark bytes.
inline constexpr std::size_t kMostCarriers = 2 + 255 * 255;

// The raster positions (from 0) of the first `count` pixels of the source's
// ranking, or of all of them when it has fewer. Any pixel format (ranked by
// its 24-bit colours, as Encrypt holds the source).
std::vector<std::uint32_t> RankingHead(const TBitmap& source, std::size_t count = kMostCarriers);

}  // namespace tessaly
