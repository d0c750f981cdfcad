/*
 * Computes the grid factor, the block-averaged luminance and its contrast-levelled detail. No
 * state is kept between calls, so strips of block rows can be computed separately and joined.
 */
#include "robust/RobustPicture.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "pictures/Bitmap.h"
#include "platform/Error.h"
#include "robust/RobustCode.h"

namespace tessaly {

int RobustGrid(int width, int height) {
  const int side = std::min(width, height);
  // A side of 400 rounds to 0 and is raised to 1, so the factor can serve as a divisor.
  return std::clamp(static_cast<int>(std::lround(side / 1024.0)), 1, kRobustMaxGrid);
}

cv::Mat RobustLuminance(const TBitmap& picture, int q, int y0, int y1) {
  const int w = picture.Width(), h = picture.Height();
  const int cols = (w + q - 1) / q;
  cv::Mat full((y1 - y0) * q, cols * q, CV_32F);
  for (int r = 0; r < full.rows; ++r) {
    // With h = 10 and q = 4, the third block row reads rows 8, 9, 9, 9.
    const std::uint8_t* p = picture.ScanLine(std::min(y0 * q + r, h - 1));
    float* out = full.ptr<float>(r);
    // Bytes are in blue, green, red order.
    for (int x = 0; x < w; ++x, p += 3) out[x] = 0.114f * p[0] + 0.587f * p[1] + 0.299f * p[2];
    for (int x = w; x < full.cols; ++x) out[x] = out[w - 1];
  }
  if (q == 1) return full;
  cv::Mat reduced;
  // The padding makes the ratio exactly q both ways, so area interpolation gives plain block
  // means.
  cv::resize(full, reduced, cv::Size(cols, y1 - y0), 0, 0, cv::INTER_AREA);
  return reduced;
}

cv::Mat RobustNormalised(const cv::Mat& luminance, double sigma) {
  // Below a deviation of one grey level, detail is noise and quantisation:
  // not raised further.
  constexpr double kLeastDeviation = 1;
  cv::Mat detail, local;
  cv::GaussianBlur(luminance, local, cv::Size(0, 0), sigma, sigma, cv::BORDER_REFLECT);
  cv::subtract(luminance, local, detail);
  // From here local holds squared detail; the blurred luminance is no longer needed.
  cv::multiply(detail, detail, local);
  cv::GaussianBlur(local, local, cv::Size(0, 0), 2 * sigma, 2 * sigma, cv::BORDER_REFLECT);
  for (int y = 0; y < detail.rows; ++y) {
    float* d = detail.ptr<float>(y);
    const float* l = local.ptr<float>(y);
    // Detail 40 over a mean square of 99 gives 40 / 10 = 4, clipped to 3.
    for (int x = 0; x < detail.cols; ++x)
      d[x] = std::clamp(static_cast<float>(d[x] / std::sqrt(l[x] + kLeastDeviation * kLeastDeviation)),
                        static_cast<float>(-kRobustClip), static_cast<float>(kRobustClip));
  }
  return detail;
}

}  // namespace tessaly
