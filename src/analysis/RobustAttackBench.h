// The attack bench's robust mark: the source marked once with a payload and
// a key; each attacked picture, of any size, read blind with the key.
#pragma once

#include <string>

#include "analysis/AttackBench.h"
#include "robust/RobustMark.h"

namespace tessaly {

class TRobustAttackBench final : public IAttackScheme {
 public:
  // Marks the source (any pixel format); ERefused for a source the
  // mark does not fit or a strength out of range.
  TRobustAttackBench(const TBitmap& source, const TRobustPayload& payload, std::string key,
                     double strength = kRobustDefaultStrength);

  TMarkScheme Scheme() const override { return TMarkScheme::Robust; }
  const TAttackPicture& Marked() const override { return marked_; }
  // PSNR and SSIM when the size stayed; read when the payload came back
  // exactly; the raw bits' error rate.
  TAttackOutcome Measure(const TAttackSpec& attack, const TAttackPicture& attacked) const override;

 private:
  TAttackPicture marked_;
  TRobustPayload payload_;
  std::string key_;
};

}  // namespace tessaly
