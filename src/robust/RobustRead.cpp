// Reading the robust mark: a working copy of the luminance (at most about
// 1024 pixels on its smaller side); the tile's lattice from the lines of its
// spectrum; the picture resampled onto the tile's grid, whitened, and folded
// onto one tile; the tile's offset from the synchronisation pattern; the
// lattice corrected by the offsets of the picture's parts; soft bits,
// Viterbi, check.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "pictures/Bitmap.h"
#include "platform/Error.h"
#include "platform/WorkPool.h"
#include "robust/OpenCvGuard.h"
#include "robust/RobustCode.h"
#include "robust/RobustKey.h"
#include "robust/RobustLattice.h"
#include "robust/RobustLayout.h"
#include "robust/RobustMark.h"
#include "robust/RobustPicture.h"

namespace tessaly {

namespace {

constexpr int kWorkingSide = 1024;      // the working copy's smaller side, at most
constexpr int kWorkingLongSide = 8192;  // and its longer side
constexpr int kLeastSide = 64;          // a picture smaller either way holds no two tiles worth reading
constexpr double kLeastPeriod = 40;     // the tile's period in working pixels that the search covers
constexpr double kMostPeriod = 420;
constexpr int kLattices = 5;  // lattices from the spectrum tried
constexpr int kOffsets = 2;   // offsets decoded on each lattice
// The spectrum's lattices and the picture as marked, each at kOffsets
// offsets: the candidates decoded, on which the false-positive bound rests.
static_assert((kLattices + 1) * kOffsets <= kRobustMaxCandidates);
constexpr double kWhitenSigma = 6;   // the high-pass's Gaussian, tile pixels
constexpr double kSymbolScale = 16;  // Viterbi symbol steps per standard deviation of a soft bit
constexpr int kGainBands = 4;        // the mark's gain is measured on this many bands of frequency
// The synchronisation's peak, in standard deviations of its correlation,
// from which the offsets of the picture's parts are worth measuring.
constexpr double kClearPeak = 6;
constexpr double kPartPeak = 4.0;    // and from which a part's offset counts
constexpr int kPartTiles = 2;        // a part spans this many tiles either way at least
constexpr double kPlacingTiles = 1;  // and when the mark was decoded

using TComplex = std::complex<double>;

// An affine map from tile-grid coordinates (u, v) to the picture's pixels:
// Origin + u U + v V.
struct TRobustGridMap {
  cv::Point2d Origin, U, V;
  cv::Point2d At(cv::Point2d p) const { return Origin + p.x * U + p.y * V; }
};

// The picture as a working copy, and how its pixel centres sit in the picture.
struct TRobustWorking {
  cv::Mat Luminance;
  double Kx = 1, Ky = 1;  // picture pixels per working pixel
  cv::Point2d ToPicture(cv::Point2d p) const { return {(p.x + 0.5) * Kx - 0.5, (p.y + 0.5) * Ky - 0.5}; }
};

TRobustWorking Working(const TBitmap& picture) {
  const int w = picture.Width(), h = picture.Height();
  // The longer side is bounded too, so that a narrow strip of a picture
  // cannot make the working copy huge.
  const double f = std::min({1.0, static_cast<double>(kWorkingSide) / std::min(w, h),
                             static_cast<double>(kWorkingLongSide) / std::max(w, h)});
  const int q = std::max(1, static_cast<int>(std::floor(1 / f)));
  const int rows = (h + q - 1) / q, cols = (w + q - 1) / q;
  const int ww = std::max(1, static_cast<int>(std::lround(w * f))),
            wh = std::max(1, static_cast<int>(std::lround(h * f)));
  const bool resized = ww < cols * 0.98 || wh < rows * 0.98;
  // Blocks that are resized once more are kept in 16 bits (1/64 of a grey
  // level): half the memory of floats, which counts when q is 1.
  constexpr double kSteps = 64;
  cv::Mat blocks(rows, cols, resized ? CV_16U : CV_32F);
  constexpr int kStrip = 32;
  ShareItems(static_cast<std::size_t>((rows + kStrip - 1) / kStrip), {}, [&](std::size_t item) {
    const int s = static_cast<int>(item);
    const int y0 = s * kStrip, y1 = std::min(rows, y0 + kStrip);
    const cv::Mat strip = RobustLuminance(picture, q, y0, y1);
    if (resized)
      strip.convertTo(blocks.rowRange(y0, y1), CV_16U, kSteps);
    else
      strip.copyTo(blocks.rowRange(y0, y1));
  });
  TRobustWorking out;
  if (resized) {
    cv::Mat reduced;
    cv::resize(blocks, reduced, cv::Size(ww, wh), 0, 0, cv::INTER_AREA);
    blocks.release();
    reduced.convertTo(out.Luminance, CV_32F, 1 / kSteps);
  } else {
    out.Luminance = blocks;
  }
  out.Kx = q * static_cast<double>(cols) / out.Luminance.cols;
  out.Ky = q * static_cast<double>(rows) / out.Luminance.rows;
  return out;
}

// The working copy resampled onto the tile grid of the lattice (a, b),
// whitened (high-passed and clipped), 0 outside the picture.
struct TRobustGrid {
  cv::Mat White;
  TRobustGridMap Map;  // grid to picture
};

TRobustGrid Resampled(const TRobustWorking& working, cv::Point2d a, cv::Point2d b) {
  const cv::Mat& lum = working.Luminance;
  // Reduced first when the tile is much larger than 128 working pixels:
  // warpAffine's linear interpolation would alias otherwise.
  const double reduce = (std::hypot(a.x, a.y) + std::hypot(b.x, b.y)) / (2.0 * kRobustTile);
  cv::Mat source = lum;
  double sx = 1, sy = 1;  // working pixels per source pixel
  if (reduce > 1.3) {
    cv::resize(lum, source,
               cv::Size(std::max(1, static_cast<int>(std::lround(lum.cols / reduce))),
                        std::max(1, static_cast<int>(std::lround(lum.rows / reduce)))),
               0, 0, cv::INTER_AREA);
    sx = static_cast<double>(lum.cols) / source.cols, sy = static_cast<double>(lum.rows) / source.rows;
  }
  const cv::Point2d as(a.x / sx, a.y / sy), bs(b.x / sx, b.y / sy);

  const double sigma = kWhitenSigma * (std::hypot(as.x, as.y) + std::hypot(bs.x, bs.y)) / (2.0 * kRobustTile);
  const cv::Mat white = RobustNormalised(source, sigma);

  // Tile grid (u, v) to source pixels: origin + (u as + v bs) / 128; the
  // grid's box covers the whole source.
  const cv::Matx22d m(as.x / kRobustTile, bs.x / kRobustTile, as.y / kRobustTile, bs.y / kRobustTile);
  const cv::Matx22d inverse = m.inv();
  double umin = 1e300, umax = -1e300, vmin = 1e300, vmax = -1e300;
  for (const cv::Point2d c : {cv::Point2d(0, 0), cv::Point2d(source.cols - 1, 0), cv::Point2d(0, source.rows - 1),
                              cv::Point2d(source.cols - 1, source.rows - 1)}) {
    const cv::Vec2d g = inverse * cv::Vec2d(c.x, c.y);
    umin = std::min(umin, g[0]), umax = std::max(umax, g[0]), vmin = std::min(vmin, g[1]), vmax = std::max(vmax, g[1]);
  }
  umin = std::floor(umin), vmin = std::floor(vmin);
  const cv::Vec2d origin = m * cv::Vec2d(umin, vmin);
  const cv::Size size(static_cast<int>(std::ceil(umax - umin)) + 1, static_cast<int>(std::ceil(vmax - vmin)) + 1);
  const cv::Matx23d warp(m(0, 0), m(0, 1), origin[0], m(1, 0), m(1, 1), origin[1]);
  TRobustGrid out;
  cv::warpAffine(white, out.White, cv::Mat(warp), size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                 0);
  // Grid (u, v) -> source -> working -> picture, each affine.
  const auto toPicture = [&](cv::Point2d grid) {
    const cv::Vec2d s = m * cv::Vec2d(grid.x, grid.y) + origin;
    return working.ToPicture({(s[0] + 0.5) * sx - 0.5, (s[1] + 0.5) * sy - 0.5});
  };
  out.Map.Origin = toPicture({0, 0});
  out.Map.U = toPicture({1, 0}) - out.Map.Origin;
  out.Map.V = toPicture({0, 1}) - out.Map.Origin;
  return out;
}

// The whitened grid inside part, summed over every repeat of the tile.
cv::Mat Folded(const cv::Mat& white, cv::Rect part) {
  cv::Mat tile = cv::Mat::zeros(kRobustTile, kRobustTile, CV_64F);
  for (int v = part.y; v < part.y + part.height; ++v) {
    const float* g = white.ptr<float>(v);
    double* t = tile.ptr<double>(v % kRobustTile);
    for (int u = part.x, x = u % kRobustTile; u < part.x + part.width; ++u, x = x + 1 == kRobustTile ? 0 : x + 1)
      t[x] += g[u];
  }
  return tile;
}

int Band(const TRobustDof& d) {
  const double r = std::hypot(d.Kx, d.Ky);
  const double t = (r - kRobustBandLow) / (kRobustBandHigh - kRobustBandLow + 1e-9);
  return std::clamp(static_cast<int>(t * kGainBands), 0, kGainBands - 1);
}

// A folded tile's spectrum on the layout's degrees of freedom, whitened ring
// by ring (the picture's own power on each ring of frequencies, the mark
// being the smaller part of it), and its correlation at every cyclic offset
// with the synchronisation pattern or, once the bits are known, with the
// whole tile (pattern: each degree of freedom's value).
class TRobustTileSpectrum {
 public:
  TRobustTileSpectrum(const cv::Mat& folded, const TRobustLayout& layout, const std::vector<float>* pattern = nullptr)
      : dofs_(layout.Dofs()) {
    constexpr int n = kRobustTile;
    cv::Mat spectrum;
    cv::dft(folded, spectrum, cv::DFT_COMPLEX_OUTPUT);
    std::vector<double> power(static_cast<std::size_t>(kRobustBandHigh) + 2, 0), count(power.size(), 0);
    const auto ring = [](const TRobustDof& d) { return static_cast<std::size_t>(std::lround(std::hypot(d.Kx, d.Ky))); };
    value_.resize(dofs_.size());
    for (std::size_t i = 0; i < dofs_.size(); ++i) {
      const cv::Vec2d v = spectrum.at<cv::Vec2d>((dofs_[i].Ky + n) % n, (dofs_[i].Kx + n) % n);
      value_[i] = TComplex(v[0], v[1]);
      if (!dofs_[i].Imaginary) power[ring(dofs_[i])] += std::norm(value_[i]), count[ring(dofs_[i])] += 1;
    }
    for (std::size_t i = 0; i < dofs_.size(); ++i) {
      const double p = power[ring(dofs_[i])];
      value_[i] *= p > 0 ? std::sqrt(count[ring(dofs_[i])] / p) : 0.0;
    }
    cv::Mat product(n, n, CV_64FC2, cv::Scalar::all(0));
    for (std::size_t i = 0; i < dofs_.size(); ++i) {
      const TRobustDof& d = dofs_[i];
      if (!pattern && d.Bit >= 0) continue;
      const double v = pattern ? (*pattern)[i] : d.Sign;
      const TComplex q = value_[i] * (d.Imaginary ? TComplex(0, -v) : TComplex(v, 0));
      auto& here = product.at<cv::Vec2d>((d.Ky + n) % n, (d.Kx + n) % n);
      auto& mirror = product.at<cv::Vec2d>((n - d.Ky) % n, (n - d.Kx) % n);
      here[0] += q.real(), here[1] += q.imag();
      mirror[0] += q.real(), mirror[1] -= q.imag();
    }
    cv::dft(product, correlation_, cv::DFT_INVERSE | cv::DFT_REAL_OUTPUT);
    cv::Scalar mean, deviation;
    cv::meanStdDev(correlation_, mean, deviation);
    deviation_ = deviation[0] > 0 ? deviation[0] : 1;
  }

