// Figures about a source, a watermark and a marked picture: how far two
// pictures differ (the measures researchers use), which pixels an Encrypt
// rewrote. How much a source can carry is the engine's (Capacity.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/Capacity.h"
#include "pictures/Bitmap.h"

namespace tessaly {

class TRecordList;

// Sums over pairs of grey levels, a (read) and b (expected), exact in
// integers, and the figures of a watermark read back from them.
struct TGreySums {
  std::uint64_t n = 0, bits = 0, a = 0, b = 0, aa = 0, bb = 0, ab = 0;

  void Add(unsigned x, unsigned y) {
    ++n;
    bits += static_cast<unsigned>(__builtin_popcount(x ^ y));
    a += x;
    b += y;
    aa += x * x;
    bb += y * y;
    ab += x * y;
  }
  // Differing bits over 8 n; none for no pair.
  std::optional<double> BitErrorRate() const;
  // NC = sum ab / sqrt(sum a^2 * sum b^2); none when either is all 0.
  std::optional<double> Nc() const;
  // Pearson's correlation; none when either is constant.
  std::optional<double> Ncc() const;
};

// How far picture B is from picture A; both 24-bit, of one size.
struct TComparison {
  int Width = 0, Height = 0;
  std::uint64_t Pixels = 0;
  std::uint64_t PixelsDiffering = 0;
  int MaxChange[3] = {0, 0, 0};  // largest |a - b| of red, green, blue
  // Mean squared error over the three channels of every pixel.
  double Mse = 0;
  // 10 log10(255^2 / MSE); none for identical pictures.
  std::optional<double> Psnr;
  // Mean SSIM (Wang et al. 2004) of the grey levels (299 R + 587 G + 114 B +
  // 500) div 1000, 11 x 11 Gaussian window of sigma 1.5, K1 0.01, K2 0.03,
  // over the positions where the whole window fits; none below 11 x 11.
  std::optional<double> Ssim;
  // Every pixel of both pictures has R = G = B.
  bool Grey = false;
  // Grey pictures only: differing bits over 8 x pixels, and
  // NC = sum ab / sqrt(sum a^2 * sum b^2) (none when either is all black).
  std::optional<double> BitErrorRate;
  std::optional<double> Nc;

  bool Identical() const { return PixelsDiffering == 0; }
};
// Throws std::invalid_argument unless both are 24-bit and of one size.
TComparison Compare(const TBitmap& a, const TBitmap& b);

// 24-bit rows, blue, green, red, from the top: row y starts at First + y *
// Stride (negative for a TBitmap, whose rows lie bottom-up).
struct TPictureRows {
  int Width = 0, Height = 0;
  const std::uint8_t* First = nullptr;
  std::ptrdiff_t Stride = 0;
  const std::uint8_t* Row(int y) const { return First + y * Stride; }
};
TPictureRows PictureRows(const TBitmap& bitmap);  // a 24-bit one
// The same figures over two row views of one size (std::invalid_argument
// otherwise).
TComparison Compare(const TPictureRows& a, const TPictureRows& b);

// The figures of one finished Encrypt.
struct TEncryptFigures {
  TCapacity Capacity;
  int WatermarkWidth = 0, WatermarkHeight = 0;
  std::uint64_t CarriersUsed = 0;  // 2 + width x height of the watermark
  TComparison Changes;             // source against marked picture
  std::uint64_t PixelsChanged() const { return Changes.PixelsDiffering; }
};
// From the engine's source and marked picture after its Encrypt, and the
// watermark's size; std::invalid_argument as Compare.
TEncryptFigures EncryptFigures(const TBitmap& source, const TBitmap& embedded, int watermarkWidth, int watermarkHeight);

// What became of each pixel of the source in an Encrypt. A carrier is a pixel
// whose line was rewritten, whether or not its colour changed.
enum class TPixelChange : std::uint8_t { NotCarrier, CarrierChanged, CarrierUnchanged };

struct TCarrierMark {
  std::uint32_t Index = 0;  // raster index, from 1
  bool Changed = false;
};

class TChangesMap {
 public:
  TChangesMap() = default;
  // Marks in any order; they are kept in raster order.
  TChangesMap(int width, int height, std::vector<TCarrierMark> marks);
  int Width() const { return width_; }
  int Height() const { return height_; }
  // The carriers in raster order (at most 2 + 255 x 255 of them).
  const std::vector<TCarrierMark>& Carriers() const { return marks_; }
  std::uint64_t ChangedCount() const;
  // NotCarrier outside the picture.
  TPixelChange At(int x, int y) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<TCarrierMark> marks_;
};

// carrierIndices: raster indices of the ranking's first carriers. Throws
// std::invalid_argument for pictures that do not match or an index outside
// the picture.
TChangesMap MapChanges(const TBitmap& source, const TBitmap& embedded,
                       const std::vector<std::uint32_t>& carrierIndices);
// Raster indices of the first `count` lines of a ranking (value-first lines),
// or of all of them when it holds fewer.
std::vector<std::uint32_t> RankedCarriers(const TRecordList& ranking, std::uint64_t count);

}  // namespace tessaly
