/*
 * Measures how well a watermark hidden in a picture's pixels survives attacks. The constructor
 * fixes what every measurement shares: the carrier positions, the watermark's grey levels and the
 * marked picture. Run spreads the attacks over worker threads, and each attacked picture goes
 * through Measure, which changes no member and so needs no lock. Measure compares the pictures,
 * then reads the carriers back.
 */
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
  // Ranked on the source, not the marked picture, whose changed pixels could rank differently.
  // Measure reads these same positions in every attacked picture.
  carriers_ = RankHead(source);
  marked_ = TAttackPicture::FromBitmap(marked);
}

TAttackOutcome TAttackBench::Measure(const TAttackSpec& attack, const TAttackPicture& attacked) const {
  TAttackOutcome o;
  o.Attack = attack;
  o.SameSize = attacked.Width() == marked_.Width() && attacked.Height() == marked_.Height();
  // Positions are raster indexes, so at another width they would point to other pixels.
  if (!o.SameSize) return o;
  const TComparison c = Compare(marked_.Rows(), attacked.Rows());
  o.Psnr = c.Psnr;
  o.Ssim = c.Ssim;
  const auto byteAt = [&](std::size_t k) {
    // The picture stores blue, green, red, so red is passed first.
    const std::uint8_t* p = attacked.At(carriers_[k]);
    return PayloadOf(p[2], p[1], p[0]);
  };
  const bool header = carriers_.size() >= kHeaderCarriers;
  o.Header = header && byteAt(0) == height_ && byteAt(1) == width_;
  TGreySums sums;
  for (std::size_t i = 0; i < payload_.size(); ++i) sums.Add(byteAt(kHeaderCarriers + i), payload_[i]);
  o.BitErrorRate = sums.BitErrorRate();
  o.Nc = sums.Nc();
  o.Ncc = sums.Ncc();
  o.Exact = o.Header && sums.bits == 0;
  if (!header) return o;
  const int h = byteAt(0), w = byteAt(1);
  // The attack may have changed these two bytes, so the size read can differ from the true one. A
  // header reading 200 x 100 needs 20002 carriers; with fewer ranked, the loop below would run
  // past the end.
  if (w * h == 0 || CarriersFor(w, h) > carriers_.size()) return o;
  TRebuiltWatermark r{w, h, {}};
  r.Grey.resize(static_cast<std::size_t>(w * h));
  for (std::size_t i = 0; i < r.Grey.size(); ++i) r.Grey[i] = static_cast<std::uint8_t>(byteAt(kHeaderCarriers + i));
  o.Rebuilt = std::move(r);
  return o;
}

std::vector<TAttackOutcome> IAttackScheme::Run(const std::vector<TAttackSpec>& attacks,
                                               const TBenchOptions& options) const {
  // One slot per attack, written by the worker that took its index, keeps the list's order
  // whichever finishes first. Slots left empty by a cancel are skipped below.
  std::vector<std::optional<TAttackOutcome>> done(attacks.size());
  ShareWork(attacks.size(), {options.Jobs > 0 ? static_cast<unsigned>(options.Jobs) : 0u, options.Cancel},
            [&](TWorkQueue& queue) {
              // One picture per worker, so its memory serves again for the next attack.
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
