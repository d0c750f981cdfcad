#include "robust/RobustLattice.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <opencv2/imgproc.hpp>

#include "robust/RobustLayout.h"
#include "robust/RobustPicture.h"

namespace tessaly {

namespace {

constexpr int kWindow = 1536;          // the spectrum's window, at most, each way
constexpr int kTaper = 48;             // the window's edges taper off over this many pixels
constexpr double kPeriodStep = 1.005;  // the search's steps of period
constexpr double kAngleStep = 0.25;    // and of rotation, degrees
constexpr double kSpectrumSigma = 2;   // the whitening's local mean, in frequency bins
constexpr float kMostWhitened = 30;    // a single bin counts at most this much
// The tile's lines searched for: the band's lines up to this many cycles per
// tile, where compression and resizing leave most of the mark.
constexpr double kSearchBand = 16;
// The detail the spectrum is taken of: scales below 4 working pixels, where
// the tile's band lies for the periods searched.
constexpr double kDetailSigma = 4;

// The largest size of at most n that cv::dft transforms quickly.
int QuickSize(int n) {
  for (int m = n; m > 1; --m)
    if (cv::getOptimalDFTSize(m) == m) return m;
  return 1;
}

// Falls from 1 to 0 over the last kTaper of n points at either end.
std::vector<float> Taper(int n) {
  std::vector<float> t(static_cast<std::size_t>(n), 1.0f);
  const int reach = std::min(kTaper, n / 4);
  for (int i = 0; i < reach; ++i) {
    const float v = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * (i + 0.5) / reach));
    t[static_cast<std::size_t>(i)] = t[static_cast<std::size_t>(n - 1 - i)] = v;
  }
  return t;
}

// The power spectrum of (the central window of) a picture, its edges
// tapered so that they do not leak along the axes, each bin divided by the
// picture's own spectrum around it: the tile's spectral lines stand out,
// about 1 where there is no line.
class TRobustSpectrum {
 public:
  explicit TRobustSpectrum(const cv::Mat& luminance) {
    const int w = QuickSize(std::min(luminance.cols, kWindow)), h = QuickSize(std::min(luminance.rows, kWindow));
    cv::Mat window = luminance(cv::Rect((luminance.cols - w) / 2, (luminance.rows - h) / 2, w, h)).clone();
    window -= cv::mean(window);
    const std::vector<float> across = Taper(w), down = Taper(h);
    for (int y = 0; y < h; ++y) {
      float* p = window.ptr<float>(y);
      for (int x = 0; x < w; ++x) p[x] *= across[static_cast<std::size_t>(x)] * down[static_cast<std::size_t>(y)];
    }
    cv::Mat spectrum;
    cv::dft(window, spectrum, cv::DFT_COMPLEX_OUTPUT);
    power_.create(h, w, CV_32F);
    for (int y = 0; y < h; ++y) {
      const cv::Vec2f* f = spectrum.ptr<cv::Vec2f>(y);
      float* p = power_.ptr<float>(y);
      for (int x = 0; x < w; ++x) p[x] = f[x][0] * f[x][0] + f[x][1] * f[x][1];
    }
    spectrum.release();
    // The picture's own spectrum around each bin: the median of 5 x 5 bins
    // (the tile's lines, a few bins wide, are a minority of them even when
    // dense), smoothed. The spectrum is periodic: both wrap around its edges.
    const int reach = static_cast<int>(std::ceil(3 * kSpectrumSigma)) + 2;
    cv::Mat wrapped, local;
    cv::copyMakeBorder(power_, wrapped, reach, reach, reach, reach, cv::BORDER_WRAP);
    cv::medianBlur(wrapped, wrapped, 5);
    cv::GaussianBlur(wrapped, wrapped, cv::Size(0, 0), kSpectrumSigma, kSpectrumSigma);
    local = wrapped(cv::Rect(reach, reach, w, h)) / std::log(2.0);
    const float floor = static_cast<float>(cv::mean(local)[0] * 1e-6 + 1e-20);
    // Below three cycles per window lies the picture's shading, not the tile.
    for (int y = 0; y < h; ++y) {
      float* p = power_.ptr<float>(y);
      const float* l = local.ptr<float>(y);
      const int fy = y <= h / 2 ? y : h - y;
      for (int x = 0; x < w; ++x) {
        const int fx = x <= w / 2 ? x : w - x;
        p[x] = fx * fx + fy * fy < 9 ? 0.0f : std::min(kMostWhitened, p[x] / (l[x] + floor));
      }
    }
  }

