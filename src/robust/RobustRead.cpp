// Reading the robust mark: a working copy of the luminance (at most about
// 1024 pixels on its smaller side), the tile's lattice from its
// autocorrelation, the picture resampled onto the tile's grid and folded
// onto one tile, the tile's offset from the synchronisation pattern, soft
// bits, Viterbi, check.
#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "pictures/Bitmap.h"
#include "platform/Error.h"
#include "robust/RobustCode.h"
#include "robust/RobustKey.h"
#include "robust/RobustLattice.h"
#include "robust/RobustLayout.h"
#include "robust/RobustMark.h"
#include "robust/RobustPicture.h"

namespace tessaly {

namespace {

constexpr int kWorkingSide = 1024;     // the working copy's smaller side, at most
constexpr int kLeastSide = 64;         // a picture smaller either way holds no two tiles worth reading
constexpr double kLeastPeriod = 40;    // the tile's period in working pixels that the search covers
constexpr double kMostPeriod = 420;
constexpr int kLattices = 3;           // lattices from the autocorrelation tried
constexpr int kOffsets = 2;            // offsets tried on each lattice
constexpr double kWhitenSigma = 6;     // the high-pass's Gaussian, tile pixels
constexpr double kClip = 3;            // the whitened picture is clipped at this many mean deviations
constexpr double kSymbolScale = 16;    // Viterbi symbol steps per standard deviation of a soft bit
constexpr int kGainBands = 4;          // the mark's gain is measured on this many bands of frequency

using TComplex = std::complex<double>;

// An affine map from tile-grid coordinates (u, v) to the picture's pixels:
// Origin + u U + v V.
struct TGridMap {
  cv::Point2d Origin, U, V;
  cv::Point2d At(cv::Point2d p) const { return Origin + p.x * U + p.y * V; }
};

struct TFolded {
  cv::Mat Tile;  // 128 x 128, CV_64F: the whitened picture summed over every repeat
  TGridMap Map;  // tile grid to the picture read
};

// The picture as a working copy, and how its pixel centres sit in the picture.
struct TWorking {
  cv::Mat Luminance;
  double Kx = 1, Ky = 1;  // picture pixels per working pixel
  cv::Point2d ToPicture(cv::Point2d p) const { return {(p.x + 0.5) * Kx - 0.5, (p.y + 0.5) * Ky - 0.5}; }
};

TWorking Working(const TBitmap& picture) {
  const int w = picture.Width(), h = picture.Height();
  const double f = std::min(1.0, static_cast<double>(kWorkingSide) / std::min(w, h));
  const int q = std::max(1, static_cast<int>(std::floor(1 / f)));
  const int rows = (h + q - 1) / q, cols = (w + q - 1) / q;
  cv::Mat blocks(rows, cols, CV_32F);
  constexpr int kStrip = 32;
  RobustParallel((rows + kStrip - 1) / kStrip, [&](int s) {
    const int y0 = s * kStrip, y1 = std::min(rows, y0 + kStrip);
    RobustLuminance(picture, q, y0, y1).copyTo(blocks.rowRange(y0, y1));
  });
  TWorking out;
  const int ww = std::max(1, static_cast<int>(std::lround(w * f))), wh = std::max(1, static_cast<int>(std::lround(h * f)));
  if (ww < cols * 0.98 || wh < rows * 0.98) cv::resize(blocks, out.Luminance, cv::Size(ww, wh), 0, 0, cv::INTER_AREA);
  else out.Luminance = blocks;
  out.Kx = q * static_cast<double>(cols) / out.Luminance.cols;
  out.Ky = q * static_cast<double>(rows) / out.Luminance.rows;
  return out;
}

// The working copy resampled onto the tile grid the lattice (a, b) gives,
// whitened, and summed over every repeat of the tile.
TFolded Fold(const TWorking& working, cv::Point2d a, cv::Point2d b) {
  const cv::Mat& lum = working.Luminance;
  // Reduced first when the tile is much larger than 128 working pixels:
  // warpAffine's linear interpolation would alias otherwise.
  const double reduce = (std::hypot(a.x, a.y) + std::hypot(b.x, b.y)) / (2.0 * kRobustTile);
  cv::Mat source = lum;
  double sx = 1, sy = 1;  // working pixels per source pixel
  if (reduce > 1.3) {
    cv::resize(lum, source, cv::Size(std::max(1, static_cast<int>(std::lround(lum.cols / reduce))),
                                     std::max(1, static_cast<int>(std::lround(lum.rows / reduce)))),
               0, 0, cv::INTER_AREA);
    sx = static_cast<double>(lum.cols) / source.cols, sy = static_cast<double>(lum.rows) / source.rows;
  }
  const cv::Point2d as(a.x / sx, a.y / sy), bs(b.x / sx, b.y / sy);

  cv::Mat smooth, white;
  const double sigma = kWhitenSigma * (std::hypot(as.x, as.y) + std::hypot(bs.x, bs.y)) / (2.0 * kRobustTile);
  cv::GaussianBlur(source, smooth, cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT);
  cv::subtract(source, smooth, white);
  const double deviation = cv::mean(cv::abs(white))[0];
  if (deviation > 0) {
    cv::min(white, kClip * deviation, white);
    cv::max(white, -kClip * deviation, white);
  }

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
  cv::Mat grid;
  cv::warpAffine(white, grid, cv::Mat(warp), size, cv::INTER_LINEAR | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT, 0);

  TFolded out;
  out.Tile = cv::Mat::zeros(kRobustTile, kRobustTile, CV_64F);
  for (int v = 0; v < grid.rows; ++v) {
    const float* g = grid.ptr<float>(v);
    double* t = out.Tile.ptr<double>(v % kRobustTile);
    for (int u = 0, x = 0; u < grid.cols; ++u, x = x + 1 == kRobustTile ? 0 : x + 1) t[x] += g[u];
  }
  // Grid (u, v) -> source -> working -> picture, each affine.
  const auto toPicture = [&](cv::Point2d grid) {
    const cv::Vec2d s = m * cv::Vec2d(grid.x, grid.y) + origin;
    const cv::Point2d w((s[0] + 0.5) * sx - 0.5, (s[1] + 0.5) * sy - 0.5);
    return working.ToPicture(w);
  };
  out.Map.Origin = toPicture({0, 0});
  out.Map.U = toPicture({1, 0}) - out.Map.Origin;
  out.Map.V = toPicture({0, 1}) - out.Map.Origin;
  return out;
}

int Band(const TRobustDof& d) {
  const double r = std::hypot(d.Kx, d.Ky);
  const double t = (r - kRobustBandLow) / (kRobustBandHigh - kRobustBandLow + 1e-9);
  return std::clamp(static_cast<int>(t * kGainBands), 0, kGainBands - 1);
}

struct TDecoded {
  TRobustMessage Message;
  double Confidence = 0;
  cv::Point2d Offset;  // the tile's origin on the tile grid
};

class TTileReader {
 public:
  TTileReader(const TRobustKey& key, const TRobustLayout& layout) : key_(key), layout_(layout) {}
  int Candidates() const { return candidates_; }

