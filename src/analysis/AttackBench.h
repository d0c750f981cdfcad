// The attack bench: the source is ranked once; each attack's picture is
// measured against the marked picture (PSNR, SSIM) and its carriers read
// against the watermark (bit error rate, NC, NCC, header).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "analysis/AttackPicture.h"
#include "analysis/Attacks.h"
#include "pictures/Bitmap.h"

namespace tessaly {

// A watermark as Decrypt rebuilds it: its size read from the header, one
// grey level a pixel, rows from the top.
struct TRebuiltWatermark {
  int Width = 0, Height = 0;
  std::vector<std::uint8_t> Grey;
  TBitmap ToBitmap() const;  // 24-bit grey, as Decrypt builds it
};

struct TAttackOutcome {
  TAttackSpec Attack;
  // Attacked against marked picture, as compare measures them; PSNR none
  // for identical pictures, SSIM none below 11 x 11.
  std::optional<double> Psnr, Ssim;
  // Payload bytes (carriers 2 to 1 + w h) against the watermark's grey
  // levels: differing bits / 8 w h, NC and Pearson's NCC. None for an empty
  // watermark; NC none where either is all 0, NCC where either is constant.
  std::optional<double> BitErrorRate, Nc, Ncc;
  bool Header = false;  // carriers 0 and 1 still read the watermark's height and width
  bool Exact = false;   // header, and not one payload bit lost
  // None when the header reads a size of 0 or one the source cannot hold.
  std::optional<TRebuiltWatermark> Rebuilt;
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

class TAttackBench {
 public:
  // The marked picture must have the source's size, and the watermark fit the
  // source (at most 255 x 255, 2 + w h carriers): std::invalid_argument
  // otherwise. Ranks the source; any pixel formats.
  TAttackBench(const TBitmap& source, const TBitmap& marked, const TBitmap& watermark);

  // The outcomes in the order of the list, each independent of the others,
  // of the list and of the number of threads (ShareWork's). An attack's
  // failure ends the run with its error once the running ones are done,
  // memory running out as "Out of memory".
  std::vector<TAttackOutcome> Run(const std::vector<TAttackSpec>& attacks, const TBenchOptions& options = {}) const;

  // One attacked picture measured.
  TAttackOutcome Measure(const TAttackSpec& attack, const TAttackPicture& attacked) const;
  const TAttackPicture& Marked() const { return marked_; }

 private:
  TAttackPicture marked_;
  std::vector<std::uint32_t> carriers_;  // raster positions of the ranking's head
  int width_ = 0, height_ = 0;           // of the watermark
  std::vector<std::uint8_t> payload_;    // its grey levels
};

}  // namespace tessaly
