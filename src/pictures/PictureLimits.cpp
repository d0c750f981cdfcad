#include "pictures/PictureLimits.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "pictures/PictureCodec.h"
#include "pictures/PictureRows.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

// The largest 32-bit picture and its 24-bit copy: 4 + 3 bytes a pixel.
constexpr std::uint64_t kBytesPerAllowedPixel = 7;

std::string Size(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + " x " + std::to_string(height) + " pixels";
}

std::string Megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB"; }

std::uint64_t RowsBytes(std::uint64_t width, std::uint64_t height, int bitsPerPixel) {
  return (width * static_cast<std::uint64_t>(bitsPerPixel) + 31) / 32 * 4 * height;
}

}  // namespace

std::uint64_t LoadedPictureBytes(std::uint64_t width, std::uint64_t height, int bitsPerPixel,
                                 std::uint64_t codecBytes) {
  const std::uint64_t copy = bitsPerPixel == 24 ? 0 : RowsBytes(width, height, 24);
  const std::uint64_t rows = RowsBytes(width, height, bitsPerPixel) + copy;
  return codecBytes > UINT64_MAX - rows ? UINT64_MAX : rows + codecBytes;
}

void RequireHeldSize(std::int64_t width, std::int64_t height) {
  if (width < 0 || height < 0) throw EPlatformError(msg::kBitmapInvalid);
  // Sides are int in every caller: the product fits 64 bits.
  if (static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height) > kMaxPixels)
    throw EPlatformError(msg::kOutOfMemory);
}

namespace {

// Where the pixel limit is the loaders', the passes that stream take more.
const std::string kStreamedNote =
    "; encrypt, decrypt and verify without lists stream an uncompressed 24-bit BMP of up "
    "to " +
    std::to_string(kMaxStreamedPixels) + " pixels";

}  // namespace

void RequirePictureSize(std::uint64_t width, std::uint64_t height, int bitsPerPixel, std::uint64_t codecBytes,
                        std::uint64_t maxPixels) {
  // Both sides are below 2^32, so their product fits; within the pixel cap
  // neither side exceeds it, so the byte counts fit as well.
  const auto side = [](std::uint64_t n) { return std::max<std::uint64_t>(n, 1); };
  if (width >= (std::uint64_t{1} << 32) || height >= (std::uint64_t{1} << 32) || side(width) * side(height) > maxPixels)
    Fail(TPictureFault::TooLarge, "too large: " + Size(width, height) + ", more than " + std::to_string(maxPixels) +
                                      " pixels" + (maxPixels == kMaxPixels ? kStreamedNote : ""));
  const std::uint64_t limit = maxPixels * kBytesPerAllowedPixel;
  const std::uint64_t bytes = LoadedPictureBytes(width, height, bitsPerPixel, codecBytes);
  if (bytes > limit)
    Fail(TPictureFault::TooLarge,
         "too large: " + Size(width, height) + " take " + Megabytes(bytes) + ", more than " + Megabytes(limit));
}

}  // namespace tessaly