  int Cols() const { return power_.cols; }
  int Rows() const { return power_.rows; }

  float At(int x, int y) const {
    x %= power_.cols, y %= power_.rows;
    return power_.at<float>(y < 0 ? y + power_.rows : y, x < 0 ? x + power_.cols : x);
  }

  // At a frequency in cycles per pixel, bilinear between the bins around it.
  double Sample(cv::Point2d f) const {
    const double x = f.x * power_.cols, y = f.y * power_.rows;
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double ax = x - fx, ay = y - fy;
    return (1 - ay) * ((1 - ax) * At(ix, iy) + ax * At(ix + 1, iy)) +
           ay * ((1 - ax) * At(ix, iy + 1) + ax * At(ix + 1, iy + 1));
  }

 private:
  cv::Mat power_;
};

// The tile's lines, (n1, n2) on the reciprocal lattice, one of each pair of
// opposite ones: the band of kRobustBandLow to limit cycles per tile.
std::vector<cv::Point> Lines(double limit) {
  std::vector<cv::Point> lines;
  const int reach = static_cast<int>(limit);
  for (int n2 = 0; n2 <= reach; ++n2)
    for (int n1 = -reach; n1 <= reach; ++n1) {
      const double r = std::hypot(n1, n2);
      if ((n2 > 0 || n1 > 0) && r >= kRobustBandLow && r <= limit) lines.push_back({n1, n2});
    }
  return lines;
}

// The reciprocal basis of the square lattice of period p rotated by angle
// degrees: cycles per pixel.
std::pair<cv::Point2d, cv::Point2d> Reciprocal(double p, double degrees) {
  const double r = degrees * std::numbers::pi / 180;
  return {{std::cos(r) / p, std::sin(r) / p}, {-std::sin(r) / p, std::cos(r) / p}};
}

double Score(const TRobustSpectrum& s, const std::vector<cv::Point>& lines, cv::Point2d a, cv::Point2d b) {
  double sum = 0;
  int count = 0;
  for (const cv::Point& n : lines) {
    const cv::Point2d f = n.x * a + n.y * b;
    if (std::abs(f.x) >= 0.5 || std::abs(f.y) >= 0.5) continue;
    sum += s.Sample(f);
    ++count;
  }
  return count ? sum / count : 0;
}

// The reciprocal basis fitted by least squares to the lines' peaks, each
// placed to a fraction of a bin by a parabola through its neighbours.
void Refine(const TRobustSpectrum& s, const std::vector<cv::Point>& lines, cv::Point2d& a, cv::Point2d& b) {
  double s11 = 0, s12 = 0, s22 = 0;
  cv::Point2d r1, r2;
  for (const cv::Point& n : lines) {
    const cv::Point2d f = n.x * a + n.y * b;
    if (std::abs(f.x) >= 0.45 || std::abs(f.y) >= 0.45) continue;
    const double x = f.x * s.Cols(), y = f.y * s.Rows();
    int bx = static_cast<int>(std::lround(x)), by = static_cast<int>(std::lround(y));
    float best = -1;
    const int cx = bx, cy = by;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (const float v = s.At(cx + dx, cy + dy); v > best) best = v, bx = cx + dx, by = cy + dy;
    // Only lines clearly above the whitened noise (mean 1) place the lattice.
    if (best < 4) continue;
    const auto vertex = [](double m, double c, double p) {
      const double d = m - 2 * c + p;
      return d < 0 ? std::clamp(0.5 * (m - p) / d, -0.5, 0.5) : 0.0;
    };
    const cv::Point2d peak((bx + vertex(s.At(bx - 1, by), best, s.At(bx + 1, by))) / s.Cols(),
                           (by + vertex(s.At(bx, by - 1), best, s.At(bx, by + 1))) / s.Rows());
    const double w = best;
    s11 += w * n.x * n.x, s12 += w * n.x * n.y, s22 += w * n.y * n.y;
    r1 += w * n.x * peak, r2 += w * n.y * peak;
  }
  const double det = s11 * s22 - s12 * s12;
  if (s11 <= 0 || s22 <= 0 || det <= 1e-6 * s11 * s22) return;
  a = (s22 * r1 - s12 * r2) / det;
  b = (s11 * r2 - s12 * r1) / det;
}