  // The correlation's highest peaks, placed to a fraction of a pixel, with
  // their height in standard deviations; near, when given, only within
  // reach of it (cyclically).
  std::vector<std::pair<cv::Point2d, double>> Peaks(int count, const cv::Point2d* near = nullptr, int reach = 0) const {
    constexpr int n = kRobustTile;
    std::vector<cv::Point> peaks;
    std::vector<std::pair<cv::Point2d, double>> out;
    for (int k = 0; k < count; ++k) {
      double best = -1e300;
      cv::Point where(-1, -1);
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          if (near && (Cyclic(x - near->x) > reach || Cyclic(y - near->y) > reach)) continue;
          bool taken = false;
          for (const cv::Point& p : peaks) taken = taken || (Cyclic(x - p.x) <= 3 && Cyclic(y - p.y) <= 3);
          if (!taken && At(x, y) > best) best = At(x, y), where = {x, y};
        }
      if (where.x < 0) break;
      peaks.push_back(where);
      const auto vertex = [](double m, double c, double p) {
        const double d = m - 2 * c + p;
        return d < 0 ? std::clamp(0.5 * (m - p) / d, -0.5, 0.5) : 0.0;
      };
      const cv::Point2d at(where.x + vertex(At(where.x - 1, where.y), best, At(where.x + 1, where.y)),
                           where.y + vertex(At(where.x, where.y - 1), best, At(where.x, where.y + 1)));
      out.push_back({at, best / deviation_});
    }
    return out;
  }