  std::optional<TDecoded> Read(const cv::Mat& folded) {
    constexpr int n = kRobustTile;
    cv::Mat spectrum;
    cv::dft(folded, spectrum, cv::DFT_COMPLEX_OUTPUT);
    // The noise's power on each ring of frequencies: the folded picture's
    // own, the mark being the smaller part of it.
    const auto at = [&](const TRobustDof& d) {
      const cv::Vec2d v = spectrum.at<cv::Vec2d>((d.Ky + n) % n, (d.Kx + n) % n);
      return TComplex(v[0], v[1]);
    };
    std::vector<double> power(static_cast<std::size_t>(kRobustBandHigh) + 2, 0), count(power.size(), 0);
    for (const TRobustDof& d : layout_.Dofs()) {
      if (d.Imaginary) continue;
      const auto ring = static_cast<std::size_t>(std::lround(std::hypot(d.Kx, d.Ky)));
      power[ring] += std::norm(at(d)), count[ring] += 1;
    }
    const auto scaleOf = [&](const TRobustDof& d) {
      const auto ring = static_cast<std::size_t>(std::lround(std::hypot(d.Kx, d.Ky)));
      return power[ring] > 0 ? std::sqrt(count[ring] / power[ring]) : 0.0;
    };

    // The synchronisation pattern's correlation with the folded tile at
    // every cyclic offset, its spectrum whitened ring by ring.
    cv::Mat product(n, n, CV_64FC2, cv::Scalar::all(0));
    for (const TRobustDof& d : layout_.Dofs()) {
      if (d.Bit >= 0) continue;
      const TComplex s = d.Imaginary ? TComplex(0, d.Sign) : TComplex(d.Sign, 0);
      const TComplex q = at(d) * scaleOf(d) * std::conj(s);
      auto& here = product.at<cv::Vec2d>((d.Ky + n) % n, (d.Kx + n) % n);
      auto& mirror = product.at<cv::Vec2d>((n - d.Ky) % n, (n - d.Kx) % n);
      here[0] += q.real(), here[1] += q.imag();
      mirror[0] += q.real(), mirror[1] -= q.imag();
    }
    cv::Mat correlation;
    cv::dft(product, correlation, cv::DFT_INVERSE | cv::DFT_REAL_OUTPUT);

    std::vector<cv::Point> peaks;
    for (int k = 0; k < kOffsets; ++k) {
      double best = -1e300;
      cv::Point where;
      for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
          bool near = false;
          for (const cv::Point& p : peaks) {
            const int dx = std::abs(x - p.x), dy = std::abs(y - p.y);
            near = near || (std::min(dx, n - dx) <= 3 && std::min(dy, n - dy) <= 3);
          }
          if (!near && correlation.at<double>(y, x) > best) best = correlation.at<double>(y, x), where = {x, y};
        }
      peaks.push_back(where);
    }

