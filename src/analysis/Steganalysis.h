// Four standard estimates of how much of a picture's lowest bits was replaced,
// each per channel (R, G and B, values as stored, rows from the top) over the
// whole picture.
#pragma once

#include <cstdint>
#include <optional>

#include "analysis/Histogram.h"
#include "pictures/Bitmap.h"

namespace tessaly {

// Null where an estimate does not exist for the picture (see each below).
struct TStegoEstimates {
  // Chi-square attack (Westfeld and Pfitzmann 1999): the probability that the
  // value pairs 2k, 2k + 1 are evened out; near 1 after full replacement.
  std::optional<double> Chi2P;
  // RS analysis (Fridrich, Goljan and Du 2001), sample pair analysis
  // (Dumitrescu, Wu and Wang 2003) and weighted stego (Fridrich and Goljan
  // 2004, Ker and Böhme's predictor, weights and bias correction): the share
  // of values whose lowest bit was replaced, about 0 untouched and 1 after
  // full replacement, as computed (a little outside 0 to 1 is possible).
  std::optional<double> Rs, Spa, Ws;
};

struct TChannelEstimates {
  TStegoEstimates r, g, b;
};

// All four estimates of every channel in one pass per channel over the rows;
// any pixel format is read through its 24-bit colours.
TChannelEstimates EstimateChannels(const TBitmap& picture);

// The building blocks, one definition each.

// The regularised upper incomplete gamma function Q(a, x) = Γ(a, x) / Γ(a)
// for a > 0 and x >= 0 (1 at x = 0); NaN outside that domain.
double UpperGammaQ(double a, double x);

// Q(d / 2, χ² / 2) of the pairs of values 2k, 2k + 1 that occur at all, with
// d = their number - 1 and χ² = Σ (h[2k] - e)² / e, e = (h[2k] + h[2k + 1]) / 2.
// Null when d < 1.
std::optional<double> ChiSquareP(const TValueCounts& counts);

// The real root of a z² + b z + c = 0 of the smaller magnitude, the positive
// one when both have the same; of b z + c = 0 when a is 0. Null when there is
// no real root or every coefficient is 0.
std::optional<double> SmallerRoot(std::int64_t a, std::int64_t b, std::int64_t c);

// Groups of 4 whose roughness a flip raised (R) or lowered (S): under the mask
// M and -M, on the channel and on the channel with every lowest bit flipped.
struct TRsCounts {
  std::int64_t Groups = 0;
  std::int64_t RM = 0, SM = 0, RNegM = 0, SNegM = 0;
  std::int64_t FlippedRM = 0, FlippedSM = 0, FlippedRNegM = 0, FlippedSNegM = 0;
};
std::optional<double> RsEstimate(const TRsCounts& counts);

// Adjacent pairs (u, v), v right of or below u: P all of them, X with (v even
// and u < v) or (v odd and u > v), Z with u = v, W with u div 2 = v div 2 and
// u != v; the rest (u != v otherwise) are Y = P - X - Z.
struct TSamplePairCounts {
  std::int64_t P = 0, X = 0, Z = 0, W = 0;
};
std::optional<double> SpaEstimate(const TSamplePairCounts& counts);

// Over the pixels off the border, with u = 1 / (320 + 8 Σn² - (Σn)²) of the
// 8 neighbours n (the weight 1 / (5 + σ²) over 64), d = (s XOR 1) - s and the
// predictions 4ŝ = 2(N + S + E + W) - (NE + NW + SE + SW), 4d̂ likewise from d:
// U = Σ u, A = Σ u d (4s - 4ŝ), B = Σ u d 4d̂.
struct TWeightedStegoSums {
  std::int64_t Pixels = 0;
  double U = 0, A = 0, B = 0;
};
std::optional<double> WsEstimate(const TWeightedStegoSums& sums);

}  // namespace tessaly
