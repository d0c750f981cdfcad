#include "robust/RobustLattice.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <opencv2/imgproc.hpp>

namespace tessaly {

namespace {

constexpr int kWindow = 1024;             // the autocorrelation's window, at most, each way
constexpr double kPeriodStep = 1.005;     // the search's steps of period
constexpr double kAngleStep = 0.25;       // and of rotation, degrees
constexpr double kSpectrumSigma = 3;      // the whitening's local mean, in frequency bins
constexpr float kMostWhitened = 25;       // a single bin counts at most this much

// The autocorrelation of the central window of a picture, lag (x, y) at
// (x mod cols, y mod rows), 1 at lag 0.
class TAutocorrelation {
 public:
  TAutocorrelation(const cv::Mat& luminance, int maxLag) {
    const int w = std::min(luminance.cols, kWindow), h = std::min(luminance.rows, kWindow);
    cv::Mat window = luminance(cv::Rect((luminance.cols - w) / 2, (luminance.rows - h) / 2, w, h)).clone();
    window -= cv::mean(window);
    const int cols = cv::getOptimalDFTSize(w + maxLag), rows = cv::getOptimalDFTSize(h + maxLag);
    cv::Mat padded(rows, cols, CV_32F, cv::Scalar::all(0));
    window.copyTo(padded(cv::Rect(0, 0, w, h)));
    cv::Mat spectrum;
    cv::dft(padded, spectrum, cv::DFT_COMPLEX_OUTPUT);
    cv::Mat planes[2];
    cv::split(spectrum, planes);
    cv::Mat power = planes[0].mul(planes[0]) + planes[1].mul(planes[1]);
    cv::Mat local;
    cv::GaussianBlur(power, local, cv::Size(0, 0), kSpectrumSigma, kSpectrumSigma, cv::BORDER_REFLECT);
    const double floor = cv::mean(local)[0] * 1e-6 + 1e-20;
    // Frequencies below two cycles per window carry the picture's shading, not the tile.
    const double lowest = 2.0 / std::max(w, h);
    for (int y = 0; y < rows; ++y) {
      float* p = power.ptr<float>(y);
      const float* l = local.ptr<float>(y);
      const double fy = (y <= rows / 2 ? y : y - rows) / static_cast<double>(rows);
      for (int x = 0; x < cols; ++x) {
        const double fx = (x <= cols / 2 ? x : x - cols) / static_cast<double>(cols);
        p[x] = std::hypot(fx, fy) < lowest ? 0.0f : std::min(kMostWhitened, static_cast<float>(p[x] / (l[x] + floor)));
      }
    }
    cv::Mat zero = cv::Mat::zeros(rows, cols, CV_32F);
    cv::Mat both[2] = {power, zero};
    cv::merge(both, 2, spectrum);
    cv::dft(spectrum, acf_, cv::DFT_INVERSE | cv::DFT_REAL_OUTPUT);
    const float origin = acf_.at<float>(0, 0);
    if (origin > 0) acf_ /= origin;
    maxLag_ = maxLag;
  }

  int MaxLag() const { return maxLag_; }

  float At(int x, int y) const {
    x %= acf_.cols, y %= acf_.rows;
    return acf_.at<float>(y < 0 ? y + acf_.rows : y, x < 0 ? x + acf_.cols : x);
  }

  // Bilinear between the four lags around (x, y).
  double Sample(double x, double y) const {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double ax = x - fx, ay = y - fy;
    return (1 - ay) * ((1 - ax) * At(ix, iy) + ax * At(ix + 1, iy)) +
           ay * ((1 - ax) * At(ix, iy + 1) + ax * At(ix + 1, iy + 1));
  }

