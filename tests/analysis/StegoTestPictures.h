// Small pictures for the estimator tests, built from a value per pixel and
// channel.
#pragma once

#include <cstdint>
#include <functional>
#include <random>

#include "pictures/Bitmap.h"

namespace tessaly {

// c is 0 for red, 1 green, 2 blue; the value is taken modulo 256.
inline TBitmap PictureOf(int width, int height, const std::function<int(int x, int y, int c)>& value) {
  TBitmap picture;
  picture.Allocate(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) picture.ScanLine(y)[3 * x + 2 - c] = static_cast<std::uint8_t>(value(x, y, c) & 0xFF);
  return picture;
}

inline int ValueAt(const TBitmap& picture, int x, int y, int c) { return picture.ScanLine(y)[3 * x + 2 - c]; }

// Every value's lowest bit replaced by a random bit with probability share,
// from a seeded generator (raw 32-bit draws, the same on every library).
inline TBitmap ReplaceLowBits(TBitmap picture, double share, std::uint32_t seed) {
  std::mt19937 rng(seed);
  const auto limit = static_cast<std::uint64_t>(share * 4294967296.0);
  for (int y = 0; y < picture.Height(); ++y)
    for (int i = 0; i < 3 * picture.Width(); ++i) {
      std::uint8_t& v = picture.ScanLine(y)[i];
      if (rng() < limit) v = static_cast<std::uint8_t>((v & 0xFE) | (rng() & 1));
    }
  return picture;
}

}  // namespace tessaly
