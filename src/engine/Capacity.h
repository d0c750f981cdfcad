// How much a source can carry.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tessaly {

// Carriers 0 and 1 hold the watermark's height and width; the rest its pixels.
inline constexpr std::uint64_t kHeaderCarriers = 2;

struct TCapacity {
  std::uint64_t Pixels = 0;         // N, the source's pixel count
  std::uint64_t PayloadPixels = 0;  // N - 2 (0 for fewer than 2 pixels)
  int LargestSquare = 0;            // floor(sqrt(N - 2)), at most 255

  // A watermark fits when neither side exceeds 255 and its pixels leave the
  // two header carriers room.
  bool Fits(int watermarkWidth, int watermarkHeight) const;
  // Carriers a watermark of that size takes, over N (0 for an empty source).
  double ShareUsed(int watermarkWidth, int watermarkHeight) const;
};
TCapacity CapacityOf(int width, int height);

// Carriers a watermark of that size takes: the header's 2 and its pixels.
std::uint64_t CarriersFor(int watermarkWidth, int watermarkHeight);

// Why Encrypt refuses a watermark of that size whatever the source (a side
// past 255), or nothing.
std::optional<std::string> WatermarkSizeRefusal(int watermarkWidth, int watermarkHeight);

}  // namespace tessaly
