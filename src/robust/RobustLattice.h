// Finding the robust mark's tile lattice in a picture: the tile repeats, so
// the picture's autocorrelation has peaks on the lattice of its repeats,
// whatever the payload (Kutter's self-reference). The autocorrelation is
// computed through cv::dft of a central window, zero-padded so that it does
// not wrap, its power spectrum whitened (divided by its local mean) so that
// the tile's spectral lines stand out of the picture's own smooth spectrum.
#pragma once

#include <opencv2/core.hpp>
#include <vector>

namespace tessaly {

// Two vectors spanning the lattice of tile repeats, in working pixels: A near
// the x axis, B near the y axis (A rotated by +90 degrees as the y axis
// points down).
struct TRobustLatticeGuess {
  cv::Point2d A, B;
  double Score = 0;
};

// The lattices whose period lies in [least, most] pixels and whose rotation
// is within kRobustMostRotation, best first, at most count of them, each
// refined on the autocorrelation's peaks.
std::vector<TRobustLatticeGuess> RobustLattices(const cv::Mat& luminance, double least, double most, int count);

inline constexpr double kRobustMostRotation = 6;  // degrees, either way

}  // namespace tessaly