  // The soft bits for the tile at offset, each in standard deviations of its
  // noise: positive for a 1.
  std::vector<double> SoftBits(cv::Point2d offset) const {
    std::vector<double> value(dofs_.size());
    for (std::size_t i = 0; i < dofs_.size(); ++i) {
      const TRobustDof& d = dofs_[i];
      const double phase = 2 * std::numbers::pi * (d.Kx * offset.x + d.Ky * offset.y) / kRobustTile;
      const TComplex v = value_[i] * std::polar(1.0, phase);
      value[i] = d.Sign * (d.Imaginary ? v.imag() : v.real());
    }
    // The mark's gain on each band, from the known synchronisation pattern:
    // compression and blurring take more of the higher bands.
    double gain[kGainBands] = {}, gainCount[kGainBands] = {};
    for (std::size_t i = 0; i < dofs_.size(); ++i)
      if (dofs_[i].Bit < 0) gain[Band(dofs_[i])] += value[i], gainCount[Band(dofs_[i])] += 1;
    for (int b = 0; b < kGainBands; ++b) gain[b] = gainCount[b] > 0 ? std::max(0.0, gain[b] / gainCount[b]) : 0;
    std::vector<double> soft(kRobustCodedBits, 0), spread(kRobustCodedBits, 0);
    for (std::size_t i = 0; i < dofs_.size(); ++i) {
      if (dofs_[i].Bit < 0) continue;
      const double g = gain[Band(dofs_[i])];
      soft[static_cast<std::size_t>(dofs_[i].Bit)] += g * value[i];
      spread[static_cast<std::size_t>(dofs_[i].Bit)] += g * g * 0.5;
    }
    for (int i = 0; i < kRobustCodedBits; ++i) soft[i] = spread[i] > 0 ? soft[i] / std::sqrt(spread[i]) : 0;
    return soft;
  }

