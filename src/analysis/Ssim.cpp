#include "analysis/Ssim.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessaly {

namespace {

// The hot loops are also built for AVX2, taken where the processor has it.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define TESSALY_ALSO_AVX2 __attribute__((target_clones("avx2", "default")))
#else
#define TESSALY_ALSO_AVX2
#endif

// The moments are kept about this grey level: a variance taken as
// E a^2 - (E a)^2 then loses less to rounding.
constexpr double kCentre = 128;
constexpr double kC1 = (0.01 * 255) * (0.01 * 255);
constexpr double kC2 = (0.03 * 255) * (0.03 * 255);

// dst[x] = sum over k of w[k] * row[k][x] for x < n, the window's symmetry
// halving the multiplications.
TESSALY_ALSO_AVX2 void Convolve(double* __restrict dst, const double* w, std::size_t n, const double* const* row) {
  const double *r0 = row[0], *r1 = row[1], *r2 = row[2], *r3 = row[3], *r4 = row[4], *r5 = row[5];
  const double *r6 = row[6], *r7 = row[7], *r8 = row[8], *r9 = row[9], *r10 = row[10];
  for (std::size_t x = 0; x < n; ++x)
    dst[x] = w[0] * (r0[x] + r10[x]) + w[1] * (r1[x] + r9[x]) + w[2] * (r2[x] + r8[x]) + w[3] * (r3[x] + r7[x]) +
             w[4] * (r4[x] + r6[x]) + w[5] * r5[x];
}

// The SSIM of each position from its five moments (about kCentre), into m.
TESSALY_ALSO_AVX2 void SsimMap(double* __restrict m, std::size_t n) {
  const double* __restrict mb = m + n;
  const double* __restrict aa = m + 2 * n;
  const double* __restrict bb = m + 3 * n;
  const double* __restrict ab = m + 4 * n;
  for (std::size_t x = 0; x < n; ++x) {
    const double ca = m[x], cb = mb[x];
    const double va = aa[x] - ca * ca, vb = bb[x] - cb * cb, cov = ab[x] - ca * cb;
    const double ua = ca + kCentre, ub = cb + kCentre;
    m[x] = ((2 * ua * ub + kC1) * (2 * cov + kC2)) / ((ua * ua + ub * ub + kC1) * (va + vb + kC2));
  }
}

}  // namespace

TSsimAccumulator::TSsimAccumulator(int width, int height)
    : applies_(width >= kWindow && height >= kWindow), width_(width), height_(height) {
  if (!applies_) return;
  out_ = width - kWindow + 1;
  constexpr double kSigma = 1.5;
  double g[kWindow], total = 0;
  for (int i = 0; i < kWindow; ++i) {
    const double d = i - kWindow / 2;
    g[i] = std::exp(-d * d / (2 * kSigma * kSigma));
    total += g[i];
  }
  // The 2-D window is the product of two of these, so it sums to 1 too.
  for (int i = 0; i < kWindow; ++i) weight_[i] = g[i] / total;
  differing_.assign(static_cast<std::size_t>(height) + 1, 0);
  grey_.resize(static_cast<std::size_t>(kWindow) * 2 * width_);
  input_.resize(static_cast<std::size_t>(kMoments) * width_);
  ring_.resize(static_cast<std::size_t>(kWindow) * kMoments * out_);
  moment_.resize(static_cast<std::size_t>(kMoments) * out_);
}

void TSsimAccumulator::AddRow(const std::uint8_t* a, const std::uint8_t* b, bool differs) {
  if (!applies_ || rowsIn_ >= height_) return;
  std::memcpy(Grey(rowsIn_, 0), a, static_cast<std::size_t>(width_));
  std::memcpy(Grey(rowsIn_, 1), b, static_cast<std::size_t>(width_));
  differing_[rowsIn_ + 1] = differing_[rowsIn_] + (differs ? 1 : 0);
  ++rowsIn_;
  if (rowsIn_ >= kWindow) Work(rowsIn_ - kWindow);
}

double TSsimAccumulator::Mean() {
  while (rowsDone_ < rowsIn_) Work(rowsDone_);
  return positions_ ? sum_ / static_cast<double>(positions_) : 0.0;
}

bool TSsimAccumulator::AnyDifference(int firstRow, int lastRow) const {
  firstRow = std::max(firstRow, 0);
  lastRow = std::min(lastRow, rowsIn_ - 1);
  return lastRow >= firstRow && differing_[lastRow + 1] > differing_[firstRow];
}

void TSsimAccumulator::Work(int row) {
  rowsDone_ = row + 1;
  constexpr int kReach = kWindow - 1;
  if (AnyDifference(row - kReach, row + kReach)) FilterRow(row);
  if (row < kReach) return;
  // Every row of a window holding a difference was filtered: each lies
  // within kReach rows of that difference.
  if (AnyDifference(row - kReach, row)) {
    AddWindowRow(row);
  } else {
    sum_ += out_;
    positions_ += static_cast<std::uint64_t>(out_);
  }
}

void TSsimAccumulator::FilterRow(int row) {
  double* __restrict in = input_.data();
  const std::uint8_t* a = Grey(row, 0);
  const std::uint8_t* b = Grey(row, 1);
  const std::size_t w = static_cast<std::size_t>(width_);
  for (std::size_t x = 0; x < w; ++x) {
    const double fa = a[x] - kCentre, fb = b[x] - kCentre;
    in[x] = fa;
    in[w + x] = fb;
    in[2 * w + x] = fa * fa;
    in[3 * w + x] = fb * fb;
    in[4 * w + x] = fa * fb;
  }
  for (int m = 0; m < kMoments; ++m) {
    const double* rows[kWindow];
    for (int k = 0; k < kWindow; ++k) rows[k] = in + m * w + k;
    Convolve(Moment(row, m), weight_, static_cast<std::size_t>(out_), rows);
  }
}

void TSsimAccumulator::AddWindowRow(int lastRow) {
  const std::size_t n = static_cast<std::size_t>(out_);
  for (int m = 0; m < kMoments; ++m) {
    const double* rows[kWindow];
    for (int k = 0; k < kWindow; ++k) rows[k] = Moment(lastRow - (kWindow - 1) + k, m);
    Convolve(moment_.data() + m * n, weight_, n, rows);
  }
  SsimMap(moment_.data(), n);
  double rowSum = 0;
  for (std::size_t x = 0; x < n; ++x) rowSum += moment_[x];
  sum_ += rowSum;
  positions_ += n;
}

}  // namespace tessaly
