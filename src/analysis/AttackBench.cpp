#include "analysis/AttackBench.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "analysis/Figures.h"
#include "engine/CryptEngine.h"  // GreyLevels, kMaxWatermarkSide
#include "engine/ListViews.h"    // PayloadOf
#include "engine/PixelRanking.h"
#include "platform/WorkPool.h"

namespace tessaly {

namespace {

// Sums over the payload bytes a (read) and b (the watermark's), exact in
// integers: at most 255 x 255 bytes.
struct TPayloadSums {
  std::int64_t n = 0, bits = 0, a = 0, b = 0, aa = 0, bb = 0, ab = 0;

  void Add(int x, int y) {
    ++n;
    bits += __builtin_popcount(static_cast<unsigned>(x ^ y));
    a += x;
    b += y;
    aa += x * x;
    bb += y * y;
    ab += x * y;
  }
  void Into(TAttackOutcome& o) const {
    if (n == 0) return;
    o.BitErrorRate = static_cast<double>(bits) / (8.0 * static_cast<double>(n));
    if (aa > 0 && bb > 0) o.Nc = static_cast<double>(ab) / std::sqrt(static_cast<double>(aa) * static_cast<double>(bb));
    const std::int64_t va = n * aa - a * a, vb = n * bb - b * b;
    if (va > 0 && vb > 0)
      o.Ncc = static_cast<double>(n * ab - a * b) / std::sqrt(static_cast<double>(va) * static_cast<double>(vb));
  }
};

}  // namespace

TBitmap TRebuiltWatermark::ToBitmap() const {
  TBitmap b;
  b.Allocate(Width, Height, TPixelFormat::pf24bit);
  for (int y = 0; y < Height; ++y) {
    std::uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < Width; ++x) {
      const std::uint8_t g = Grey[static_cast<std::size_t>(y) * Width + x];
      row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = g;
    }
  }
  return b;
}

TAttackBench::TAttackBench(const TBitmap& source, const TBitmap& marked, const TBitmap& watermark) {
  if (source.Width() != marked.Width() || source.Height() != marked.Height())
    throw std::invalid_argument("the marked picture is not of the source's size");
  width_ = watermark.Width();
  height_ = watermark.Height();
  const TCapacity capacity = CapacityOf(source.Width(), source.Height());
  if (!capacity.Fits(width_, height_)) throw std::invalid_argument("the watermark does not fit the source");
  payload_ = GreyLevels(watermark);
  carriers_ = RankingHead(source);
  marked_ = TAttackPicture::FromBitmap(marked);
}

TAttackOutcome TAttackBench::Measure(const TAttackSpec& attack, const TAttackPicture& attacked) const {
  TAttackOutcome o;
  o.Attack = attack;
  o.SameSize = attacked.Width() == marked_.Width() && attacked.Height() == marked_.Height();
  if (!o.SameSize) return o;
  const TComparison c = Compare(marked_.Rows(), attacked.Rows());
  o.Psnr = c.Psnr;
  o.Ssim = c.Ssim;
  const auto byteAt = [&](std::size_t k) {
    const std::uint8_t* p = attacked.At(carriers_[k]);
    return PayloadOf(p[2], p[1], p[0]);
  };
  const std::size_t header = std::min<std::size_t>(2, carriers_.size());
  o.Header = header == 2 && byteAt(0) == height_ && byteAt(1) == width_;
  TPayloadSums sums;
  for (std::size_t i = 0; i < payload_.size(); ++i) sums.Add(byteAt(2 + i), payload_[i]);
  sums.Into(o);
  o.Exact = o.Header && sums.bits == 0;
  if (header < 2) return o;
  const int h = byteAt(0), w = byteAt(1);
  if (w * h == 0 || 2 + static_cast<std::size_t>(w * h) > carriers_.size()) return o;
  TRebuiltWatermark r{w, h, {}};
  r.Grey.resize(static_cast<std::size_t>(w * h));
  for (std::size_t i = 0; i < r.Grey.size(); ++i) r.Grey[i] = static_cast<std::uint8_t>(byteAt(2 + i));
  o.Rebuilt = std::move(r);
  return o;
}

std::vector<TAttackOutcome> IAttackScheme::Run(const std::vector<TAttackSpec>& attacks,
                                               const TBenchOptions& options) const {
  std::vector<std::optional<TAttackOutcome>> done(attacks.size());
  ShareWork(attacks.size(), {options.Jobs > 0 ? static_cast<unsigned>(options.Jobs) : 0u, options.Cancel},
            [&](TWorkQueue& queue) {
              TAttackPicture attacked;
              for (std::size_t i = 0; queue.Take(i);) {
                ApplyAttack(attacks[i], Marked(), options.Seed, attacked);
                done[i] = Measure(attacks[i], attacked);
                if (options.OnDone) options.OnDone(i, *done[i], attacked);
              }
            });
  std::vector<TAttackOutcome> out;
  for (auto& d : done)
    if (d) out.push_back(std::move(*d));
  return out;
}

}  // namespace tessaly
