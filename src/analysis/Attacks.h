// The attacks a marked picture is put through to see what of its watermark
// survives. Each gives a picture of the marked picture's size; names and
// strengths are those of the command line ("jpeg:50").
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AttackPicture.h"

namespace tessaly {

enum class TAttackKind {
  Resave,
  Jpeg,
  Noise,
  SaltPepper,
  Median,
  Blur,
  Sharpen,
  Brightness,
  Contrast,
  Gamma,
  LowBits,
  Scale,
  Rotate,
  Crop,
  Erase,
  Flip
};

// One family of attacks, in the order the bench lists them.
struct TAttackFamily {
  TAttackKind Kind;
  const char* Name;
  std::vector<double> Strengths;  // the standard ones; empty: takes none
  bool Seeded;
  // The strengths it takes: Min (exclusive when MinOpen) to Max.
  double Min, Max;
  bool MinOpen, Integer, Odd;
  bool Takes(double strength) const;
  std::string TakesText() const;  // "a whole number from 1 to 100"
};
const std::vector<TAttackFamily>& AttackFamilies();
const TAttackFamily& FamilyOf(TAttackKind kind);

struct TAttackSpec {
  TAttackKind Kind = TAttackKind::Resave;
  std::optional<double> Strength;
  // "jpeg:50", "noise:0.5", "resave": the strength at its shortest exact text.
  std::string Name() const;
  // "jpeg-50", "resave": the file name of the attacked picture, without its extension.
  std::string FileStem() const;
  friend bool operator==(const TAttackSpec&, const TAttackSpec&) = default;
};

// A list of attacks the user wrote that cannot be run; the text says why.
class EBadAttackList : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// "standard" (or "all"), or names with or without a strength separated by
// commas ("jpeg", "jpeg:85,noise:2"); a name alone stands for every standard
// strength of it. The attacks come back in the bench's order (families as
// listed, standard strengths first, then others rising), each once.
std::vector<TAttackSpec> ParseAttackList(std::string_view text);
std::vector<TAttackSpec> StandardAttacks();

// The seed of a seeded attack's own generator: seed XOR the FNV-1a 64-bit
// hash of its name, so that an attack does not depend on the others.
std::uint64_t AttackSeed(const TAttackSpec& attack, std::uint64_t seed);

// Puts `marked` through the attack into `attacked` (resized to it; its memory
// is reused from one call to the next). A strength the family does not take is
// std::invalid_argument; memory running out "Out of memory".
void ApplyAttack(const TAttackSpec& attack, const TAttackPicture& marked, std::uint64_t seed, TAttackPicture& attacked);

// The attacks that OpenCV and libjpeg-turbo carry out.
void ApplyOpenCvAttack(const TAttackSpec& attack, const TAttackPicture& marked, TAttackPicture& attacked);
// Baseline JPEG of quality 1 to 100 in memory, decoded again.
void JpegRoundTrip(const TAttackPicture& marked, int quality, TAttackPicture& attacked);

// round(x) as the attacks define it: floor(x + 1/2).
long long RoundHalfUp(double x);

}  // namespace tessaly
