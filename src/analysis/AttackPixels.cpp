// The attacks that change each pixel on its own, and the dispatch of all.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/Attacks.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

using TTable = std::array<std::uint8_t, 256>;

std::uint8_t Clamp(long long v) { return static_cast<std::uint8_t>(std::clamp<long long>(v, 0, 255)); }

void MapBytes(const TAttackPicture& marked, const TTable& table, TAttackPicture& attacked) {
  const std::uint8_t* from = marked.Data();
  std::uint8_t* to = attacked.Data();
  for (std::size_t i = 0, n = marked.Bytes(); i < n; ++i) to[i] = table[from[i]];
}

TTable TableOf(TAttackKind kind, double s) {
  TTable t{};
  for (int v = 0; v < 256; ++v) {
    if (kind == TAttackKind::Brightness) t[v] = Clamp(v + static_cast<long long>(s));
    if (kind == TAttackKind::Gamma) t[v] = Clamp(RoundHalfUp(255.0 * std::pow(v / 255.0, s)));
    if (kind == TAttackKind::LowBits) t[v] = static_cast<std::uint8_t>(v & (0xFF << static_cast<int>(s)));
  }
  return t;
}

// In [0, 1) from the top 53 bits of one output.
double Uniform(std::uint64_t bits) { return static_cast<double>(bits >> 11) * 0x1p-53; }

// v + S Z rounded is v + k, k = floor(S Z + 1/2), for an integer v: k is
// drawn from its own distribution, P(k) = Phi((k + 1/2) / S) - Phi((k - 1/2) /
// S), by one 64-bit output of the engine against the cumulative table. That
// is the rounded Gaussian exactly (to the table's 2^-64 steps), about twenty
// times faster than Box-Muller, and the same with every standard library,
// which std::normal_distribution is not. Samples go to the bytes in memory
// order: rows from the top, blue, green, red of each pixel.
class TRoundedGaussian {
 public:
  explicit TRoundedGaussian(double sigma) {
    // Beyond 9 sigma the tail is below 2^-64.
    reach_ = static_cast<int>(std::ceil(9 * sigma)) + 1;
    for (int k = -reach_; k < reach_; ++k) {
      const double below = 0.5 * std::erfc(-(k + 0.5) / (sigma * std::numbers::sqrt2));
      const long double scaled = std::ldexp(static_cast<long double>(below), 64);
      upTo_.push_back(scaled >= 0x1p64L ? ~std::uint64_t{0} : static_cast<std::uint64_t>(scaled));
    }
    upTo_.push_back(~std::uint64_t{0});
    for (std::size_t top = 0; top < guide_.size(); ++top) {
      const std::uint64_t u = std::uint64_t{top} << 56;
      guide_[top] = static_cast<std::uint32_t>(std::upper_bound(upTo_.begin(), upTo_.end(), u) - upTo_.begin());
    }
  }
  // The offset for one output of the engine.
  int Offset(std::uint64_t u) const {
    std::size_t j = guide_[u >> 56];
    while (j + 1 < upTo_.size() && u >= upTo_[j]) ++j;
    return static_cast<int>(j) - reach_;
  }

 private:
  int reach_ = 0;
  std::vector<std::uint64_t> upTo_;  // k = j - reach_ when u < upTo_[j]
  std::array<std::uint32_t, 256> guide_{};
};

void AddNoise(const TAttackPicture& marked, double sigma, std::mt19937_64& engine, TAttackPicture& attacked) {
  const TRoundedGaussian offsets(sigma);
  const std::uint8_t* from = marked.Data();
  std::uint8_t* to = attacked.Data();
  for (std::size_t i = 0, n = marked.Bytes(); i < n; ++i) to[i] = Clamp(from[i] + offsets.Offset(engine()));
}

void SaltAndPepper(const TAttackPicture& marked, double density, std::mt19937_64& engine, TAttackPicture& attacked) {
  std::memcpy(attacked.Data(), marked.Data(), marked.Bytes());
  const std::size_t pixels = marked.Bytes() / 3;
  for (std::size_t i = 0; i < pixels; ++i) {
    const double u = Uniform(engine());
    if (u < density) std::memset(attacked.Data() + 3 * i, u < density / 2 ? 0 : 255, 3);
  }
}

