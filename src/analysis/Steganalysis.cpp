// One pass over the rows of a channel gathers what all four estimators count;
// the closing arithmetic is in StegoFormulas.cpp.
#include "analysis/Steganalysis.h"

#include <cstdlib>
#include <utility>
#include <vector>

#include "analysis/BgrRows.h"

namespace tessaly {

namespace {

int Roughness(int x1, int x2, int x3, int x4) { return std::abs(x2 - x1) + std::abs(x3 - x2) + std::abs(x4 - x3); }

// F1 and F-1 of the RS flips: 2k <-> 2k + 1 and 2k <-> 2k - 1.
int FlipUp(int v) { return v ^ 1; }
// Even values drop by one and odd ones rise by one, so 0 gives -1 and 255 gives 256. The result
// must stay an int: in a byte it would wrap and distort the roughness.
int FlipDown(int v) { return v - 1 + 2 * (v & 1); }

// d = (s XOR 1) - s.
int LowBitStep(int v) { return 1 - 2 * (v & 1); }

// Scans one channel of one picture. The counters start at zero and are never reset, so an object
// serves a single Run; the picture is held by reference and must outlive it.
class TChannelScan {
 public:
  TChannelScan(const TBitmap& picture, int offset) : picture_(picture), rows_(picture), offset_(offset) {}
  TStegoEstimates Run();

 private:
  void Extract(int y, std::vector<std::uint8_t>& row);
  void CountRow(const std::uint8_t* row);
  void CountGroup(int x1, int x2, int x3, int x4);
  void CountPairs(const std::uint8_t* first, const std::uint8_t* second, int n);
  void WeighRow(const std::uint8_t* up, const std::uint8_t* row, const std::uint8_t* down);

