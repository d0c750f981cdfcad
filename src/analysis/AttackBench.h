// The attack bench runs either mark through one small interface: the mark
// is made on the source once; each attacked picture is measured against the
// marked picture (PSNR, SSIM) and read against what was marked. The hidden
// bits (TAttackBench): the source ranked once, the carriers read against the
// watermark (bit error rate, NC, NCC, header). The robust mark
// (RobustAttackBench.h): the payload read back, and the raw bits' error rate.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "analysis/AttackPicture.h"
#include "analysis/Attacks.h"
#include "engine/PixelRanking.h"
#include "pictures/Bitmap.h"

namespace tessaly {

// A watermark as Decrypt rebuilds it: its size read from the header, one
// grey level a pixel, rows from the top.
struct TRebuiltWatermark {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Grey;
  TBitmap ToBitmap() const;  // 24-bit grey, as Decrypt builds it
};

// Which mark a bench measures.
enum class TMarkScheme { Hidden, Robust };

struct TAttackOutcome {
  TAttackSpec Attack;
  // Attacked against marked picture, as compare measures them; PSNR none
  // for identical pictures, SSIM none below 11 x 11, both none when the
  // attack changed the picture's size.
  std::optional<double> Psnr, Ssim;
  // Hidden bits: payload bytes (carriers 2 to 1 + w h) against the
  // watermark's grey levels: differing bits / 8 w h, NC and Pearson's NCC.
  // None for an empty watermark or a picture of another size; NC none where
  // either is all 0, NCC where either is constant.
  // Robust mark: the raw coded bits read (before decoding) against the
  // codeword of the payload marked, differing / all; none when the picture
  // is too small to read; no NC or NCC.
  std::optional<double> BitErrorRate, Nc, Ncc;
  bool Header = false;  // hidden: carriers 0 and 1 still read the watermark's height and width
  bool Exact = false;   // hidden: header, and not one payload bit lost
  // Hidden: the watermark Decrypt rebuilds; none when the header reads a
  // size of 0 or one the source cannot hold.
  std::optional<TRebuiltWatermark> Rebuilt;
  bool SameSize = true;  // the attacked picture has the marked one's size
  TMarkScheme Scheme = TMarkScheme::Hidden;
  bool Read = false;  // robust: the payload came back exactly
};

struct TBenchOptions {
  std::uint64_t Seed = 1;
  int Jobs = 0;  // threads; 0: one per core
  // Called on the worker thread as each attack is done, with its index in
  // the list and the attacked picture (valid during the call only).
  std::function<void(std::size_t, const TAttackOutcome&, const TAttackPicture&)> OnDone;
  // Set to stop: attacks not yet started are left out of the result.
  const std::atomic<bool>* Cancel = nullptr;
};

// One mark as the bench measures it, made on the source when constructed.
class IAttackScheme {
 public:
  virtual ~IAttackScheme() = default;
  virtual TMarkScheme Scheme() const = 0;
  // The marked picture every attack starts from.
  virtual const TAttackPicture& Marked() const = 0;
  // One attacked picture measured; called on several threads at once.
  virtual TAttackOutcome Measure(const TAttackSpec& attack, const TAttackPicture& attacked) const = 0;

  // The outcomes in the order of the list, each independent of the others,
  // of the list and of the number of threads (ShareWork's). An attack's
  // failure ends the run with its error once the running ones are done,
  // memory running out as "Out of memory".
  std::vector<TAttackOutcome> Run(const std::vector<TAttackSpec>& attacks, const TBenchOptions& options = {}) const;
};

// The hidden bits. An attacked picture of another size than the marked one
// has no figure: its carriers are not where they were.
class TAttackBench final : public IAttackScheme {
 public:
  // The marked picture must have the source's size, and the watermark fit the
  // source (at most 255 x 255, 2 + w h carriers): std::invalid_argument
  // otherwise. Ranks the source; any pixel formats.
  TAttackBench(const TBitmap& source, const TBitmap& marked, const TBitmap& watermark);

  TMarkScheme Scheme() const override { return TMarkScheme::Hidden; }
  const TAttackPicture& Marked() const override { return marked_; }
  TAttackOutcome Measure(const TAttackSpec& attack, const TAttackPicture& attacked) const override;

 private:
  TAttackPicture marked_;
  TRankOrder carriers_;                // raster positions of the ranking's head
  int width_ = 0, height_ = 0;         // of the watermark
  std::vector<std::uint8_t> payload_;  // its grey levels
};

}  // namespace tessaly
