// The pixels of a 24-bit picture by raster position, and their ranking: the
// positions in ascending order of pixel value, red, green, blue and raster
// index, the order of the pixels' value-first lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Capacity.h"
#include "pictures/Bitmap.h"
#include "records/LargeAllocator.h"

namespace tessaly {

// A 24-bit picture read by raster position (from 0); it keeps the picture
// alive for as long as anything reads it.
class TPixels {
 public:
  explicit TPixels(std::shared_ptr<const TBitmap> bitmap);

  std::size_t Count() const { return count_; }
  int Width() const { return static_cast<int>(width_); }
  int Height() const { return static_cast<int>(rows_.size()); }
  const std::uint8_t* Row(int y) const { return rows_[static_cast<std::size_t>(y)]; }
  // Blue, green and red of the pixel at position i, below Count().
  const std::uint8_t* At(std::size_t i) const {
    const auto at = static_cast<std::uint32_t>(i);  // pictures stay below 2^30 pixels
    return rows_[at / width_] + 3 * (at % width_);
  }

 private:
  std::shared_ptr<const TBitmap> bitmap_;
  std::vector<const std::uint8_t*> rows_;
  std::uint32_t width_ = 0;
  std::size_t count_ = 0;
};

// Raster positions from 0, 4 bytes a pixel.
using TRankOrder = std::vector<std::uint32_t, TLargeAllocator<std::uint32_t>>;

// The ranking of the pixels. Counts the pixels by value and red in raster
// order, so equal keys keep raster order, then orders each group by green and
// blue with a stable sort; the scratch memory is given back on return.
TRankOrder RankPixels(const TPixels& pixels);

// The first `count` positions of the ranking (every position when the picture
// has fewer), the same as the head of RankPixels, without ordering the rest:
// the pixel values are counted, the value at which `count` pixels are reached
// is the threshold, and only the pixels up to it are ordered. Of those at the
// threshold, which may be any number, at most 2 x `count` are held at a time,
// 8 bytes each.
TRankOrder RankHead(const TPixels& pixels, std::size_t count);

// The pixel values of a row of `width` 24-bit pixels, (min + max) div 2.
void RowValues(const std::uint8_t* bgr, std::uint8_t* values, int width);

// No watermark header asks for more carriers than this: the header carriers
// and up to 255 x 255 watermark bytes.
inline constexpr std::size_t kMostCarriers = kHeaderCarriers + 255 * 255;

// The same for a picture of any pixel format, ranked by its 24-bit colours
// (as Encrypt holds the source); by default where every carrier a watermark
// can take lies. Memory running out is "Out of memory".
TRankOrder RankHead(const TBitmap& source, std::size_t count = kMostCarriers);

}  // namespace tessaly
