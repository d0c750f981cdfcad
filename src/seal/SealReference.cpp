// The reference coder: a block's orthonormal DCT in Y, Cb and Cr, the
// coefficients taken by importance (luminance before chrominance, low
// frequencies first), each quantised to a fixed number of bits, the first
// ones into layer A, the next into B, then C, as far as each layer's bits
// go. Coefficients are scaled by 1 / sqrt(w h), so that one table serves
// every block size.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "seal/SealParts.h"

namespace tessaly {

namespace {

struct TSealCoefficientChoice {
  double priority;
  int channel, u, v, bits;
  double centre, range, knee;
};

// A level of -1 to 1 back to a coefficient's offset from its centre: linear
// without a knee, else exponential past it (mu-law), so that the many small
// coefficients of smooth blocks get fine steps and the few large ones of
// edges still fit.
double Expand(double t, double range, double knee) {
  if (knee <= 0) return t * range;
  return std::copysign(knee * std::expm1(std::abs(t) * std::log1p(range / knee)), t);
}

// The DCT basis for length len, row k: alpha_k cos(pi (2x + 1) k / 2 len).
const std::vector<double>& Basis(int len) {
  thread_local std::vector<std::vector<double>> cache(2 * 32);
  std::vector<double>& b = cache[len];
  if (b.empty()) {
    b.resize(std::size_t(len) * len);
    for (int k = 0; k < len; ++k)
      for (int x = 0; x < len; ++x)
        b[k * len + x] = std::sqrt((k ? 2.0 : 1.0) / len) * std::cos(std::numbers::pi * (2 * x + 1) * k / (2.0 * len));
  }
  return b;
}

void PutBits(std::uint8_t* out, std::size_t at, int bits, std::uint32_t v) {
  for (int i = 0; i < bits; ++i, ++at)
    if (v >> i & 1) out[at / 8] |= static_cast<std::uint8_t>(1u << (at % 8));
}

std::uint32_t GetBits(const std::uint8_t* in, std::size_t at, int bits) {
  std::uint32_t v = 0;
  for (int i = 0; i < bits; ++i, ++at) v |= std::uint32_t{(in[at / 8] >> (at % 8)) & 1u} << i;
  return v;
}

}  // namespace

TSealReferenceCoder::TSealReferenceCoder(int n, const std::array<int, 3>& layerBits) : n_(n) {
  std::vector<TSealCoefficientChoice> all;
  all.push_back({0, 0, 0, 0, 8, 128, 128, 0});
  all.push_back({0.5, 1, 0, 0, 6, 0, 80, 0});
  all.push_back({0.5, 2, 0, 0, 6, 0, 80, 0});
  for (int u = 0; u < n; ++u)
    for (int v = 0; v < n; ++v) {
      const int d = u + v;
      if (d == 0) continue;
      // Luminance: more levels at low frequencies, where a block's edges
      // and shading lie; chrominance after the luminance of twice its
      // frequency.
      const double f = 8.0 * d / n;  // frequency as in a block of 8
      const int bits = f <= 1 ? 6 : f <= 2 ? 5 : f <= 3 ? 4 : 3;
      all.push_back({f + 0.01 * u, 0, u, v, bits, 0, f <= 1 ? 96.0 : f <= 2 ? 48.0 : 24.0, 0.5});
      for (int c = 1; c <= 2; ++c) {
        const int cbits = f <= 1 ? 5 : f <= 2 ? 4 : 3;
        all.push_back({1.0 * f + 0.5 + 0.01 * u + 0.001 * c, c, u, v, cbits, 0, f <= 1 ? 64.0 : 32.0, 0.5});
      }
    }
  std::stable_sort(all.begin(), all.end(), [](const TSealCoefficientChoice& a, const TSealCoefficientChoice& b) {
    return a.priority < b.priority;
  });
  // Each layer takes, in order of importance, every coefficient left that
  // still fits in its bits.
  std::vector<bool> taken(all.size(), false);
  for (int layer = 0; layer < 3; ++layer) {
    int left = layerBits[layer];
    for (std::size_t i = 0; i < all.size(); ++i) {
      const TSealCoefficientChoice& c = all[i];
      if (taken[i] || c.bits > left) continue;
      taken[i] = true;
      left -= c.bits;
      // Where each level gives way to the next, so that quantising is a
      // search, the same as rounding the compressed value.
      const int half = (1 << (c.bits - 1)) - 1;
      std::vector<double> bounds(half);
      for (int q = 0; q < half; ++q) bounds[q] = Expand((q + 0.5) / half, c.range, c.knee);
      items_.push_back({c.channel, c.u, c.v, c.bits, layer, c.centre, c.range, c.knee, std::move(bounds)});
    }
  }
}

void TSealReferenceCoder::Encode(const TBitmap& picture, int x, int y, int w, int h, std::array<std::uint8_t*, 3> out,
                                 const std::array<std::size_t, 3>& offsets) const {
  const int count = w * h;
  // Kept between blocks: a block's few hundred values are not worth an
  // allocation each.
  thread_local std::vector<double> ch, rows;
  ch.resize(3 * static_cast<std::size_t>(count));
  for (int r = 0; r < h; ++r) {
    const std::uint8_t* p = picture.ScanLine(y + r) + 3 * x;
    for (int c = 0; c < w; ++c, p += 3) {
      const double b = p[0], g = p[1], red = p[2];
      const int i = r * w + c;
      ch[i] = 0.299 * red + 0.587 * g + 0.114 * b;
      ch[count + i] = -0.168736 * red - 0.331264 * g + 0.5 * b;
      ch[2 * count + i] = 0.5 * red - 0.418688 * g - 0.081312 * b;
    }
  }
  const std::vector<double>& bw = Basis(w);
  const std::vector<double>& bh = Basis(h);
  const double scale = 1 / std::sqrt(double(count));
  // Each channel's rows through the horizontal basis first (the n lowest
  // frequencies, the only ones kept), then each coefficient is a column sum.
  rows.resize(3 * static_cast<std::size_t>(h) * n_);
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < h; ++r) {
      const double* line = ch.data() + std::size_t(c) * count + r * w;
      for (int u = 0; u < n_; ++u) {
        const double* basis = bw.data() + u * w;
        double sum = 0;
        for (int k = 0; k < w; ++k) sum += basis[k] * line[k];
        rows[(std::size_t(c) * h + r) * n_ + u] = sum;
      }
    }
  std::array<std::size_t, 3> at = offsets;
  for (const TItem& item : items_) {
    const double* column = rows.data() + std::size_t(item.channel) * h * n_ + item.u;
    double sum = 0;
    for (int r = 0; r < h; ++r) sum += bh[item.v * h + r] * column[r * n_];
    const double d = sum * scale - item.centre;
    const int half = (1 << (item.bits - 1)) - 1;
    const int magnitude =
        static_cast<int>(std::upper_bound(item.bounds.begin(), item.bounds.end(), std::abs(d)) - item.bounds.begin());
    const int q = d < 0 ? -magnitude : magnitude;
    PutBits(out[item.layer], at[item.layer], item.bits, static_cast<std::uint32_t>(q + half));
    at[item.layer] += item.bits;
  }
}

