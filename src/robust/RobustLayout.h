// The keyed layout of the robust mark's tile. The tile is 128 x 128 pixels,
// defined by its spectrum: on the band of frequencies from kRobustBandLow to
// kRobustBandHigh cycles per tile, each point of one half-plane (the other
// is its conjugate) has a real and an imaginary part of magnitude 1. Those
// parts are the tile's degrees of freedom: a keyed quarter of them, with
// keyed signs, is the synchronisation pattern; the rest carry the coded
// bits, each bit on a keyed set of them with keyed signs. Low and middle
// frequencies are what JPEG, WebP, resizing and blurring keep.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaly {

class TRobustKey;

inline constexpr int kRobustTile = 128;
inline constexpr double kRobustBandLow = 3;    // cycles per tile
inline constexpr double kRobustBandHigh = 20;  // cycles per tile

// One real degree of freedom of the tile's spectrum.
struct TRobustDof {
  int Kx = 0, Ky = 0;  // the frequency, cycles per tile (Ky > 0, or Ky = 0 and Kx > 0)
  bool Imaginary = false;
  float Sign = 1;  // the keyed sign, +1 or -1
  int Bit = -1;    // the coded bit it carries, -1 for the synchronisation pattern
};

class TRobustLayout {
 public:
  explicit TRobustLayout(const TRobustKey& key);
  const std::vector<TRobustDof>& Dofs() const { return dofs_; }
  // The tile carrying the coded bits, rows from the top, unit RMS.
  std::vector<float> Tile(const std::vector<std::uint8_t>& coded) const;

 private:
  std::vector<TRobustDof> dofs_;
};

}  // namespace tessaly