 private:
  cv::Mat acf_;
  int maxLag_ = 0;
};

cv::Point2d Rotated(double length, double degrees) {
  const double r = degrees * std::numbers::pi / 180;
  return {length * std::cos(r), length * std::sin(r)};
}

// Mean autocorrelation on the lattice's points less the mean on the points
// halfway between: high for the lattice itself, near 0 for a multiple of it
// (its halfway points are lattice points too) and for no lattice at all.
double LatticeScore(const TAutocorrelation& acf, cv::Point2d a, cv::Point2d b, double reach) {
  double on = 0, off = 0;
  int onCount = 0, offCount = 0;
  for (int j = 0; j <= 6; ++j)
    for (int i = -6; i <= 6; ++i) {
      if (j == 0 && i <= 0) continue;
      const cv::Point2d p = (i / 2.0) * a + (j / 2.0) * b;
      if (std::hypot(p.x, p.y) > reach) continue;
      const double v = acf.Sample(p.x, p.y);
      if (i % 2 == 0 && j % 2 == 0) on += v, ++onCount;
      else off += v, ++offCount;
    }
  if (onCount == 0 || offCount == 0) return 0;
  return on / onCount - off / offCount;
}

// The lattice fitted by least squares to the autocorrelation's peaks nearest
// its points, each peak placed to a fraction of a pixel by a parabola.
void Refine(const TAutocorrelation& acf, TRobustLatticeGuess& g, int order) {
  double s11 = 0, s12 = 0, s22 = 0;
  cv::Point2d r1, r2;
  const double reach = 0.9 * acf.MaxLag();
  for (int j = 0; j <= order; ++j)
    for (int i = -order; i <= order; ++i) {
      if (j == 0 && i <= 0) continue;
      const cv::Point2d p = i * g.A + j * g.B;
      if (std::hypot(p.x, p.y) > reach) continue;
      int bx = static_cast<int>(std::lround(p.x)), by = static_cast<int>(std::lround(p.y));
      float best = acf.At(bx, by);
      const int cx = bx, cy = by;
      for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
          if (const float v = acf.At(cx + dx, cy + dy); v > best) best = v, bx = cx + dx, by = cy + dy;
      if (best <= 0) continue;
      const auto vertex = [](double m, double c, double p) {
        const double d = m - 2 * c + p;
        return d < 0 ? std::clamp(0.5 * (m - p) / d, -0.5, 0.5) : 0.0;
      };
      const cv::Point2d peak(bx + vertex(acf.At(bx - 1, by), best, acf.At(bx + 1, by)),
                             by + vertex(acf.At(bx, by - 1), best, acf.At(bx, by + 1)));
      const double w = best;
      s11 += w * i * i, s12 += w * i * j, s22 += w * j * j;
      r1 += w * i * peak, r2 += w * j * peak;
    }
  const double det = s11 * s22 - s12 * s12;
  if (det <= 1e-9 * (s11 * s22 + 1e-30)) return;
  g.A = (s22 * r1 - s12 * r2) / det;
  g.B = (s11 * r2 - s12 * r1) / det;
}

}  // namespace

std::vector<TRobustLatticeGuess> RobustLattices(const cv::Mat& luminance, double least, double most, int count) {
  const int side = std::min(std::min(luminance.cols, luminance.rows), kWindow);
  most = std::min(most, 0.45 * side);
  if (most < least) return {};
  const int maxLag = std::min(side - 1, static_cast<int>(std::ceil(3.5 * most)));
  const TAutocorrelation acf(luminance, maxLag);

  const int periods = static_cast<int>(std::log(most / least) / std::log(kPeriodStep)) + 1;
  const int angles = 2 * static_cast<int>(kRobustMostRotation / kAngleStep) + 1;
  cv::Mat score(periods, angles, CV_64F);
  for (int i = 0; i < periods; ++i) {
    const double p = least * std::pow(kPeriodStep, i);
    for (int k = 0; k < angles; ++k) {
      const double angle = -kRobustMostRotation + k * kAngleStep;
      score.at<double>(i, k) =
          LatticeScore(acf, Rotated(p, angle), Rotated(p, angle + 90), std::min(0.95 * maxLag, 3.2 * p));
    }
  }
  // The local maxima, best first; a guess close to a better one is the same lattice.
  std::vector<TRobustLatticeGuess> found;
  std::vector<std::pair<double, cv::Point>> maxima;
  for (int i = 0; i < periods; ++i)
    for (int k = 0; k < angles; ++k) {
      const double v = score.at<double>(i, k);
      bool top = v > 0;
      for (int di = -1; di <= 1 && top; ++di)
        for (int dk = -1; dk <= 1 && top; ++dk) {
          const int ii = i + di, kk = k + dk;
          if ((di || dk) && ii >= 0 && ii < periods && kk >= 0 && kk < angles && score.at<double>(ii, kk) > v)
            top = false;
        }
      if (top) maxima.push_back({v, cv::Point(k, i)});
    }
  std::sort(maxima.begin(), maxima.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  for (const auto& [v, at] : maxima) {
    if (static_cast<int>(found.size()) >= count) break;
    const double p = least * std::pow(kPeriodStep, at.y);
    const double angle = -kRobustMostRotation + at.x * kAngleStep;
    TRobustLatticeGuess g{Rotated(p, angle), Rotated(p, angle + 90), v};
    bool same = false;
    for (const auto& f : found)
      same = same || (std::abs(std::hypot(f.A.x, f.A.y) / p - 1) < 0.03 &&
                      std::abs(std::atan2(f.A.y, f.A.x) * 180 / std::numbers::pi - angle) < 1);
    if (same) continue;
    Refine(acf, g, 2);
    Refine(acf, g, 4);
    Refine(acf, g, 8);
    found.push_back(g);
  }
  return found;
}

}  // namespace tessaly
