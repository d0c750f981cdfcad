// What the robust mark's writer and reader share about pictures: the grid
// factor of a picture's size and its luminance, reduced by whole blocks.
#pragma once

#include <opencv2/core.hpp>

namespace tessaly {

class TBitmap;

// Marked pixels per tile pixel for a picture of this size: about one for
// each 1024 pixels of its smaller side, so that the tile keeps its size
// relative to the picture and survives a reduction to 1080 lines (or by half).
int RobustGrid(int width, int height);

// The mean luminance (0.299 R + 0.587 G + 0.114 B) of the q x q blocks of
// block rows [y0, y1) of a 24-bit picture; blocks past its right or bottom
// edge repeat its last column or row. ceil(width / q) columns.
cv::Mat RobustLuminance(const TBitmap& picture, int q, int y0, int y1);

// The luminance's detail at scales below sigma (less its Gaussian blur),
// divided by its local RMS (over a Gaussian of 2 sigma) and clipped at
// kRobustClip: every part of the picture then weighs alike, and the flat
// ones, where the mark stands out most, are no longer drowned by edges and
// texture.
inline constexpr double kRobustClip = 3;
cv::Mat RobustNormalised(const cv::Mat& luminance, double sigma);

}  // namespace tessaly
