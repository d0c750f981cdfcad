// Finding the robust mark's tile lattice in a picture: the tile repeats, so
// whatever the payload the picture's spectrum has lines on the reciprocal
// lattice of its repeats, as its autocorrelation has peaks on the lattice
// itself (Kutter's self-reference). The picture's detail is normalised
// (RobustNormalised) so that edges and texture do not drown the mark, its
// power spectrum (cv::dft) whitened by its local median; every lattice of
// period and rotation in range is scored by the mean whitened power on the
// tile's band of lines, and the best are fitted to their lines' peaks.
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
// fitted to the peaks of its lines.
std::vector<TRobustLatticeGuess> RobustLattices(const cv::Mat& luminance, double least, double most, int count);

inline constexpr double kRobustMostRotation = 6;  // degrees, either way

}  // namespace tessaly