void Blacken(TAttackPicture& p, int x0, int y0, int x1, int y1) {
  for (int y = y0; y < y1 && x0 < x1; ++y) std::memset(p.Row(y) + 3 * std::size_t(x0), 0, 3 * std::size_t(x1 - x0));
}

int Share(double percent, int side) {
  return static_cast<int>(std::clamp<long long>(RoundHalfUp(percent / 100 * side), 0, side));
}

void CropOrErase(TAttackKind kind, double p, TAttackPicture& attacked) {
  const int w = attacked.Width(), h = attacked.Height();
  if (kind == TAttackKind::Crop) {
    const int cx = Share(p, w), cy = Share(p, h);
    Blacken(attacked, w - cx, 0, w, h);
    Blacken(attacked, 0, h - cy, w, h);
    return;
  }
  const long long side = RoundHalfUp(std::sqrt(p / 100 * w * h));
  const int ew = static_cast<int>(std::min<long long>(side, w)), eh = static_cast<int>(std::min<long long>(side, h));
  const int x0 = (w - ew) / 2, y0 = (h - eh) / 2;
  Blacken(attacked, x0, y0, x0 + ew, y0 + eh);
}

void Resave(const TAttackPicture& marked, TAttackPicture& attacked) {
  const std::vector<std::uint8_t> file = marked.ToBitmap().SaveToMemory();
  TBitmap back;
  back.LoadFromMemory(file.data(), file.size());
  attacked = TAttackPicture::FromBitmap(back);
}

}  // namespace

void ApplyAttack(const TAttackSpec& attack, const TAttackPicture& marked, std::uint64_t seed,
                 TAttackPicture& attacked) {
  if (!attack.Then.empty()) {
    TAttackSpec first = attack;
    first.Then.clear();
    TAttackPicture step;
    ApplyAttack(first, marked, seed, step);
    for (const TAttackSpec& next : attack.Then) {
      ApplyAttack(next, step, seed, attacked);
      std::swap(step, attacked);
    }
    attacked = std::move(step);
    return;
  }
  const TAttackFamily& family = FamilyOf(attack.Kind);
  if (family.Strengths.empty() == attack.Strength.has_value() || (attack.Strength && !family.Takes(*attack.Strength)))
    throw std::invalid_argument("bad strength of " + attack.Name());
  switch (attack.Kind) {
    case TAttackKind::Cut:
    case TAttackKind::Resize:
    case TAttackKind::Height:
    case TAttackKind::Turn:
    case TAttackKind::Webp:
    case TAttackKind::Grey:
      return ApplyReshapeAttack(attack, marked, attacked);
    default:
      break;
  }
  attacked.Resize(marked.Width(), marked.Height());
  if (marked.Bytes() == 0) return;
  const double s = attack.Strength.value_or(0);
  std::mt19937_64 engine(AttackSeed(attack, seed));
  switch (attack.Kind) {
    case TAttackKind::Resave:
      return Resave(marked, attacked);
    case TAttackKind::Jpeg:
      return JpegRoundTrip(marked, static_cast<int>(s), attacked);
    case TAttackKind::Noise:
      return AddNoise(marked, s, engine, attacked);
    case TAttackKind::SaltPepper:
      return SaltAndPepper(marked, s, engine, attacked);
    case TAttackKind::Brightness:
    case TAttackKind::Gamma:
    case TAttackKind::LowBits:
      return MapBytes(marked, TableOf(attack.Kind, s), attacked);
    case TAttackKind::Crop:
    case TAttackKind::Erase:
      std::memcpy(attacked.Data(), marked.Data(), marked.Bytes());
      return CropOrErase(attack.Kind, s, attacked);
    default:
      return ApplyOpenCvAttack(attack, marked, attacked);
  }
}

}  // namespace tessaly