void TSealReferenceCoder::Decode(std::array<const std::uint8_t*, 3> in, const std::array<std::size_t, 3>& offsets,
                                 TBitmap& picture, int x, int y, int w, int h) const {
  const int count = w * h;
  std::vector<double> coef(3 * std::size_t(count), 0.0);
  std::array<std::size_t, 3> at = offsets;
  const double scale = std::sqrt(double(count));
  for (const TItem& item : items_) {
    if (in[item.layer] && item.u < w && item.v < h) {
      const std::uint32_t q = GetBits(in[item.layer], at[item.layer], item.bits);
      const int half = (1 << (item.bits - 1)) - 1;
      coef[std::size_t(item.channel) * count + item.v * w + item.u] =
          (item.centre + Expand(double(static_cast<int>(q) - half) / half, item.range, item.knee)) * scale;
    }
    at[item.layer] += item.bits;
  }
  const std::vector<double>& bw = Basis(w);
  const std::vector<double>& bh = Basis(h);
  std::vector<double> pix(3 * std::size_t(count), 0.0), tmp(static_cast<std::size_t>(count));
  for (int c = 0; c < 3; ++c) {
    const double* k = coef.data() + std::size_t(c) * count;
    // Rows: tmp[v][x] = sum_u k[v][u] bw[u][x]; then columns.
    std::fill(tmp.begin(), tmp.end(), 0.0);
    for (int v = 0; v < h; ++v)
      for (int u = 0; u < w; ++u)
        if (const double kv = k[v * w + u]; kv != 0)
          for (int xx = 0; xx < w; ++xx) tmp[v * w + xx] += kv * bw[u * w + xx];
    double* p = pix.data() + std::size_t(c) * count;
    for (int v = 0; v < h; ++v)
      for (int yy = 0; yy < h; ++yy)
        if (const double f = bh[v * h + yy]; f != 0)
          for (int xx = 0; xx < w; ++xx) p[yy * w + xx] += f * tmp[v * w + xx];
  }
  auto clamp8 = [](double v) { return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L)); };
  for (int r = 0; r < h; ++r) {
    std::uint8_t* p = picture.ScanLine(y + r) + 3 * x;
    for (int c = 0; c < w; ++c, p += 3) {
      const int i = r * w + c;
      const double luma = pix[i], cb = pix[count + i], cr = pix[2 * count + i];
      p[0] = clamp8(luma + 1.772 * cb);
      p[1] = clamp8(luma - 0.344136 * cb - 0.714136 * cr);
      p[2] = clamp8(luma + 1.402 * cr);
    }
  }
}

}  // namespace tessaly
