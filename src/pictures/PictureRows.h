// Pictures read and written a band of rows at a time, for the passes that
// must not hold a whole picture: memory stays the same whatever its size.
// Rows are at 24 bits per pixel (blue, green, red), packed without padding,
// numbered from the top.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tessaly {

// The streamed passes take pictures up to this many pixels (the in-memory
// ones stop at kMaxPixels, PictureLimits.h).
inline constexpr std::uint64_t kMaxStreamedPixels = std::uint64_t{1} << 34;

class IRowReader {
 public:
  virtual ~IRowReader() = default;
  virtual std::int64_t Width() const = 0;
  virtual std::int64_t Height() const = 0;
  // Rows [y, y + n) into dst, 3 x Width() bytes each. Any order of calls.
  // A file that fails under us is EPlatformError naming the file and row.
  virtual void ReadRows(std::int64_t y, std::int64_t n, std::uint8_t* dst) const = 0;
};

// A reader of the file when its layout streams (uncompressed 24-bit BMP with
// a header of 40, 52 or 56 bytes, top-down or bottom-up, every pixel in the
// file, at most kMaxStreamedPixels and rows of at most 16 MiB); nullptr
// otherwise, and the caller loads it whole, as it would anyway, so a damaged
// file gets the loader's own words.
std::unique_ptr<IRowReader> OpenRowReader(const std::string& path);

// The rows of a band for pictures of this width: about 256 KiB, one row at least.
std::int64_t BandRows(std::int64_t width);

// Writes a 24-bit BMP of width x height with the bytes that SavePicture
// writes for such a bitmap, asking fill(y, n, rows) for rows [y, y + n) from
// the bottom band up (rows packed as IRowReader gives them). Saved safely
// (SaveFileSafely): a failure or a signal leaves nothing behind.
using TRowFill = std::function<void(std::int64_t y, std::int64_t n, std::uint8_t* rows)>;
void SaveBmpRows(const std::string& path, std::int64_t width, std::int64_t height, const TRowFill& fill);

}  // namespace tessaly
