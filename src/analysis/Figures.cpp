/*
 * Measures how two 24-bit pictures differ and works out which carrier pixels an Encrypt changed.
 * Compare views the pictures as rows and feeds them from the top to PixelTotals, which sums the
 * differences and leaves two rows of grey levels for the SSIM accumulator; the averages and ratios
 * are derived once the last row is in. TGreySums turns integer sums into the grey measures. For
 * the carriers, RankedCarriers lists the pixel indices, MapChanges compares the pictures at each
 * of them, and TChangesMap answers lookups by position.
 */
#include "analysis/Figures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "analysis/Ssim.h"
#include "records/RecordList.h"

namespace tessaly {

namespace {

// Set bits of each byte (a table: the portable build has no popcount instruction).
constexpr auto kBitsSet = [] {
  std::array<std::uint8_t, 256> t{};
  // The count for i is its lowest bit plus the count for i >> 1, which is smaller and already
  // filled in: t[6] = 0 + t[3] = 2.
  for (int i = 1; i < 256; ++i) t[i] = static_cast<std::uint8_t>((i & 1) + t[i >> 1]);
  return t;
}();

// Of a pixel stored blue, green, red.
std::uint8_t GreyLevel(const std::uint8_t* p) {
  // The weights add up to 1000 and the 500 rounds to nearest. A pixel with all three bytes v gives
  // (1000 v + 500) / 1000 = v, which is why a grey picture's red byte can stand for its grey
  // level.
  return static_cast<std::uint8_t>((299 * p[2] + 587 * p[1] + 114 * p[0] + 500) / 1000);
}

// Sums over the pixels of both pictures, gathered row by row.
struct PixelTotals {
  std::uint64_t differing = 0, squaredError = 0;
  int maxChange[3] = {0, 0, 0};
  bool grey = true;
  // Of the red channel, which is the grey level while the pictures are grey;
  // the count is the pictures' pixels.
  TGreySums greySums;

  // Also leaves the grey levels of the two rows in greyA and greyB; tells
  // whether the rows differ.
  bool AddRow(const std::uint8_t* a, const std::uint8_t* b, int width, std::uint8_t* greyA, std::uint8_t* greyB) {
    const std::uint64_t before = differing;
    // While grey holds, each row must go through AddGreyRow, since equal rows count in its sums
    // too. Once a coloured pixel has cleared grey, rows equal byte for byte add nothing to the
    // differences and need only their grey levels.
    if (grey) {
      AddGreyRow(a, b, width);
    } else if (std::memcmp(a, b, 3 * static_cast<std::size_t>(width)) == 0) {
      for (int x = 0; x < width; ++x) greyA[x] = GreyLevel(a + 3 * x);
      std::memcpy(greyB, greyA, static_cast<std::size_t>(width));
      return false;
    }
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = a + 3 * x;
      const std::uint8_t* q = b + 3 * x;
      greyA[x] = GreyLevel(p);
      if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) {
        greyB[x] = greyA[x];
        continue;
      }
      greyB[x] = GreyLevel(q);
      const int dB = std::abs(p[0] - q[0]), dG = std::abs(p[1] - q[1]), dR = std::abs(p[2] - q[2]);
      ++differing;
      squaredError += static_cast<std::uint64_t>(dR * dR + dG * dG + dB * dB);
      // Index 0 is red, although the bytes of a pixel lie blue, green, red.
      maxChange[0] = std::max(maxChange[0], dR);
      maxChange[1] = std::max(maxChange[1], dG);
      maxChange[2] = std::max(maxChange[2], dB);
    }
    return differing != before;
  }

  // Greyness and the sums of the grey measures, for as long as both are grey.
  void AddGreyRow(const std::uint8_t* a, const std::uint8_t* b, int width) {
    std::uint64_t bits = 0, ab = 0, aa = 0, bb = 0;
    // Stops after the first coloured pixel. That pixel and those before it are already in the
    // sums, which does no harm because Compare reads them only if grey is still true at the end.
    for (int x = 0; x < width && grey; ++x) {
      const std::uint8_t* p = a + 3 * x;
      const std::uint8_t* q = b + 3 * x;
      grey = p[0] == p[1] && p[1] == p[2] && q[0] == q[1] && q[1] == q[2];
      bits += kBitsSet[p[2] ^ q[2]];
      ab += static_cast<unsigned>(p[2] * q[2]);
      aa += static_cast<unsigned>(p[2] * p[2]);
      bb += static_cast<unsigned>(q[2] * q[2]);
    }
    greySums.bits += bits;
    greySums.ab += ab;
    greySums.aa += aa;
    greySums.bb += bb;
  }
};

