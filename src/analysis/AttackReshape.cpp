/*
 * Makes the attacked picture for cuts, resizes, turns, greying and the WebP round trip.
 * ApplyReshapeAttack picks the work by the attack's kind and passes on its strength; the picture
 * functions can also be called on their own. Both resizes end in one helper that checks the new
 * size before any pixels are made, and the OpenCV calls run inside OpenCvGuard. The marked picture
 * is only read, and no state is kept between calls.
 */
#include "analysis/AttackReshape.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "analysis/AttackMat.h"
#include "analysis/Attacks.h"
#include "pictures/PictureLimits.h"
#include "platform/Error.h"
#include "robust/OpenCvGuard.h"

namespace tessaly {

namespace {

// A height asked of the height attack grows the picture at most this many times.
constexpr int kMostGrowth = 4;

// A strong reduction can round to nothing: 30 * 0.01 = 0.3 rounds to 0 and gives 1.
int Side(double v) { return std::max(1, static_cast<int>(RoundHalfUp(v))); }

TAttackPicture Resized(const TAttackPicture& marked, cv::Size size) {
  // Refused before OpenCV takes the memory: a chain of enlargements grows fast.
  RequireHeldSize(size.width, size.height);
  return OpenCvGuard("resize", [&] {
    if (marked.Bytes() == 0) return TAttackPicture(size.width, size.height);
    cv::Mat out;
    // One shrinking side is enough to choose area averaging, which takes in source pixels that
    // bilinear sampling would skip.
    const bool down = size.width < marked.Width() || size.height < marked.Height();
    cv::resize(MatOf(marked), out, size, 0, 0, down ? cv::INTER_AREA : cv::INTER_LINEAR);
    return PictureOfMat(out);
  });
}

}  // namespace

TAttackPicture ResizedPicture(const TAttackPicture& marked, double factor) {
  return Resized(marked, cv::Size(Side(marked.Width() * factor), Side(marked.Height() * factor)));
}

TAttackPicture ResizedToHeight(const TAttackPicture& marked, int height) {
  const double factor = static_cast<double>(height) / std::max(1, marked.Height());
  // The height goes in as asked, so rounding cannot move it: 4000 x 3000 at height 1080 has factor
  // 0.36 and width 1440.
  return Resized(marked, cv::Size(Side(marked.Width() * factor), std::max(1, height)));
}

TAttackPicture CroppedPicture(const TAttackPicture& marked, int x, int y, int width, int height) {
  // The start is clamped first, then the size against what is left: x 90 and width 20 in a picture
  // 100 wide give w = 10. A start past the far edge gives size 0, not an error.
  const int x0 = std::clamp(x, 0, marked.Width()), y0 = std::clamp(y, 0, marked.Height());
  const int w = std::clamp(width, 0, marked.Width() - x0), h = std::clamp(height, 0, marked.Height() - y0);
  TAttackPicture out(w, h);
  for (int r = 0; r < h; ++r) std::memcpy(out.Row(r), marked.Row(y0 + r) + 3 * std::size_t(x0), out.Stride());
  return out;
}

TAttackPicture RotatedPicture(const TAttackPicture& marked, double degrees, bool cropped) {
  return OpenCvGuard("rotate", [&] {
    const cv::Mat src = MatOf(marked);
    // Pixel centres lie at whole coordinates, so the middle of 5 columns is 2, not 2.5.
    const cv::Point2f centre(static_cast<float>((src.cols - 1) / 2.0), static_cast<float>((src.rows - 1) / 2.0));
    cv::Mat out;
    cv::warpAffine(src, out, cv::getRotationMatrix2D(centre, degrees, 1), src.size(), cv::INTER_LINEAR,
                   cv::BORDER_CONSTANT, cv::Scalar::all(0));
    if (!cropped) return PictureOfMat(out);
    // A rectangle of the picture's proportions, w x h scaled by k, lies in
    // the rotated picture when k (w |cos| + h |sin|) <= w and
    // k (w |sin| + h |cos|) <= h.
    const double a = std::abs(degrees * std::numbers::pi / 180);
    const double c = std::cos(a), s = std::sin(a), w = src.cols, h = src.rows;
    const double k = std::min(w / (w * c + h * s), h / (w * s + h * c));
    // The 2 pixels taken off keep clear of edges blended with black: 100 x 100 turned by 45
    // degrees has k = 0.707, so 70 after the floor, 68 here, starting at 16.
    const int cw = std::max(1, static_cast<int>(std::floor(w * k)) - 2),
              ch = std::max(1, static_cast<int>(std::floor(h * k)) - 2);
    // The cut is a view with the row step of the whole turned picture; clone packs its rows.
    return PictureOfMat(out(cv::Rect((src.cols - cw) / 2, (src.rows - ch) / 2, cw, ch)).clone());
  });
}

TAttackPicture GreyPicture(const TAttackPicture& marked) {
  return OpenCvGuard("grey", [&] {
    if (marked.Bytes() == 0) return TAttackPicture(marked.Width(), marked.Height());
    cv::Mat grey, out;
    cv::cvtColor(MatOf(marked), grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(grey, out, cv::COLOR_GRAY2BGR);
    return PictureOfMat(out);
  });
}

void ApplyReshapeAttack(const TAttackSpec& attack, const TAttackPicture& marked, TAttackPicture& attacked) {
  const double s = attack.Strength.value_or(0);
  // Answered before the switch, so the turn and WebP steps get no empty picture from here.
  if (marked.Bytes() == 0) {
    attacked = TAttackPicture(marked.Width(), marked.Height());
    return;
  }
  switch (attack.Kind) {
    case TAttackKind::Cut: {
      // The central s % of width and height, at least a pixel each way.
      const int w = Side(marked.Width() * s / 100), h = Side(marked.Height() * s / 100);
      attacked = CroppedPicture(marked, (marked.Width() - w) / 2, (marked.Height() - h) / 2, w, h);
      return;
    }
    case TAttackKind::Resize:
      attacked = ResizedPicture(marked, s);
      return;
    case TAttackKind::Height:
      // A limit relative to this picture, on top of the family's range: 200 lines allow up to 800,
      // so height 1080 is refused.
      if (s > kMostGrowth * std::max(1, marked.Height()))
        throw EPlatformError("height: more than " + std::to_string(kMostGrowth) + " times the picture's height");
      attacked = ResizedToHeight(marked, static_cast<int>(s));
      return;
    case TAttackKind::Turn:
      attacked = RotatedPicture(marked, s, true);
      return;
    case TAttackKind::Webp:
      attacked = WebpRoundTrip(marked, static_cast<int>(s));
      return;
    case TAttackKind::Grey:
      attacked = GreyPicture(marked);
      return;
    default:
      throw std::invalid_argument(attack.Name() + " keeps the picture's size");
  }
}

}  // namespace tessaly
