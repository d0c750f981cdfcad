// Writing the robust mark. The tile is laid out at the picture's grid (one
// tile pixel per g x g marked pixels), its amplitude shaped by the local
// texture there, then brought to the picture's pixels by linear
// interpolation and added to red, green and blue alike. The work goes in
// strips of tile rows, so that memory beyond the picture stays small.
#include <algorithm>
#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "pictures/Bitmap.h"
#include "platform/Error.h"
#include "platform/WorkPool.h"
#include "robust/OpenCvGuard.h"
#include "robust/RobustCode.h"
#include "robust/RobustKey.h"
#include "robust/RobustLayout.h"
#include "robust/RobustMark.h"
#include "robust/RobustPicture.h"

namespace tessaly {

namespace {

// The amplitude, in grey levels at strength 1: kLeast on flat areas, rising
// with the local standard deviation of the luminance to kMost on texture,
// where the eye and SSIM notice a change least. kMost bounds the mean
// squared error at 6.25 (+ 1/12 for rounding): PSNR of 40 dB or more.
constexpr double kLeast = 1.0;
constexpr double kMost = 2.5;
constexpr double kPerDeviation = 0.15;  // amplitude per grey level of deviation
constexpr double kTextureSigma = 2;     // the texture's Gaussian window, tile pixels
constexpr int kTextureReach = 7;        // rows its kernel reaches, and more
constexpr int kStripRows = 64;          // tile-grid rows per strip
constexpr float kAmplitudeUnit = 100;   // the amplitude map's steps per grey level

// The amplitude of block rows [y0, y1) at strength 1, kAmplitudeUnit to a grey level.
cv::Mat Amplitudes(const TBitmap& picture, int g, int y0, int y1, int gridRows) {
  const int from = std::max(0, y0 - kTextureReach), to = std::min(gridRows, y1 + kTextureReach);
  const cv::Mat lum = RobustLuminance(picture, g, from, to);
  cv::Mat mean, meanSquare;
  cv::GaussianBlur(lum, mean, cv::Size(0, 0), kTextureSigma, kTextureSigma, cv::BORDER_REFLECT);
  cv::GaussianBlur(lum.mul(lum), meanSquare, cv::Size(0, 0), kTextureSigma, kTextureSigma, cv::BORDER_REFLECT);
  cv::Mat out(y1 - y0, lum.cols, CV_8U);
  for (int y = y0; y < y1; ++y) {
    const float* m = mean.ptr<float>(y - from);
    const float* m2 = meanSquare.ptr<float>(y - from);
    std::uint8_t* o = out.ptr<std::uint8_t>(y - y0);
    for (int x = 0; x < lum.cols; ++x) {
      const double deviation = std::sqrt(std::max(0.0, double{m2[x]} - double{m[x]} * m[x]));
      const double a = std::clamp(kLeast + kPerDeviation * deviation, kLeast, kMost);
      o[x] = static_cast<std::uint8_t>(std::lround(a * kAmplitudeUnit));
    }
  }
  return out;
}

}  // namespace

std::string RobustSizeRefusal(int width, int height) {
  if (width >= kRobustMinSide && height >= kRobustMinSide) return {};
  return "the picture is " + std::to_string(width) + " x " + std::to_string(height) +
         " pixels: the robust mark needs at least " + std::to_string(kRobustMinSide) + " x " +
         std::to_string(kRobustMinSide);
}

void RobustMark(TBitmap& picture, const TRobustPayload& payload, std::string_view key, double strength) {
  if (const std::string refusal = RobustSizeRefusal(picture.Width(), picture.Height()); !refusal.empty())
    throw ERefused(refusal);
  if (!(strength >= kRobustMinStrength && strength <= kRobustMaxStrength))
    throw ERefused("the strength must lie between " + std::to_string(kRobustMinStrength).substr(0, 4) + " and " +
                   std::to_string(kRobustMaxStrength).substr(0, 4));
  OpenCvGuard("robust mark", [&] {
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    const int w = picture.Width(), h = picture.Height();
    const int g = RobustGrid(w, h);
    const TRobustKey robustKey(key);
    const TRobustLayout layout(robustKey);
    const std::vector<float> tile = layout.Tile(RobustEncode({payload, g}, robustKey));
    const int gridCols = (w + g - 1) / g, gridRows = (h + g - 1) / g;
    const int strips = (gridRows + kStripRows - 1) / kStripRows;

    // First every amplitude, from the picture as it was; then the additions.
    cv::Mat amplitude(gridRows, gridCols, CV_8U);
    ShareItems(static_cast<std::size_t>(strips), {}, [&](std::size_t item) {
      const int s = static_cast<int>(item);
      const int y0 = s * kStripRows, y1 = std::min(gridRows, y0 + kStripRows);
      Amplitudes(picture, g, y0, y1, gridRows).copyTo(amplitude.rowRange(y0, y1));
    });

    const float scale = static_cast<float>(strength) / kAmplitudeUnit;
    ShareItems(static_cast<std::size_t>(strips), {}, [&](std::size_t item) {
      const int s = static_cast<int>(item);
      const int y0 = s * kStripRows, y1 = std::min(gridRows, y0 + kStripRows);
      // Two rows either side for the interpolation to reach.
      const int from = std::max(0, y0 - 2), to = std::min(gridRows, y1 + 2);
      cv::Mat change(to - from, gridCols, CV_32F);
      for (int y = from; y < to; ++y) {
        const float* t = tile.data() + static_cast<std::size_t>(y % kRobustTile) * kRobustTile;
        const std::uint8_t* a = amplitude.ptr<std::uint8_t>(y);
        float* c = change.ptr<float>(y - from);
        for (int x = 0; x < gridCols; ++x) c[x] = scale * a[x] * t[x % kRobustTile];
      }
      cv::Mat fine = change;
      if (g > 1) cv::resize(change, fine, cv::Size(gridCols * g, (to - from) * g), 0, 0, cv::INTER_LINEAR);
      for (int y = y0 * g, end = std::min(h, y1 * g); y < end; ++y) {
        const float* c = fine.ptr<float>(y - from * g);
        std::uint8_t* p = picture.ScanLine(y);
        for (int x = 0; x < w; ++x, p += 3) {
          const int d = static_cast<int>(std::lround(c[x]));
          for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(std::clamp(p[k] + d, 0, 255));
        }
      }
    });
  });
}

}  // namespace tessaly
