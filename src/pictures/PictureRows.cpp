/*
 * Reads and writes 24-bit BMP files one band of rows at a time, so memory depends on the width of
 * a row and not on the height. OpenRowReader checks the header and the file's length once; the
 * reader it returns then works out a band's place in the file from the row number alone.
 * SaveBmpRows asks its callback for bands from the bottom of the picture up, which is file order,
 * and so writes straight through. Both deal with row order and padding, so callers see packed rows
 * from the top.
 */
#include "pictures/PictureRows.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "pictures/ByteSource.h"
#include "platform/Error.h"
#include "platform/SafeFile.h"

namespace tessaly {

namespace {

constexpr std::int64_t kBandBytes = 256 * 1024;
constexpr std::int64_t kMostRowBytes = 16 << 20;

std::uint32_t Get32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t{p[3]} << 24); }
std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Rounds a row up to a multiple of 4 bytes: 5 pixels take 15 bytes and become 16.
std::int64_t PaddedRow(std::int64_t width) { return (3 * width + 3) / 4 * 4; }

// An uncompressed 24-bit BMP: every row lies at a known offset, so a band is
// one read whichever way the file stores its rows.
class TBmpRows final : public IRowReader {
 public:
  // Takes over fd, which the destructor closes.
  TBmpRows(std::string path, int fd, std::uint64_t size, std::int64_t width, std::int64_t height, bool topDown,
           std::uint64_t offBits)
      : path_(std::move(path)),
        fd_(fd),
        src_(fd, size),
        width_(width),
        height_(height),
        topDown_(topDown),
        offBits_(offBits),
        stride_(PaddedRow(width)) {}
  ~TBmpRows() override { ::close(fd_); }

  std::int64_t Width() const override { return width_; }
  std::int64_t Height() const override { return height_; }

  void ReadRows(std::int64_t y, std::int64_t n, std::uint8_t* dst) const override {
    if (n <= 0) return;
    // The band's rows are contiguous in the file; bottom-up files hold them
    // from the band's last row on.
    const std::int64_t firstInFile = topDown_ ? y : height_ - (y + n);
    band_.resize(static_cast<std::size_t>(n * stride_));
    try {
      src_.Read(offBits_ + static_cast<std::uint64_t>(firstInFile * stride_), band_.data(), band_.size());
    } catch (const EPictureFault&) {
      throw EPlatformError(std::string(msg::kStreamRead) + ": " + path_ + " ends before row " + std::to_string(y + 1));
    }
    const std::size_t rowBytes = static_cast<std::size_t>(3 * width_);
    for (std::int64_t i = 0; i < n; ++i) {
      // In a bottom-up file of 10 rows, y = 2 and n = 3 start at file row 5, which holds picture
      // row 4. The band is turned over here, so that row 2 lands first in dst.
      const std::int64_t inBand = topDown_ ? i : n - 1 - i;
      std::memcpy(dst + static_cast<std::size_t>(i) * rowBytes, band_.data() + inBand * stride_, rowBytes);
    }
  }

 private:
  std::string path_;
  int fd_;
  FileSource src_;
  std::int64_t width_, height_;
  bool topDown_;
  std::uint64_t offBits_;
  std::int64_t stride_;
  // Kept between calls to save reserving it anew. ReadRows is const but writes here, so two
  // threads must not use one reader at once.
  mutable std::vector<std::uint8_t> band_;
};

}  // namespace

std::int64_t BandRows(std::int64_t width) {
  // A row of 3,000 bytes gives 87 rows; one of 300,000 gives 0, raised to 1. The inner max keeps a
  // width of 0 from dividing by zero.
  return std::max<std::int64_t>(1, kBandBytes / std::max<std::int64_t>(1, 3 * width));
}

