/*
 * Turns a key into the plan of one tile, and that plan with the coded bits into pixels. The
 * constructor lists the band's real and imaginary parts, shuffles them with keyed draws, then
 * gives each a sign and a role; Tile writes them into an empty spectrum and inverts it. The
 * listing order and the order of draws are part of the mark's format: changing either moves the
 * bits for every key.
 */
#include "robust/RobustLayout.h"

#include <cmath>
#include <opencv2/core.hpp>
#include <stdexcept>

#include "robust/RobustCode.h"
#include "robust/RobustKey.h"

namespace tessaly {

TRobustLayout::TRobustLayout(const TRobustKey& key) {
  const int reach = static_cast<int>(kRobustBandHigh);
  for (int ky = 0; ky <= reach; ++ky)
    for (int kx = -reach; kx <= reach; ++kx) {
      const double r = std::hypot(kx, ky);
      if ((ky > 0 || kx > 0) && r >= kRobustBandLow && r <= kRobustBandHigh) {
        dofs_.push_back({kx, ky, false});
        dofs_.push_back({kx, ky, true});
      }
    }
  // Fisher-Yates with keyed draws: which degrees of freedom synchronise and
  // which bit each of the others carries.
  TRobustDraws draws(key, "tile layout", 2 * dofs_.size());
  for (std::size_t i = dofs_.size() - 1; i > 0; --i)
    std::swap(dofs_[i], dofs_[draws.Below(static_cast<std::uint32_t>(i + 1))]);
  const std::size_t sync = dofs_.size() / 4;
  for (std::size_t i = 0; i < dofs_.size(); ++i) {
    dofs_[i].Sign = (draws.Next() & 1) ? 1.0f : -1.0f;
    // The band holds 1232 parts, so 308 synchronise and 924 carry bits: over 324 coded bits, three
    // parts each for bits 0 to 275 and two for the others.
    dofs_[i].Bit = i < sync ? -1 : static_cast<int>((i - sync) % kRobustCodedBits);
  }
}

std::vector<float> TRobustLayout::Tile(const std::vector<std::uint8_t>& coded) const {
  if (coded.size() != static_cast<std::size_t>(kRobustCodedBits)) throw std::invalid_argument("coded bits");
  constexpr int n = kRobustTile;
  cv::Mat spectrum(n, n, CV_32FC2, cv::Scalar::all(0));
  for (const TRobustDof& d : dofs_) {
    const float v = d.Bit < 0 ? d.Sign : (coded[static_cast<std::size_t>(d.Bit)] ? d.Sign : -d.Sign);
    auto& at = spectrum.at<cv::Vec2f>((d.Ky + n) % n, (d.Kx + n) % n);
    // The conjugate at the opposite frequency makes the inverse transform real, so plane 0 is the
    // whole tile. Kx = -5, Ky = 2 fills column 123, row 2 and column 5, row 126.
    auto& mirror = spectrum.at<cv::Vec2f>((n - d.Ky) % n, (n - d.Kx) % n);
    at[d.Imaginary ? 1 : 0] = v;
    mirror[d.Imaginary ? 1 : 0] = d.Imaginary ? -v : v;
  }
  cv::Mat complexTile;
  cv::dft(spectrum, complexTile, cv::DFT_INVERSE);
  cv::Mat planes[2];
  cv::split(complexTile, planes);
  // Each degree of freedom of value +-1 (and its mirror) adds 2 to the
  // unscaled inverse transform's mean square.
  const double rms = std::sqrt(2.0 * static_cast<double>(dofs_.size()));
  std::vector<float> tile(static_cast<std::size_t>(n) * n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x)
      tile[static_cast<std::size_t>(y) * n + x] = static_cast<float>(planes[0].at<float>(y, x) / rms);
  return tile;
}

}  // namespace tessaly