 private:
  static int Cyclic(double d) {
    const int k = static_cast<int>(std::lround(d)) % kRobustTile;
    const int a = k < 0 ? k + kRobustTile : k;
    return std::min(a, kRobustTile - a);
  }
  double At(int x, int y) const {
    return correlation_.at<double>((y + kRobustTile) % kRobustTile, (x + kRobustTile) % kRobustTile);
  }

  const std::vector<TRobustDof>& dofs_;
  std::vector<TComplex> value_;
  cv::Mat correlation_;
  double deviation_ = 1;
};

// The lattice corrected by how the tile's offset drifts across the grid:
// each part of the grid folded on its own, its offset found near the whole
// grid's, and the drift fitted as offset = d + J u by least squares. The
// tile's coordinate at grid point u is then (I - J) u - d, so the lattice
// (a b) becomes (a b) (I - J)^-1. False when too few parts show the offset.
bool CorrectedLattice(const TRobustGrid& grid, const TRobustLayout& layout, cv::Point2d offset, cv::Point2d& a,
                      cv::Point2d& b, const std::vector<float>* pattern = nullptr, double partTiles = kPartTiles) {
  const int cols = static_cast<int>(grid.White.cols / (partTiles * kRobustTile)),
            rows = static_cast<int>(grid.White.rows / (partTiles * kRobustTile));
  const int across = std::clamp(cols, 1, 3), down = std::clamp(rows, 1, 3);
  if (across * down < 3) return false;
  // Weighted least squares for d and J, one coordinate at a time: unknowns (d, j1, j2).
  cv::Matx33d normal = cv::Matx33d::zeros();
  cv::Vec3d rx(0, 0, 0), ry(0, 0, 0);
  int parts = 0;
  for (int j = 0; j < down; ++j)
    for (int i = 0; i < across; ++i) {
      const cv::Rect part(i * grid.White.cols / across, j * grid.White.rows / down, grid.White.cols / across,
                          grid.White.rows / down);
      const TRobustTileSpectrum s(Folded(grid.White, part), layout, pattern);
      const auto peak = s.Peaks(1, &offset, 12);
      if (peak.empty() || peak[0].second < kPartPeak) continue;
      // The part's offset as the nearest to the whole grid's, and its centre.
      cv::Point2d d = peak[0].first;
      d.x += kRobustTile * std::round((offset.x - d.x) / kRobustTile);
      d.y += kRobustTile * std::round((offset.y - d.y) / kRobustTile);
      const cv::Vec3d x(1, part.x + part.width / 2.0, part.y + part.height / 2.0);
      const double w = peak[0].second * peak[0].second;
      normal += w * x * x.t();
      rx += w * d.x * x, ry += w * d.y * x;
      ++parts;
    }
  if (parts < 3 || std::abs(cv::determinant(normal)) < 1e-12) return false;
  const cv::Matx33d inverse = normal.inv();
  const cv::Vec3d fx = inverse * rx, fy = inverse * ry;
  const cv::Matx22d drift(fx[1], fx[2], fy[1], fy[2]);
  // A lattice found in the spectrum is off by far less than this; a larger
  // drift is a fit to noise.
  constexpr double kMostDrift = 0.03;
  for (int k = 0; k < 4; ++k)
    if (!(std::abs(drift.val[k]) < kMostDrift)) return false;
  const cv::Matx22d correction = (cv::Matx22d::eye() - drift).inv();
  const cv::Matx22d lattice(a.x, b.x, a.y, b.y);
  const cv::Matx22d corrected = lattice * correction;
  a = {corrected(0, 0), corrected(1, 0)};
  b = {corrected(0, 1), corrected(1, 1)};
  return true;
}

// The hard bits of soft ones: 1 where positive.
std::vector<std::uint8_t> HardBits(const std::vector<double>& soft) {
  std::vector<std::uint8_t> bits(soft.size());
  for (std::size_t i = 0; i < soft.size(); ++i) bits[i] = soft[i] > 0;
  return bits;
}

struct TRobustDecoded {
  TRobustMessage Message;
  std::vector<std::uint8_t> Codeword;
  std::vector<std::uint8_t> Raw;  // the hard bits before decoding
  double Confidence = 0;
  cv::Point2d Offset;  // the tile's origin on the tile grid
};

TRobustReading Report(const TRobustDecoded& d, const TRobustGridMap& map) {
  TRobustReading r;
  r.Found = true;
  r.Payload = d.Message.Payload;
  r.Confidence = d.Confidence;
  r.RawBits = d.Raw;
  const int g = d.Message.Grid;
  r.TilePeriod = kRobustTile * g;
  const cv::Point2d a = kRobustTile * map.U, b = kRobustTile * map.V;  // one tile, in the picture's pixels
  r.Scale = (std::hypot(a.x, a.y) + std::hypot(b.x, b.y)) / (2.0 * kRobustTile * g);
  r.Rotation = -std::atan2(a.y, a.x) * 180 / std::numbers::pi + 0.0;
  // The marked picture's pixel (x, y) lies on the tile grid at
  // ((x + 1/2) / g - 1/2, ...), so its origin at (1 - g) / 2g tile pixels.
  const double back = (1.0 - g) / (2.0 * g);
  const cv::Point2d origin = map.At(d.Offset + cv::Point2d(back, back));
  const cv::Matx22d lattice(a.x, b.x, a.y, b.y);
  const cv::Vec2d n = lattice.inv() * cv::Vec2d(origin.x, origin.y);
  const cv::Point2d nearest = origin - std::round(n[0]) * a - std::round(n[1]) * b;
  r.OffsetX = nearest.x + 0.0, r.OffsetY = nearest.y + 0.0;
  return r;
}

class TRobustReader {
 public:
  TRobustReader(const TRobustKey& key, const TRobustLayout& layout, const TRobustWorking& working)
      : key_(key), layout_(layout), working_(working) {}
  int Candidates() const { return candidates_; }
  // The raw bits of the candidate whose synchronisation stood out most.
  const std::vector<std::uint8_t>& ClearestRaw() const { return clearest_; }