    for (const cv::Point& p : peaks) {
      const auto c = [&](int x, int y) { return correlation.at<double>((y + n) % n, (x + n) % n); };
      const auto vertex = [](double m, double c0, double p1) {
        const double d = m - 2 * c0 + p1;
        return d < 0 ? std::clamp(0.5 * (m - p1) / d, -0.5, 0.5) : 0.0;
      };
      const cv::Point2d offset(p.x + vertex(c(p.x - 1, p.y), c(p.x, p.y), c(p.x + 1, p.y)),
                               p.y + vertex(c(p.x, p.y - 1), c(p.x, p.y), c(p.x, p.y + 1)));
      if (auto decoded = Decode(at, scaleOf, offset)) return decoded;
      if (candidates_ >= kRobustMaxCandidates) break;
    }
    return std::nullopt;
  }

 private:
  template <class At, class ScaleOf>
  std::optional<TDecoded> Decode(const At& at, const ScaleOf& scaleOf, cv::Point2d offset) {
    const auto& dofs = layout_.Dofs();
    // Each degree of freedom, whitened, the tile's shift by offset undone.
    std::vector<double> value(dofs.size());
    for (std::size_t i = 0; i < dofs.size(); ++i) {
      const TRobustDof& d = dofs[i];
      const double phase = 2 * std::numbers::pi * (d.Kx * offset.x + d.Ky * offset.y) / kRobustTile;
      const TComplex v = at(d) * scaleOf(d) * std::polar(1.0, phase);
      value[i] = d.Sign * (d.Imaginary ? v.imag() : v.real());
    }
    // The mark's gain on each band, from the known synchronisation pattern:
    // JPEG and blurring take more of the higher bands.
    double gain[kGainBands] = {}, gainCount[kGainBands] = {};
    for (std::size_t i = 0; i < dofs.size(); ++i)
      if (dofs[i].Bit < 0) gain[Band(dofs[i])] += value[i], gainCount[Band(dofs[i])] += 1;
    bool any = false;
    for (int b = 0; b < kGainBands; ++b) {
      gain[b] = gainCount[b] > 0 ? std::max(0.0, gain[b] / gainCount[b]) : 0;
      any = any || gain[b] > 0;
    }
    if (!any) return std::nullopt;
    std::vector<double> soft(kRobustCodedBits, 0), spread(kRobustCodedBits, 0);
    for (std::size_t i = 0; i < dofs.size(); ++i) {
      if (dofs[i].Bit < 0) continue;
      const double g = gain[Band(dofs[i])];
      soft[static_cast<std::size_t>(dofs[i].Bit)] += g * value[i];
      spread[static_cast<std::size_t>(dofs[i].Bit)] += g * g * 0.5;
    }
    std::vector<std::uint8_t> symbols(kRobustCodedBits);
    for (int i = 0; i < kRobustCodedBits; ++i) {
      soft[i] = spread[i] > 0 ? soft[i] / std::sqrt(spread[i]) : 0;
      symbols[i] = static_cast<std::uint8_t>(std::clamp(std::lround(128 + kSymbolScale * soft[i]), 0L, 255L));
    }
    ++candidates_;
    std::vector<std::uint8_t> codeword;
    const auto message = RobustDecode(symbols, key_, &codeword);
    if (!message) return std::nullopt;
    double along = 0, energy = 0;
    for (int i = 0; i < kRobustCodedBits; ++i) along += (codeword[i] ? 1 : -1) * soft[i], energy += soft[i] * soft[i];
    TDecoded out;
    out.Message = *message;
    out.Confidence = energy > 0 ? std::clamp(along / std::sqrt(energy * kRobustCodedBits), 0.0, 1.0) : 0;
    out.Offset = offset;
    return out;
  }

