// The four estimators written out straight from their definitions, in
// doubles and without any of the implementation's shortcuts (integer
// coefficients, one pass, folded weights), to check it against.
#pragma once

#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

#include "StegoTestPictures.h"
#include "analysis/Steganalysis.h"

namespace tessaly::reference {

using Grid = std::vector<std::vector<int>>;  // [y][x]

inline Grid ChannelGrid(const TBitmap& picture, int c) {
  Grid g(picture.Height(), std::vector<int>(picture.Width()));
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) g[y][x] = ValueAt(picture, x, y, c);
  return g;
}

// Compares the counts of 2i and 2i + 1 with their mean e. Counts 3 and 1 give e = 2 and add (3 -
// 2)² / 2 = 0.5. Only pairs that occur enter k, which also keeps e = 0 out of the division.
inline std::optional<double> ChiSquare(const Grid& g) {
  std::vector<double> h(256, 0);
  for (const auto& row : g)
    for (int v : row) h[v] += 1;
  double chi2 = 0;
  int k = 0;
  for (int i = 0; i < 128; ++i) {
    const double e = (h[2 * i] + h[2 * i + 1]) / 2;
    if (e > 0) chi2 += (h[2 * i] - e) * (h[2 * i] - e) / e, ++k;
  }
  // There are k - 1 degrees of freedom, so an empty grid (k = 0) and a single occurring pair (k =
  // 1) both end here.
  if (k - 1 < 1) return std::nullopt;
  return UpperGammaQ((k - 1) / 2.0, chi2 / 2);
}

// Real root of a z² + b z + c of the smaller magnitude, the positive one on a tie.
inline std::optional<double> Root(double a, double b, double c) {
  if (a == 0) {
    if (b == 0) return std::nullopt;
    return -c / b;
  }
  const double disc = b * b - 4 * a * c;
  if (disc < 0) return std::nullopt;
  const double r1 = (-b + std::sqrt(disc)) / (2 * a), r2 = (-b - std::sqrt(disc)) / (2 * a);
  // Rounding can split a tie such as ±2 by a hair, so nearly equal magnitudes count as equal and
  // the larger signed root wins.
  if (std::abs(std::abs(r1) - std::abs(r2)) < 1e-15) return std::max(r1, r2);
  return std::abs(r1) < std::abs(r2) ? r1 : r2;
}

inline int F(const int* x) { return std::abs(x[1] - x[0]) + std::abs(x[2] - x[1]) + std::abs(x[3] - x[2]); }

// R and S shares of mask sign +1 (F1) or -1 (F-1) on g.
inline void RsShares(const Grid& g, int sign, double& r, double& s) {
  // Groups do not overlap and the rest of a row is dropped: 13 values make three groups. A group
  // whose F stays the same raises n alone, so r + s can be below 1.
  int n = 0, rc = 0, sc = 0;
  for (const auto& row : g)
    for (std::size_t x = 0; x + 4 <= row.size(); x += 4) {
      int group[4] = {row[x], row[x + 1], row[x + 2], row[x + 3]};
      int flipped[4] = {group[0], group[1], group[2], group[3]};
      // Only the middle two values flip. Sign +1 swaps 2k with 2k + 1, so 4 becomes 5; sign -1
      // swaps 2k - 1 with 2k, so 4 becomes 3. The latter takes 0 to -1 and 255 to 256, which is
      // why the values are ints.
      for (int i : {1, 2}) flipped[i] = sign > 0 ? (group[i] ^ 1) : ((group[i] + 1) ^ 1) - 1;
      ++n;
      rc += F(flipped) > F(group);
      sc += F(flipped) < F(group);
    }
  r = n ? double(rc) / n : 0;
  s = n ? double(sc) / n : 0;
}