// The spatial lattice of a reciprocal basis: A . a = B . b = 1, A . b = B . a = 0.
TRobustLatticeGuess Spatial(cv::Point2d a, cv::Point2d b, double score) {
  const double det = a.x * b.y - a.y * b.x;
  return {{b.y / det, -b.x / det}, {-a.y / det, a.x / det}, score};
}

}  // namespace

std::vector<TRobustLatticeGuess> RobustLattices(const cv::Mat& luminance, double least, double most, int count) {
  const int side = std::min(std::min(luminance.cols, luminance.rows), kWindow);
  // Two repeats at least in the window.
  most = std::min(most, side / 2.0);
  if (most < least) return {};
  const TRobustSpectrum spectrum(RobustNormalised(luminance, kDetailSigma));
  const std::vector<cv::Point> search = Lines(kSearchBand), all = Lines(kRobustBandHigh);

  const int periods = static_cast<int>(std::log(most / least) / std::log(kPeriodStep)) + 1;
  const int angles = 2 * static_cast<int>(kRobustMostRotation / kAngleStep) + 1;
  cv::Mat score(periods, angles, CV_64F);
  for (int i = 0; i < periods; ++i) {
    const double p = least * std::pow(kPeriodStep, i);
    for (int k = 0; k < angles; ++k) {
      const auto [a, b] = Reciprocal(p, -kRobustMostRotation + k * kAngleStep);
      score.at<double>(i, k) = Score(spectrum, search, a, b);
    }
  }
  // The local maxima, best first; a guess close to a better one is the same lattice.
  std::vector<std::pair<double, cv::Point>> maxima;
  for (int i = 0; i < periods; ++i)
    for (int k = 0; k < angles; ++k) {
      const double v = score.at<double>(i, k);
      bool top = true;
      for (int di = -1; di <= 1 && top; ++di)
        for (int dk = -1; dk <= 1 && top; ++dk) {
          const int ii = i + di, kk = k + dk;
          if ((di || dk) && ii >= 0 && ii < periods && kk >= 0 && kk < angles && score.at<double>(ii, kk) > v)
            top = false;
        }
      if (top) maxima.push_back({v, cv::Point(k, i)});
    }
  std::sort(maxima.begin(), maxima.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<TRobustLatticeGuess> found;
  std::vector<cv::Point2d> tried;  // period and angle of each guess taken
  for (const auto& [v, at] : maxima) {
    if (static_cast<int>(found.size()) >= count) break;
    const double p = least * std::pow(kPeriodStep, at.y);
    const double angle = -kRobustMostRotation + at.x * kAngleStep;
    bool same = false;
    for (const cv::Point2d& t : tried) same = same || (std::abs(t.x / p - 1) < 0.03 && std::abs(t.y - angle) < 1);
    if (same) continue;
    tried.push_back({p, angle});
    auto [a, b] = Reciprocal(p, angle);
    Refine(spectrum, search, a, b);
    Refine(spectrum, all, a, b);
    found.push_back(Spatial(a, b, v));
  }
  return found;
}

}  // namespace tessaly
