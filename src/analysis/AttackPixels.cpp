// The attacks that change each pixel on its own, and the dispatch of all.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <random>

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

// Gaussian samples by Box-Muller from the engine's own 64-bit outputs, not
// std::normal_distribution, whose algorithm each standard library chooses:
// so a seed gives the same picture with every compiler. Samples go to the
// bytes in memory order (rows from the top, blue, green, red of each pixel).
void AddNoise(const TAttackPicture& marked, double sigma, std::mt19937_64& engine, TAttackPicture& attacked) {
  const std::uint8_t* from = marked.Data();
  std::uint8_t* to = attacked.Data();
  const std::size_t n = marked.Bytes();
  for (std::size_t i = 0; i < n; i += 2) {
    const double u1 = 1.0 - Uniform(engine());  // in (0, 1]: its log is finite
    const double u2 = Uniform(engine());
    const double r = sigma * std::sqrt(-2.0 * std::log(u1));
    const double angle = 2.0 * std::numbers::pi * u2;
    to[i] = Clamp(RoundHalfUp(from[i] + r * std::cos(angle)));
    if (i + 1 < n) to[i + 1] = Clamp(RoundHalfUp(from[i + 1] + r * std::sin(angle)));
  }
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
  const TAttackFamily& family = FamilyOf(attack.Kind);
  if (family.Strengths.empty() == attack.Strength.has_value() || (attack.Strength && !family.Takes(*attack.Strength)))
    throw std::invalid_argument("bad strength of " + attack.Name());
  attacked.Resize(marked.Width(), marked.Height());
  if (marked.Bytes() == 0) return;
  const double s = attack.Strength.value_or(0);
  std::mt19937_64 engine(AttackSeed(attack, seed));
  switch (attack.Kind) {
    case TAttackKind::Resave: return Resave(marked, attacked);
    case TAttackKind::Jpeg: return JpegRoundTrip(marked, static_cast<int>(s), attacked);
    case TAttackKind::Noise: return AddNoise(marked, s, engine, attacked);
    case TAttackKind::SaltPepper: return SaltAndPepper(marked, s, engine, attacked);
    case TAttackKind::Brightness:
    case TAttackKind::Gamma:
    case TAttackKind::LowBits: return MapBytes(marked, TableOf(attack.Kind, s), attacked);
    case TAttackKind::Crop:
    case TAttackKind::Erase:
      std::memcpy(attacked.Data(), marked.Data(), marked.Bytes());
      return CropOrErase(attack.Kind, s, attacked);
    default: return ApplyOpenCvAttack(attack, marked, attacked);
  }
}

}  // namespace tessaly
