// The picture the robust mark's tests mark: made in code, like a photo.
#pragma once

#include <cstring>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include "analysis/AttackPicture.h"

namespace tessaly::test {

// A 512 x 512 picture with what photos have: smooth light, soft-edged shapes
// of many sizes, flat parts and sensor noise.
inline const TAttackPicture& Textured() {
  static const TAttackPicture picture = [] {
    constexpr int n = 512;
    cv::Mat m(n, n, CV_8UC3);
    for (int y = 0; y < n; ++y) m.row(y).setTo(cv::Scalar(200 - y / 4, 150 + y / 8, 90 + y / 5));
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 400; ++i) {
      const double r = 3 / std::sqrt(0.02 + u(rng));
      cv::circle(m, cv::Point(static_cast<int>(u(rng) * n), static_cast<int>(u(rng) * n)), static_cast<int>(r),
                 cv::Scalar(255 * u(rng), 255 * u(rng), 255 * u(rng)), cv::FILLED, cv::LINE_AA);
    }
    cv::GaussianBlur(m, m, cv::Size(0, 0), 0.8);
    cv::Mat noise(n, n, CV_16SC3), wide;
    cv::RNG(7).fill(noise, cv::RNG::NORMAL, 0, 2);
    m.convertTo(wide, CV_16SC3);
    wide += noise;
    wide.convertTo(m, CV_8UC3);
    TAttackPicture p(n, n);
    std::memcpy(p.Data(), m.data, p.Bytes());
    return p;
  }();
  return picture;
}

}  // namespace tessaly::test
