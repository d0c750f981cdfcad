// The attacks' pictures as OpenCV sees them: BGR CV_8UC3 matrices over the
// rows from the top.
#pragma once

#include <cstring>
#include <opencv2/core.hpp>

#include "analysis/AttackPicture.h"

namespace tessaly {

// The picture's own memory, not copied: valid while the picture keeps its size.
inline cv::Mat MatOf(const TAttackPicture& p) {
  return cv::Mat(p.Height(), p.Width(), CV_8UC3, const_cast<std::uint8_t*>(p.Data()), p.Stride());
}

// A copy of a BGR CV_8UC3 matrix; "Out of memory" past the pixel limit.
inline TAttackPicture PictureOfMat(const cv::Mat& m) {
  TAttackPicture p(m.cols, m.rows);
  for (int y = 0; y < m.rows; ++y) std::memcpy(p.Row(y), m.ptr(y), p.Stride());
  return p;
}

}  // namespace tessaly
