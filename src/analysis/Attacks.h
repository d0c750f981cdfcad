// The attacks a marked picture is put through to see what of its watermark
// survives. The standard ones give a picture of the marked picture's size;
// the sharing ones are what people do to a picture they share, its size
// changed or not (cut, resize, height, turn, webp, grey, and chains of
// attacks). Names and strengths are those of the command line ("jpeg:50",
// "resize:0.75+jpeg:75").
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
  Flip,
  Cut,
  Resize,
  Height,
  Turn,
  Webp,
  Grey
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
  bool Standard;  // its strengths are among the standard attacks
  bool Takes(double strength) const;
  std::string TakesText() const;  // "a whole number from 1 to 100"
};
const std::vector<TAttackFamily>& AttackFamilies();
const TAttackFamily& FamilyOf(TAttackKind kind);

struct TAttackSpec {
  TAttackKind Kind = TAttackKind::Resave;
  std::optional<double> Strength;
  // A chain: the attacks applied after this one, in order (none of them a chain).
  std::vector<TAttackSpec> Then;
  // "jpeg:50", "noise:0.5", "resave", "resize:0.75+jpeg:75": the strength at
  // its shortest exact text.
  std::string Name() const;
  // "jpeg-50", "resave", "resize-0.75+jpeg-75": the file name of the attacked
  // picture, without its extension.
  std::string FileStem() const;
  friend bool operator==(const TAttackSpec&, const TAttackSpec&) = default;
};

// A list of attacks the user wrote that cannot be run; the text says why.
class EBadAttackList : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// "standard" (or "all"), "sharing", or names with or without a strength
// separated by commas ("jpeg", "jpeg:85,noise:2"); a name alone stands for
// every listed strength of it; attacks joined by "+" are a chain, each with
// its strength ("resize:0.75+jpeg:75"). A set alone comes back in its own
// order; a list in the bench's (families as listed, listed strengths first,
// then others rising, chains last in the list's order), each attack once.
std::vector<TAttackSpec> ParseAttackList(std::string_view text);
// The 52 standard attacks: each keeps the picture's size.
std::vector<TAttackSpec> StandardAttacks();
// What people do to a picture they share, without going back to its size:
// JPEG and WebP, resizing (to 1080 lines high too), central cuts, turns
// cropped to the largest upright rectangle, tone changes, grey, noise,
// filters, and chains of these.
std::vector<TAttackSpec> SharingAttacks();

// The seed of a seeded attack's own generator: seed XOR the FNV-1a 64-bit
// hash of its name, so that an attack does not depend on the others.
std::uint64_t AttackSeed(const TAttackSpec& attack, std::uint64_t seed);

// Puts `marked` through the attack into `attacked` (its memory reused from
// one call to the next when the size stays; a chain goes through each of its
// attacks in turn, each seeded by its own name). A strength the family does
// not take is std::invalid_argument; memory running out "Out of memory".
void ApplyAttack(const TAttackSpec& attack, const TAttackPicture& marked, std::uint64_t seed, TAttackPicture& attacked);

// The attacks that OpenCV carries out.
void ApplyOpenCvAttack(const TAttackSpec& attack, const TAttackPicture& marked, TAttackPicture& attacked);
// The attacks that change the picture's size or go through WebP (one step,
// not a chain).
void ApplyReshapeAttack(const TAttackSpec& attack, const TAttackPicture& marked, TAttackPicture& attacked);
// Baseline JPEG of quality 1 to 100 in memory, decoded again: the picture
// files' codec both ways (EncodeLossyPicture, LoadFromMemory).
void JpegRoundTrip(const TAttackPicture& marked, int quality, TAttackPicture& attacked);

// round(x) as the attacks define it: floor(x + 1/2).
long long RoundHalfUp(double x);

}  // namespace tessaly
