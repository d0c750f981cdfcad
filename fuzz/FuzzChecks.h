// What the fuzz targets share: a load that may fail, and the checks that end
// the run (abort) when a decoded picture is not what it should be.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "pictures/Bitmap.h"
#include "platform/Error.h"

namespace tessaly::fuzz {

// True when the bytes load; a refusal with the platform's error is fine.
inline bool Loads(TBitmap& b, const std::uint8_t* data, std::size_t size) {
  try {
    b.LoadFromMemory(data, size);
  } catch (const EPlatformError&) {
    return false;
  }
  return true;
}

// Aborts unless both pictures have the same size and every pixel the same colour.
inline void RequireSameColours(const TBitmap& a, const TBitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) std::abort();
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.Canvas().Pixels(x, y) != b.Canvas().Pixels(x, y)) std::abort();
}

}  // namespace tessaly::fuzz