  std::optional<TRobustReading> Try(cv::Point2d a, cv::Point2d b) {
    TRobustGrid grid = Resampled(working_, a, b);
    std::optional<TRobustTileSpectrum> tile(
        std::in_place, Folded(grid.White, cv::Rect(0, 0, grid.White.cols, grid.White.rows)), layout_);
    auto peaks = tile->Peaks(kOffsets);
    if (peaks[0].second >= kClearPeak && CorrectedLattice(grid, layout_, peaks[0].first, a, b)) {
      grid = Resampled(working_, a, b);
      tile.emplace(Folded(grid.White, cv::Rect(0, 0, grid.White.cols, grid.White.rows)), layout_);
      peaks = tile->Peaks(kOffsets);
    }
    for (const auto& [offset, z] : peaks) {
      if (candidates_ >= kRobustMaxCandidates) break;
      if (auto decoded = Decode(*tile, offset, z)) return Report(Placed(*decoded, a, b, grid), grid.Map);
    }
    return std::nullopt;
  }

 private:
  // The lattice of a decoded mark placed more closely, for the scale,
  // rotation and offset reported: with every bit known the whole tile
  // correlates, not only its synchronisation pattern, and parts of a little
  // over a tile show the drift of the offset. grid becomes the corrected one.
  TRobustDecoded Placed(TRobustDecoded decoded, cv::Point2d a, cv::Point2d b, TRobustGrid& grid) const {
    const auto& dofs = layout_.Dofs();
    std::vector<float> pattern(dofs.size());
    for (std::size_t i = 0; i < dofs.size(); ++i)
      pattern[i] =
          dofs[i].Bit < 0 || decoded.Codeword[static_cast<std::size_t>(dofs[i].Bit)] ? dofs[i].Sign : -dofs[i].Sign;
    if (!CorrectedLattice(grid, layout_, decoded.Offset, a, b, &pattern, kPlacingTiles)) return decoded;
    TRobustGrid corrected = Resampled(working_, a, b);
    const TRobustTileSpectrum tile(Folded(corrected.White, cv::Rect(0, 0, corrected.White.cols, corrected.White.rows)),
                                   layout_, &pattern);
    // The corrected grid starts where the first did, up to a pixel: the
    // offset is found again near the one decoded.
    const auto peak = tile.Peaks(1, &decoded.Offset, 8);
    if (peak.empty()) return decoded;
    decoded.Offset = peak[0].first;
    grid = std::move(corrected);
    return decoded;
  }

