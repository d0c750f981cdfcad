/*
 * Marks a copy of the source once, then scores each attacked picture against that marked copy:
 * likeness by Compare, survival by reading the payload back with the same key.
 */
#include "analysis/RobustAttackBench.h"

#include "analysis/Figures.h"

namespace tessaly {

TRobustAttackBench::TRobustAttackBench(const TBitmap& source, const TRobustPayload& payload, std::string key,
                                       double strength)
    : payload_(payload), key_(std::move(key)) {
  TBitmap marked = source;
  // Uses key_, since key was moved from above.
  RobustMark(marked, payload_, key_, strength);
  marked_ = TAttackPicture::FromBitmap(marked);
}

TAttackOutcome TRobustAttackBench::Measure(const TAttackSpec& attack, const TAttackPicture& attacked) const {
  TAttackOutcome o;
  o.Attack = attack;
  o.Scheme = TMarkScheme::Robust;
  o.SameSize = attacked.Width() == marked_.Width() && attacked.Height() == marked_.Height();
  // Compare runs only on equal sizes; otherwise Psnr and Ssim keep their initial state.
  if (o.SameSize) {
    const TComparison c = Compare(marked_.Rows(), attacked.Rows());
    o.Psnr = c.Psnr;
    o.Ssim = c.Ssim;
  }
  const TRobustReading reading = RobustRead(attacked.ToBitmap(), key_);
  o.Read = reading.Found && reading.Payload == payload_;
  // Computed whether or not the payload was found, from the marked picture's size.
  o.BitErrorRate = RobustRawBitErrorRate(reading, payload_, key_, marked_.Width(), marked_.Height());
  return o;
}

}  // namespace tessaly