// The loops here step three bytes per pixel, so another format would be misread or read past its
// rows.
void Require24Bit(const TBitmap& b, const char* what) {
  if (b.PixelFormat() != TPixelFormat::pf24bit) throw std::invalid_argument(std::string(what) + " is not 24-bit");
}

void RequireSameSize(const TBitmap& a, const TBitmap& b) {
  Require24Bit(a, "the first picture");
  Require24Bit(b, "the second picture");
  if (a.Width() != b.Width() || a.Height() != b.Height()) throw std::invalid_argument("the pictures differ in size");
}

}  // namespace

std::optional<double> TGreySums::BitErrorRate() const {
  if (n == 0) return std::nullopt;
  return static_cast<double>(bits) / (8.0 * static_cast<double>(n));
}

std::optional<double> TGreySums::Nc() const {
  // A zero sum of squares means that side is all 0, and the division below would be by zero. The
  // sums are made double before multiplying because their product can pass 64 bits for large
  // pictures.
  if (aa == 0 || bb == 0) return std::nullopt;
  return static_cast<double>(ab) / std::sqrt(static_cast<double>(aa) * static_cast<double>(bb));
}

std::optional<double> TGreySums::Ncc() const {
  // Signed: the covariance may be negative. The sums of a watermark's at
  // most 255 x 255 bytes keep every product far inside 63 bits.
  const auto count = static_cast<std::int64_t>(n), sa = static_cast<std::int64_t>(a), sb = static_cast<std::int64_t>(b);
  // These are n squared times the variances, kept in integers so that a constant side gives
  // exactly 0: for 3, 3 it is 2 x 18 - 6 x 6.
  const std::int64_t va = count * static_cast<std::int64_t>(aa) - sa * sa,
                     vb = count * static_cast<std::int64_t>(bb) - sb * sb;
  if (va <= 0 || vb <= 0) return std::nullopt;
  // The factors of n cancel. For a = 0, 2 and b = 2, 0 the top is 2 x 0 - 2 x 2 = -4 and the root
  // is sqrt(4 x 4) = 4, giving -1.
  return static_cast<double>(count * static_cast<std::int64_t>(ab) - sa * sb) /
         std::sqrt(static_cast<double>(va) * static_cast<double>(vb));
}

// The view only points into the bitmap, which must outlive it and keep its pixels in place. An
// empty bitmap has no row 0 to ask for, so it gets a null pointer.
TPictureRows PictureRows(const TBitmap& bitmap) {
  Require24Bit(bitmap, "the picture");
  if (bitmap.Empty()) return {bitmap.Width(), bitmap.Height(), nullptr, 0};
  return {bitmap.Width(), bitmap.Height(), bitmap.ScanLine(0), -static_cast<std::ptrdiff_t>(bitmap.RowBytes())};
}

TComparison Compare(const TBitmap& a, const TBitmap& b) {
  RequireSameSize(a, b);
  return Compare(PictureRows(a), PictureRows(b));
}

TComparison Compare(const TPictureRows& a, const TPictureRows& b) {
  if (a.Width != b.Width || a.Height != b.Height) throw std::invalid_argument("the pictures differ in size");
  TComparison c;
  c.Width = std::max(a.Width, 0);
  c.Height = std::max(a.Height, 0);
  c.Pixels = static_cast<std::uint64_t>(c.Width) * static_cast<std::uint64_t>(c.Height);
  PixelTotals t;
  TSsimAccumulator ssim(c.Width, c.Height);
  std::vector<std::uint8_t> greyA(static_cast<std::size_t>(c.Width)), greyB(greyA.size());
  for (int y = 0; c.Pixels > 0 && y < c.Height; ++y) {
    const bool differs = t.AddRow(a.Row(y), b.Row(y), c.Width, greyA.data(), greyB.data());
    ssim.AddRow(greyA.data(), greyB.data(), differs);
  }
  c.PixelsDiffering = t.differing;
  std::copy(std::begin(t.maxChange), std::end(t.maxChange), c.MaxChange);
  const double samples = 3.0 * static_cast<double>(c.Pixels);
  // Three samples per pixel: in a 2 x 1 picture, a single channel off by 3 gives 9 / 6 = 1.5, and
  // so a PSNR of about 46.37 dB. With no error Psnr stays empty, which avoids dividing by a zero
  // Mse.
  c.Mse = c.Pixels ? static_cast<double>(t.squaredError) / samples : 0.0;
  if (t.squaredError > 0) c.Psnr = 10.0 * std::log10(255.0 * 255.0 / c.Mse);
  if (ssim.Applies()) c.Ssim = ssim.Mean();
  // The grey flag starts out true, so a picture without pixels has to be ruled out here.
  c.Grey = t.grey && c.Pixels > 0;
  if (c.Grey) {
    // AddGreyRow does not count pairs, so n is set here. The plain sums a and b stay 0, which
    // means Ncc must not be taken from these sums.
    t.greySums.n = c.Pixels;
    c.BitErrorRate = t.greySums.BitErrorRate();
    c.Nc = t.greySums.Nc();
  }
  return c;
}