  const TRobustKey& key_;
  const TRobustLayout& layout_;
  int candidates_ = 0;
};

TRobustReading Report(const TDecoded& d, const TGridMap& map) {
  TRobustReading r;
  r.Found = true;
  r.Payload = d.Message.Payload;
  r.Confidence = d.Confidence;
  const int g = d.Message.Grid;
  const cv::Point2d a = kRobustTile * map.U, b = kRobustTile * map.V;  // one tile, in the picture's pixels
  r.Scale = (std::hypot(a.x, a.y) + std::hypot(b.x, b.y)) / (2.0 * kRobustTile * g);
  r.Rotation = -std::atan2(a.y, a.x) * 180 / std::numbers::pi;
  // The marked picture's pixel (x, y) lies on the tile grid at
  // ((x + 1/2) / g - 1/2, ...), so its origin at (1 - g) / 2g tile pixels.
  const double back = (1.0 - g) / (2.0 * g);
  const cv::Point2d origin = map.At(d.Offset + cv::Point2d(back, back));
  const cv::Matx22d lattice(a.x, b.x, a.y, b.y);
  const cv::Vec2d n = lattice.inv() * cv::Vec2d(origin.x, origin.y);
  const cv::Point2d nearest = origin - std::round(n[0]) * a - std::round(n[1]) * b;
  r.OffsetX = nearest.x, r.OffsetY = nearest.y;
  return r;
}

}  // namespace

TRobustReading RobustRead(const TBitmap& source, std::string_view key) {
  if (std::min(source.Width(), source.Height()) < kLeastSide) return {};
  return GuardMemory([&] {
    TBitmap converted;
    const TBitmap* picture = &source;
    if (source.PixelFormat() != TPixelFormat::pf24bit) {
      converted = source;
      converted.SetPixelFormat(TPixelFormat::pf24bit);
      picture = &converted;
    }
    const TRobustKey robustKey(key);
    const TRobustLayout layout(robustKey);
    const TWorking working = Working(*picture);
    if (std::min(working.Luminance.cols, working.Luminance.rows) < kLeastSide) return TRobustReading{};

    std::vector<TRobustLatticeGuess> lattices = RobustLattices(working.Luminance, kLeastPeriod, kMostPeriod, kLattices);
    // The picture as it was marked, in case its lattice is too faint to see.
    const int g = RobustGrid(picture->Width(), picture->Height());
    const TRobustLatticeGuess unchanged{{kRobustTile * g / working.Kx, 0}, {0, kRobustTile * g / working.Ky}, 0};
    bool seen = false;
    for (const auto& l : lattices)
      seen = seen || (std::abs(l.A.x / unchanged.A.x - 1) < 0.01 && std::abs(l.A.y) < 0.01 * unchanged.A.x &&
                      std::abs(l.B.y / unchanged.B.y - 1) < 0.01);
    if (!seen) lattices.push_back(unchanged);

    TTileReader reader(robustKey, layout);
    for (const auto& l : lattices) {
      if (reader.Candidates() >= kRobustMaxCandidates) break;
      const TFolded folded = Fold(working, l.A, l.B);
      if (const auto decoded = reader.Read(folded.Tile)) {
        TRobustReading r = Report(*decoded, folded.Map);
        r.Candidates = reader.Candidates();
        return r;
      }
    }
    TRobustReading none;
    none.Candidates = reader.Candidates();
    return none;
  });
}

}  // namespace tessaly