std::unique_ptr<IRowReader> OpenRowReader(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  std::uint8_t h[54];
  const bool read = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 54 && ::pread(fd, h, 54, 0) == 54;
  if (read && h[0] == 'B' && h[1] == 'M') {
    const std::uint32_t headerSize = Get32(h + 14), offBits = Get32(h + 10);
    const auto width = static_cast<std::int32_t>(Get32(h + 18)), height = static_cast<std::int32_t>(Get32(h + 22));
    // The longer headers begin with the fields of the 40-byte one, so the offsets used here hold
    // for them all.
    const bool windows =
        headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 108 || headerSize == 124;
    // Other layouts (palettes, masks, run lengths, OS/2 headers) are loaded whole.
    if (windows && Get16(h + 26) == 1 && Get16(h + 28) == 24 && Get32(h + 30) == 0 && width > 0 && height != 0 &&
        height != INT32_MIN && offBits >= 14 + headerSize) {
      // A negative height marks rows stored from the top; it is widened before the sign changes.
      const std::int64_t w = width, hgt = height < 0 ? -std::int64_t{height} : height;
      const auto size = static_cast<std::uint64_t>(st.st_size);
      const std::uint64_t pixels = static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(hgt);
      // Both sides are below 2^31, so this stays under 3 x 2^62 and fits 64 bits.
      const std::uint64_t bytes = static_cast<std::uint64_t>(PaddedRow(w)) * static_cast<std::uint64_t>(hgt);
      // A row is the least a band holds: rows past kMostRowBytes are loaded
      // whole (and refused there), so that a band's memory stays bounded.
      if (pixels <= kMaxStreamedPixels && 3 * w <= kMostRowBytes && offBits <= size && bytes <= size - offBits)
        return std::make_unique<TBmpRows>(path, fd, size, w, hgt, height < 0, offBits);
    }
  }
  ::close(fd);
  return nullptr;
}

void SaveBmpRows(const std::string& path, std::int64_t width, std::int64_t height, const TRowFill& fill) {
  const std::int64_t stride = PaddedRow(width), rowBytes = 3 * width;
  const std::uint64_t imageSize = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height);
  const std::uint64_t fileSize = 54 + imageSize;
  // As the BMP encoder writes a 24-bit bitmap: no palette, no masks, sizes
  // past 32 bits as 0.
  std::uint8_t header[54] = {'B', 'M'};
  // OpenRowReader reads neither size field but goes by the file's real length, so a 0 does not
  // keep it from streaming the file.
  Put32(header + 2, fileSize <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(fileSize) : 0);
  Put32(header + 10, 54);
  Put32(header + 14, 40);
  Put32(header + 18, static_cast<std::uint32_t>(width));
  Put32(header + 22, static_cast<std::uint32_t>(height));
  header[26] = 1;
  header[28] = 24;
  Put32(header + 34, imageSize <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(imageSize) : 0);
  SaveFileSafely(path, [&](IFileSink& sink) {
    sink.Write(header, sizeof header);
    const std::int64_t band = BandRows(width);
    std::vector<std::uint8_t> rows(static_cast<std::size_t>(band * rowBytes));
    std::vector<std::uint8_t> out(static_cast<std::size_t>(band * stride), 0);
    // With 10 rows and a band of 4, fill is asked for rows 6 to 9, 2 to 5, then 0 and 1. It must
    // set every byte of its rows, as the buffer still holds the band before.
    for (std::int64_t end = height; end > 0; end -= band) {
      const std::int64_t y = std::max<std::int64_t>(0, end - band), n = end - y;
      fill(y, n, rows.data());
      // Bottom-up: the band's last row first; padding stays 0.
      for (std::int64_t i = 0; i < n; ++i)
        std::memcpy(out.data() + i * stride, rows.data() + (n - 1 - i) * rowBytes, static_cast<std::size_t>(rowBytes));
      // Counted by n, not band: a short last band leaves older rows behind it in out.
      sink.Write(out.data(), static_cast<std::size_t>(n * stride));
    }
  });
}

}  // namespace tessaly
