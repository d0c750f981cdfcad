// What a picture may make us reserve: checked by every decoder once the
// header is read and before any memory is reserved for the pixels, and for
// every picture made in memory (a bitmap, an attacked picture).
#pragma once

#include <cstdint>

#include "pictures/Bitmap.h"

namespace tessaly {

// Memory a loaded picture costs: its rows at bitsPerPixel, each padded to 4
// bytes; the 24-bit copy the engine and the windows work on, unless the rows
// are 24-bit already; and the decoder's own buffers (codecBytes).
std::uint64_t LoadedPictureBytes(std::uint64_t width, std::uint64_t height, int bitsPerPixel, std::uint64_t codecBytes);

// A picture may have at most maxPixels pixels (a side of 0 counts 1: its
// rows or columns cost work without bytes), and cost at most 7 bytes of
// memory for each of those: the largest 32-bit picture and its 24-bit copy
// fit, while rows padded far past their pixels (a 1-pixel column), pixels
// widened on loading (1-bit grey to 8 bits) and a codec's whole-image buffer
// count what they take. Otherwise fails as TPictureFault::TooLarge with a
// detail that says "too large" and why.
// A picture made in memory of width x height pixels, whatever it comes from:
// "Bitmap image is not valid" for a negative side, "Out of memory" past
// kMaxPixels pixels; nothing otherwise.
void RequireHeldSize(std::int64_t width, std::int64_t height);

void RequirePictureSize(std::uint64_t width, std::uint64_t height, int bitsPerPixel, std::uint64_t codecBytes = 0,
                        std::uint64_t maxPixels = kMaxPixels);

}  // namespace tessaly