  std::optional<TRobustDecoded> Decode(const TRobustTileSpectrum& tile, cv::Point2d offset, double peak) {
    const std::vector<double> soft = tile.SoftBits(offset);
    if (clearest_.empty() || peak > clearestPeak_) clearest_ = HardBits(soft), clearestPeak_ = peak;
    std::vector<std::uint8_t> symbols(kRobustCodedBits);
    for (int i = 0; i < kRobustCodedBits; ++i)
      symbols[i] = static_cast<std::uint8_t>(std::clamp(std::lround(128 + kSymbolScale * soft[i]), 0L, 255L));
    ++candidates_;
    std::vector<std::uint8_t> codeword;
    const auto message = RobustDecode(symbols, key_, &codeword);
    if (!message) return std::nullopt;
    double along = 0, energy = 0;
    for (int i = 0; i < kRobustCodedBits; ++i) along += (codeword[i] ? 1 : -1) * soft[i], energy += soft[i] * soft[i];
    TRobustDecoded out;
    out.Raw = HardBits(soft);
    out.Codeword = codeword;
    out.Message = *message;
    out.Confidence = energy > 0 ? std::clamp(along / std::sqrt(energy * kRobustCodedBits), 0.0, 1.0) : 0;
    out.Offset = offset;
    return out;
  }

