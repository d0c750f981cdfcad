// The estimators' closing arithmetic: from counts to estimates.
#include <cmath>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "analysis/Steganalysis.h"

namespace tessaly {

namespace {

constexpr double kTiny = 1e-300;
constexpr int kMaxTerms = 100000;

// ln Γ(a) for a > 0. std::lgamma writes the global signgam, a data race when
// estimates run on several threads; tgamma stays finite up to 171, Stirling's
// series is exact to the last digit beyond.
double LogGamma(double a) {
  if (a < 170) return std::log(std::tgamma(a));
  const double r = 1 / (a * a);
  return (a - 0.5) * std::log(a) - a + 0.5 * std::log(2 * std::numbers::pi) +
         (1.0 / 12 - r * (1.0 / 360 - r * (1.0 / 1260 - r / 1680))) / a;
}

// Series of the lower function P(a, x) = e^-x x^a / Γ(a) Σ x^n / (a (a+1) … (a+n)),
// quick for x < a + 1.
double LowerGammaSeries(double a, double x, double logPrefix) {
  double term = 1 / a, sum = term;
  for (int n = 1; n < kMaxTerms; ++n) {
    term *= x / (a + n);
    sum += term;
    if (std::abs(term) < std::abs(sum) * 1e-17) break;
  }
  return sum * std::exp(logPrefix);
}

// Continued fraction of Q(a, x) by the modified Lentz method (Numerical
// Recipes 6.2), quick for x >= a + 1.
double UpperGammaFraction(double a, double x, double logPrefix) {
  double b = x + 1 - a, c = 1 / kTiny, d = 1 / b, h = d;
  for (int i = 1; i < kMaxTerms; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = an * d + b;
    if (std::abs(d) < kTiny) d = kTiny;
    c = b + an / c;
    if (std::abs(c) < kTiny) c = kTiny;
    d = 1 / d;
    const double step = d * c;
    h *= step;
    if (std::abs(step - 1) < 1e-17) break;
  }
  return h * std::exp(logPrefix);
}

// Whether 1/2 is the root SmallerRoot picks: 1/2 solves a/4 + b/2 + c = 0, and
// the other root, 2c/a by the product of the roots, is not smaller.
bool HalfIsSmallerRoot(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (a + 2 * b + 4 * c != 0) return false;
  return a == 0 ? b != 0 : 4 * std::abs(c) >= std::abs(a);
}

}  // namespace

double UpperGammaQ(double a, double x) {
  if (!(a > 0) || !(x >= 0)) return std::numeric_limits<double>::quiet_NaN();
  if (x == 0) return 1;
  if (std::isinf(x)) return 0;
  const double logPrefix = -x + a * std::log(x) - LogGamma(a);
  if (x < a + 1) return 1 - LowerGammaSeries(a, x, logPrefix);
  return UpperGammaFraction(a, x, logPrefix);
}

std::optional<double> ChiSquareP(const TValueCounts& counts) {
  double chi2 = 0;
  int pairs = 0;
  for (int k = 0; k < 128; ++k) {
    const double expected = (static_cast<double>(counts[2 * k]) + static_cast<double>(counts[2 * k + 1])) / 2;
    if (!(expected > 0)) continue;
    const double diff = static_cast<double>(counts[2 * k]) - expected;
    chi2 += diff * diff / expected;
    ++pairs;
  }
  const int freedom = pairs - 1;
  if (freedom < 1) return std::nullopt;
  return UpperGammaQ(freedom / 2.0, chi2 / 2);
}

std::optional<double> SmallerRoot(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (a == 0) {
    if (b == 0) return std::nullopt;
    return c == 0 ? 0.0 : -static_cast<double>(c) / static_cast<double>(b);
  }
  // Exact: b² reaches 2^65 for the pairs of a gigapixel.
  const __int128 disc = static_cast<__int128>(b) * b - static_cast<__int128>(4) * a * c;
  if (disc < 0) return std::nullopt;
  if (c == 0 && b == 0) return 0.0;
  if (b == 0) return std::sqrt(-static_cast<double>(c) / static_cast<double>(a));
  // The root without cancellation, c/q (Numerical Recipes 5.6): |q| >= |b|/2 > 0.
  const double root = std::sqrt(static_cast<double>(disc));
  const double q = -0.5 * (static_cast<double>(b) + (b > 0 ? root : -root));
  return c == 0 ? 0.0 : static_cast<double>(c) / q;
}

std::optional<double> RsEstimate(const TRsCounts& n) {
  if (n.Groups == 0) return std::nullopt;
  // The shares' equation times the number of groups: the same roots, exact
  // integer coefficients.
  const std::int64_t d0 = n.RM - n.SM, d1 = n.FlippedRM - n.FlippedSM;
  const std::int64_t e0 = n.RNegM - n.SNegM, e1 = n.FlippedRNegM - n.FlippedSNegM;
  const std::int64_t a = 2 * (d1 + d0), b = e0 - e1 - d1 - 3 * d0, c = d0 - e0;
  const std::optional<double> z = SmallerRoot(a, b, c);
  if (!z || HalfIsSmallerRoot(a, b, c)) return std::nullopt;
  return *z / (*z - 0.5);
}

std::optional<double> SpaEstimate(const TSamplePairCounts& n) {
  if (n.P == 0) return std::nullopt;
  const std::int64_t y = n.P - n.X - n.Z;
  // Twice (W + Z)/2 p² + (2X - P) p + (Y - X) = 0.
  return SmallerRoot(n.W + n.Z, 2 * (2 * n.X - n.P), 2 * (y - n.X));
}

std::optional<double> WsEstimate(const TWeightedStegoSums& s) {
  if (s.Pixels == 0) return std::nullopt;
  // With the weights w = u / U: p = 2 Σ w (s - s̄)(s - ŝ) = -A / 2U, since
  // s - s̄ = -d; β = Σ w d d̂ = B / 4U.
  const double p = -s.A / (2 * s.U);
  const double beta = s.B / (4 * s.U);
  return p * (1 - beta);
}

}  // namespace tessaly