TEncryptFigures EncryptFigures(const TBitmap& source, const TBitmap& embedded, int watermarkWidth,
                               int watermarkHeight) {
  TEncryptFigures f;
  f.Capacity = CapacityOf(source.Width(), source.Height());
  f.WatermarkWidth = watermarkWidth;
  f.WatermarkHeight = watermarkHeight;
  f.CarriersUsed = CarriersFor(watermarkWidth, watermarkHeight);
  f.Changes = Compare(source, embedded);
  return f;
}

TChangesMap::TChangesMap(int width, int height, std::vector<TCarrierMark> marks)
    : width_(width), height_(height), marks_(std::move(marks)) {
  // At searches by bisection and needs the marks sorted by Index.
  std::sort(marks_.begin(), marks_.end(),
            [](const TCarrierMark& l, const TCarrierMark& r) { return l.Index < r.Index; });
}

std::uint64_t TChangesMap::ChangedCount() const {
  return static_cast<std::uint64_t>(
      std::count_if(marks_.begin(), marks_.end(), [](const TCarrierMark& m) { return m.Changed; }));
}

TPixelChange TChangesMap::At(int x, int y) const {
  // Without this test, x equal to the width would name the first pixel of the next row.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return TPixelChange::NotCarrier;
  // With a width of 10, x = 3 and y = 2 give index 2 x 10 + 3 + 1 = 24; MapChanges undoes this.
  const auto index = static_cast<std::uint32_t>(static_cast<std::uint64_t>(y) * width_ + x + 1);
  const auto it = std::lower_bound(marks_.begin(), marks_.end(), index,
                                   [](const TCarrierMark& m, std::uint32_t i) { return m.Index < i; });
  // lower_bound finds the first mark not below index, which may belong to a later pixel.
  if (it == marks_.end() || it->Index != index) return TPixelChange::NotCarrier;
  return it->Changed ? TPixelChange::CarrierChanged : TPixelChange::CarrierUnchanged;
}

TChangesMap MapChanges(const TBitmap& source, const TBitmap& embedded,
                       const std::vector<std::uint32_t>& carrierIndices) {
  RequireSameSize(source, embedded);
  const int width = source.Width();
  const std::uint64_t pixels = static_cast<std::uint64_t>(source.PixelCount());
  std::vector<TCarrierMark> marks;
  marks.reserve(carrierIndices.size());
  for (const std::uint32_t index : carrierIndices) {
    // Indices start at 1, so 0 would wrap in the subtraction below. An empty picture has no valid
    // index, so the division by its width is never reached.
    if (index == 0 || index > pixels) throw std::invalid_argument("a carrier lies outside the picture");
    const int x = static_cast<int>((index - 1) % static_cast<std::uint32_t>(width));
    const int y = static_cast<int>((index - 1) / static_cast<std::uint32_t>(width));
    const std::uint8_t* p = source.ScanLine(y) + 3 * x;
    const std::uint8_t* q = embedded.ScanLine(y) + 3 * x;
    marks.push_back({index, p[0] != q[0] || p[1] != q[1] || p[2] != q[2]});
  }
  return TChangesMap(width, source.Height(), std::move(marks));
}

// The indices keep the order of the ranking, not raster order; TChangesMap sorts them later.
std::vector<std::uint32_t> RankedCarriers(const TRecordList& ranking, std::uint64_t count) {
  const auto n = std::min<std::uint64_t>(count, static_cast<std::uint64_t>(ranking.Items.Count()));
  std::vector<std::uint32_t> indices;
  indices.reserve(n);
  for (std::uint64_t k = 0; k < n; ++k) indices.push_back(ranking.ValueFirstAt(static_cast<std::int64_t>(k)).Index);
  return indices;
}

}  // namespace tessaly