  const TBitmap& picture_;
  TBgrRowReader rows_;
  int offset_;  // of the channel within a pixel's bytes
  TValueCounts histogram_{};
  TRsCounts rs_;
  TSamplePairCounts pairs_;
  TWeightedStegoSums ws_;
};

void TChannelScan::Extract(int y, std::vector<std::uint8_t>& row) {
  const std::uint8_t* p = rows_.Row(y) + offset_;
  for (std::size_t x = 0; x < row.size(); ++x) row[x] = p[3 * x];
}

// The mask flips the two middle values only. For 10, 11, 10, 11 the roughness is 3; flipping up
// gives 10, 10, 11, 11 with 1, counted in SM, and flipping down gives 10, 12, 9, 11 with 7,
// counted in RNegM. A tie counts in neither.
void TChannelScan::CountGroup(int x1, int x2, int x3, int x4) {
  const int f = Roughness(x1, x2, x3, x4);
  const int fm = Roughness(x1, FlipUp(x2), FlipUp(x3), x4);
  const int fn = Roughness(x1, FlipDown(x2), FlipDown(x3), x4);
  rs_.RM += fm > f;
  rs_.SM += fm < f;
  rs_.RNegM += fn > f;
  rs_.SNegM += fn < f;
  // The same with every lowest bit flipped; F1 undoes that flip.
  const int y1 = x1 ^ 1, y4 = x4 ^ 1;
  const int g = Roughness(y1, x2 ^ 1, x3 ^ 1, y4);
  const int gm = Roughness(y1, x2, x3, y4);
  const int gn = Roughness(y1, FlipDown(x2 ^ 1), FlipDown(x3 ^ 1), y4);
  rs_.FlippedRM += gm > g;
  rs_.FlippedSM += gm < g;
  rs_.FlippedRNegM += gn > g;
  rs_.FlippedSNegM += gn < g;
}

void TChannelScan::CountRow(const std::uint8_t* row) {
  const int width = picture_.Width();
  for (int x = 0; x < width; ++x) ++histogram_[row[x]];
  // Groups do not overlap, and up to three values at the row's end belong to none: a width of 10
  // gives 2 groups.
  for (int x = 0; x + 4 <= width; x += 4) CountGroup(row[x], row[x + 1], row[x + 2], row[x + 3]);
  rs_.Groups += width / 4;
}

// The pairs (first[i], second[i]) for i < n.
void TChannelScan::CountPairs(const std::uint8_t* first, const std::uint8_t* second, int n) {
  std::int64_t x = 0, z = 0, w = 0;
  for (int i = 0; i < n; ++i) {
    const int u = first[i], v = second[i];
    x += (v & 1) ? u > v : u < v;
    z += u == v;
    w += (u >> 1) == (v >> 1);
  }
  pairs_.P += n;
  pairs_.X += x;
  pairs_.Z += z;
  // w also counted the equal pairs, which W leaves out. The pair (4, 5) adds to W, (4, 4) only to
  // Z, and (3, 6) to X.
  pairs_.W += w - z;
}

void TChannelScan::WeighRow(const std::uint8_t* up, const std::uint8_t* row, const std::uint8_t* down) {
  double u = 0, a = 0, b = 0;
  const int width = picture_.Width();
  for (int x = 1; x + 1 < width; ++x) {
    const int n = up[x], s = down[x], e = row[x + 1], w = row[x - 1];
    const int ne = up[x + 1], nw = up[x - 1], se = down[x + 1], sw = down[x - 1];
    const int edges = n + s + e + w, corners = ne + nw + se + sw;
    const int sum = edges + corners;
    const int squares = n * n + s * s + e * e + w * w + ne * ne + nw * nw + se * se + sw * sw;
    const int dEdges = LowBitStep(n) + LowBitStep(s) + LowBitStep(e) + LowBitStep(w);
    const int dCorners = LowBitStep(ne) + LowBitStep(nw) + LowBitStep(se) + LowBitStep(sw);
    const int v = row[x], d = LowBitStep(v);
    // By the Cauchy-Schwarz inequality 8 * squares is at least sum * sum, so the divisor never
    // falls below 320, its value for equal neighbours. Its terms stay near 4.2 million at most,
    // within an int.
    const double weight = 1.0 / (320 + 8 * squares - sum * sum);
    u += weight;
    // With all neighbours 100 and v = 101 the prediction is 2 * 400 - 400 = 400, d is -1, and the
    // term is -4 times the weight.
    a += weight * (d * (4 * v - (2 * edges - corners)));
    b += weight * (d * (2 * dEdges - dCorners));
  }
  ws_.U += u;
  ws_.A += a;
  ws_.B += b;
  if (width > 2) ws_.Pixels += width - 2;
}

// Keeps three rows at a time: up, row and down are y - 1, y and y + 1. Horizontal pairs come from
// each row, vertical ones from each row but the last, so a 4 x 3 picture gives 9 + 8 = 17 pairs.
TStegoEstimates TChannelScan::Run() {
  const int width = picture_.Width(), height = picture_.Height();
  std::vector<std::uint8_t> up(width), row(width), down(width);
  if (height > 0) Extract(0, row);
  for (int y = 0; y < height; ++y) {
    CountRow(row.data());
    // A width of 0 must give 0 pairs, as -1 would lower P.
    CountPairs(row.data(), row.data() + 1, width > 0 ? width - 1 : 0);
    if (y + 1 == height) break;
    Extract(y + 1, down);
    CountPairs(row.data(), down.data(), width);
    if (y > 0) WeighRow(up.data(), row.data(), down.data());
    // The two swaps move the window down without copying; the oldest buffer becomes down and is
    // overwritten by the next Extract.
    std::swap(up, row);
    std::swap(row, down);
  }
  // The order must match the fields of TStegoEstimates, which share one type, so a mix-up would
  // still compile.
  return {ChiSquareP(histogram_), RsEstimate(rs_), SpaEstimate(pairs_), WsEstimate(ws_)};
}

}  // namespace

TChannelEstimates EstimateChannels(const TBitmap& picture) {
  // Pixels are stored blue, green, red, so offset 2 is red.
  return {TChannelScan(picture, 2).Run(), TChannelScan(picture, 1).Run(), TChannelScan(picture, 0).Run()};
}

}  // namespace tessaly