  const TRobustKey& key_;
  const TRobustLayout& layout_;
  const TRobustWorking& working_;
  int candidates_ = 0;
  std::vector<std::uint8_t> clearest_;
  double clearestPeak_ = 0;
};

}  // namespace

TRobustReading RobustRead(const TBitmap& source, std::string_view key) {
  if (std::min(source.Width(), source.Height()) < kLeastSide) return {};
  return OpenCvGuard("robust mark", [&] {
    TBitmap converted;
    const TBitmap* picture = &As24Bit(source, converted);
    const TRobustKey robustKey(key);
    const TRobustLayout layout(robustKey);
    const TRobustWorking working = Working(*picture);
    if (std::min(working.Luminance.cols, working.Luminance.rows) < kLeastSide) return TRobustReading{};

    std::vector<TRobustLatticeGuess> lattices = RobustLattices(working.Luminance, kLeastPeriod, kMostPeriod, kLattices);
    // The picture as it was marked, in case its lattice is too faint to see.
    const int g = RobustGrid(picture->Width(), picture->Height());
    const TRobustLatticeGuess unchanged{{kRobustTile * g / working.Kx, 0}, {0, kRobustTile * g / working.Ky}, 0};
    bool seen = false;
    for (const auto& l : lattices)
      seen = seen || (std::abs(l.A.x / unchanged.A.x - 1) < 0.01 && std::abs(l.A.y) < 0.01 * unchanged.A.x &&
                      std::abs(l.B.y / unchanged.B.y - 1) < 0.01);
    if (!seen) lattices.insert(lattices.begin() + std::min<std::size_t>(lattices.size(), 1), unchanged);

    TRobustReader reader(robustKey, layout, working);
    for (const auto& l : lattices) {
      if (reader.Candidates() >= kRobustMaxCandidates) break;
      if (auto found = reader.Try(l.A, l.B)) {
        found->Candidates = reader.Candidates();
        return *found;
      }
    }
    TRobustReading none;
    none.Candidates = reader.Candidates();
    none.RawBits = reader.ClearestRaw();
    return none;
  });
}

std::optional<double> RobustRawBitErrorRate(const TRobustReading& reading, const TRobustPayload& payload,
                                            std::string_view key, int width, int height) {
  if (reading.RawBits.size() != static_cast<std::size_t>(kRobustCodedBits)) return std::nullopt;
  const std::vector<std::uint8_t> coded = RobustEncode({payload, RobustGrid(width, height)}, TRobustKey(key));
  int differing = 0;
  for (int i = 0; i < kRobustCodedBits; ++i) differing += coded[i] != reading.RawBits[i];
  return static_cast<double>(differing) / kRobustCodedBits;
}

}  // namespace tessaly
