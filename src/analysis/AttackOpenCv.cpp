// The attacks OpenCV carries out, on the pictures' own memory: BGR CV_8UC3
// matrices over the rows from the top.
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "analysis/AttackMat.h"
#include "analysis/Attacks.h"
#include "platform/Error.h"
#include "robust/OpenCvGuard.h"

namespace tessaly {

namespace {

int Rounded(double x) { return static_cast<int>(RoundHalfUp(x)); }

// Down to the size and back, both bilinear; a side never shrinks below 1.
void ScaleAndBack(const cv::Mat& src, double s, cv::Mat& dst) {
  const cv::Size there(std::max(1, Rounded(s * src.cols)), std::max(1, Rounded(s * src.rows)));
  cv::Mat scaled;
  cv::resize(src, scaled, there, 0, 0, cv::INTER_LINEAR);
  cv::resize(scaled, dst, src.size(), 0, 0, cv::INTER_LINEAR);
}

void Rotate(const cv::Mat& src, double degrees, cv::Mat& dst) {
  const cv::Point2f centre(static_cast<float>((src.cols - 1) / 2.0), static_cast<float>((src.rows - 1) / 2.0));
  const cv::Mat m = cv::getRotationMatrix2D(centre, degrees, 1);
  cv::warpAffine(src, dst, m, src.size(), cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
}

void Run(const TAttackSpec& attack, const cv::Mat& src, cv::Mat& dst) {
  const double s = attack.Strength.value_or(0);
  switch (attack.Kind) {
    case TAttackKind::Median:
      return cv::medianBlur(src, dst, static_cast<int>(s));
    case TAttackKind::Blur: {
      const int k = static_cast<int>(s);
      return cv::GaussianBlur(src, dst, cv::Size(k, k), 0);
    }
    case TAttackKind::Sharpen: {
      const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, -1, 0, -1, 5, -1, 0, -1, 0);
      return cv::filter2D(src, dst, -1, kernel);
    }
    case TAttackKind::Contrast:
      return src.convertTo(dst, -1, s, 128 * (1 - s));
    case TAttackKind::Scale:
      return ScaleAndBack(src, s, dst);
    case TAttackKind::Rotate:
      return Rotate(src, s, dst);
    case TAttackKind::Flip:
      return cv::flip(src, dst, 1);
    default:
      throw std::invalid_argument(attack.Name() + " is not an OpenCV attack");
  }
}

}  // namespace

void ApplyOpenCvAttack(const TAttackSpec& attack, const TAttackPicture& marked, TAttackPicture& attacked) {
  attacked.Resize(marked.Width(), marked.Height());
  if (marked.Bytes() == 0) return;
  const cv::Mat src = MatOf(marked);
  cv::Mat dst = MatOf(attacked);
  OpenCvGuard(attack.Name(), [&] { Run(attack, src, dst); });
  // Every call above writes into a matrix of the size and type it is given,
  // so dst still lies on the attacked picture's memory.
  if (dst.data != attacked.Data()) throw EPlatformError(attack.Name() + ": OpenCV wrote elsewhere");
}

}  // namespace tessaly