inline std::optional<double> Rs(const Grid& g) {
  if (g.empty() || g[0].size() < 4) return std::nullopt;
  // The same shares are measured again with every lowest bit inverted, which gives the second
  // point the quadratic needs.
  Grid flipped = g;
  for (auto& row : flipped)
    for (int& v : row) v ^= 1;
  double rm, sm, rn, sn, frm, fsm, frn, fsn;
  RsShares(g, 1, rm, sm);
  RsShares(g, -1, rn, sn);
  RsShares(flipped, 1, frm, fsm);
  RsShares(flipped, -1, frn, fsn);
  const double d0 = rm - sm, d1 = frm - fsm, e0 = rn - sn, e1 = frn - fsn;
  const std::optional<double> z = Root(2 * (d1 + d0), e0 - e1 - d1 - 3 * d0, d0 - e0);
  // The share is z / (z - 1/2), so z = 1/2 would divide by zero.
  if (!z || *z == 0.5) return std::nullopt;
  return *z / (*z - 0.5);
}

inline std::optional<double> Spa(const Grid& g) {
  double p = 0, x = 0, y = 0, z = 0, w = 0;
  // Sorts one pair by the parity of v: (3, 4) counts in x, (4, 3) in y and (6, 6) in z. Unequal
  // values sharing all but the lowest bit also count in w, so (2, 3) is in both y and w.
  const auto pair = [&](int u, int v) {
    ++p;
    x += (v % 2 == 0 && u < v) || (v % 2 == 1 && u > v);
    y += (v % 2 == 0 && u > v) || (v % 2 == 1 && u < v);
    z += u == v;
    w += u / 2 == v / 2 && u != v;
  };
  for (std::size_t r = 0; r < g.size(); ++r)
    for (std::size_t c = 0; c < g[r].size(); ++c) {
      // Looking only right and down visits each neighbouring pair once.
      if (c + 1 < g[r].size()) pair(g[r][c], g[r][c + 1]);
      if (r + 1 < g.size()) pair(g[r][c], g[r + 1][c]);
    }
  if (p == 0) return std::nullopt;
  return Root((w + z) / 2, 2 * x - p, y - x);
}

inline std::optional<double> Ws(const Grid& g) {
  if (g.size() < 3 || g[0].size() < 3) return std::nullopt;
  // The weights are 1/2 for each side and -1/4 for each corner, 1 in total, so a flat area
  // predicts itself. Being linear, it also turns the neighbours' bit-flip changes dn into the
  // change of the prediction.
  const auto predict = [](const double n[8]) {  // N S E W, then the corners
    return (2 * (n[0] + n[1] + n[2] + n[3]) - (n[4] + n[5] + n[6] + n[7])) / 4;
  };
  std::vector<double> w, a, b;
  for (std::size_t r = 1; r + 1 < g.size(); ++r)
    for (std::size_t c = 1; c + 1 < g[r].size(); ++c) {
      const int s = g[r][c];
      const int nb[8] = {g[r - 1][c],     g[r + 1][c],     g[r][c + 1],     g[r][c - 1],
                         g[r - 1][c + 1], g[r - 1][c - 1], g[r + 1][c + 1], g[r + 1][c - 1]};
      double n[8], dn[8], mean = 0, var = 0;
      for (int i = 0; i < 8; ++i) n[i] = nb[i], dn[i] = (nb[i] ^ 1) - nb[i], mean += n[i] / 8;
      for (int i = 0; i < 8; ++i) var += (n[i] - mean) * (n[i] - mean) / 8;
      const double sBar = s ^ 1, d = sBar - s;
      // Smooth surroundings weigh more: variance 0 gives 1/5, variance 95 gives 1/100. The 5 keeps
      // the division defined on flat areas.
      w.push_back(1 / (5 + var));
      a.push_back((s - sBar) * (s - predict(n)));
      b.push_back(d * predict(dn));
    }
  double total = 0, p = 0, beta = 0;
  for (double v : w) total += v;
  // Dividing by total makes the weights sum to 1. The factor 2 is there because a random
  // replacement bit differs from the old one only half the time; beta then corrects for the
  // neighbours' own replaced bits.
  for (std::size_t i = 0; i < w.size(); ++i) p += 2 * w[i] / total * a[i], beta += w[i] / total * b[i];
  return p * (1 - beta);
}

}  // namespace tessaly::reference
