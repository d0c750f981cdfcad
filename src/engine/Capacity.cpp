/*
 * Works out how many source pixels remain for a watermark after the two header carriers;
 * CapacityOf fills the struct that Fits and ShareUsed then read.
 */
#include "engine/Capacity.h"

#include <algorithm>
#include <cmath>

#include "engine/CryptEngine.h"  // kMaxWatermarkSide

namespace tessaly {

namespace {

std::uint64_t PixelCount(int width, int height) {
  // Widened before multiplying, so large sides cannot overflow int.
  return static_cast<std::uint64_t>(std::max(width, 0)) * static_cast<std::uint64_t>(std::max(height, 0));
}

}  // namespace

std::uint64_t CarriersFor(int watermarkWidth, int watermarkHeight) {
  return kHeaderCarriers + PixelCount(watermarkWidth, watermarkHeight);
}

bool TCapacity::Fits(int watermarkWidth, int watermarkHeight) const {
  // Negative sides need their own test, since PixelCount would take them as 0.
  return watermarkWidth >= 0 && watermarkHeight >= 0 && watermarkWidth <= kMaxWatermarkSide &&
         watermarkHeight <= kMaxWatermarkSide && PixelCount(watermarkWidth, watermarkHeight) <= PayloadPixels;
}

double TCapacity::ShareUsed(int watermarkWidth, int watermarkHeight) const {
  if (Pixels == 0) return 0;
  // Passes 1 when the watermark is too big: 10 x 10 in 50 pixels gives 102 / 50 = 2.04.
  return static_cast<double>(CarriersFor(watermarkWidth, watermarkHeight)) / static_cast<double>(Pixels);
}

TCapacity CapacityOf(int width, int height) {
  TCapacity c;
  c.Pixels = PixelCount(width, height);
  // Tested first because the unsigned subtraction would wrap below 2.
  c.PayloadPixels = c.Pixels > kHeaderCarriers ? c.Pixels - kHeaderCarriers : 0;
  std::uint64_t side = std::min<std::uint64_t>(
      static_cast<std::uint64_t>(std::sqrt(static_cast<double>(c.PayloadPixels))), kMaxWatermarkSide);
  // The root of a large count in double may be one off either way.
  while (side * side > c.PayloadPixels) --side;
  while (side < kMaxWatermarkSide && (side + 1) * (side + 1) <= c.PayloadPixels) ++side;
  // A 100 x 100 source leaves 9998, so 99 (9801 fits, 10000 does not).
  c.LargestSquare = static_cast<int>(side);
  return c;
}

}  // namespace tessaly
