#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "StegoReference.h"
#include "analysis/Steganalysis.h"

namespace tessaly {
namespace {

// ---- Q(a, x) against closed forms of the incomplete gamma function.

struct GammaCase {
  double a, x, q;
};

class UpperGamma : public testing::TestWithParam<GammaCase> {};

TEST_P(UpperGamma, MatchesClosedForm) {
  const GammaCase& c = GetParam();
  EXPECT_NEAR(UpperGammaQ(c.a, c.x), c.q, 1e-13 + 1e-12 * c.q) << "a " << c.a << " x " << c.x;
}

// Q(1, x) = e^-x, Q(1/2, x) = erfc(sqrt x), Q(3/2, x) = erfc(sqrt x) + 2 sqrt(x / pi) e^-x,
// Q(n, x) = e^-x Σ_{k<n} x^k / k!.
double IntegerQ(int n, double x) {
  double term = 1, sum = 0;
  for (int k = 0; k < n; ++k) sum += term, term *= x / (k + 1);
  return std::exp(-x) * sum;
}
const double kRootPiInv = 1 / std::sqrt(std::numbers::pi);

INSTANTIATE_TEST_SUITE_P(KnownValues, UpperGamma,
                         testing::Values(GammaCase{1, 0, 1}, GammaCase{1, 0.5, std::exp(-0.5)},
                                         GammaCase{1, 30, std::exp(-30.0)}, GammaCase{0.5, 0.01, std::erfc(0.1)},
                                         GammaCase{0.5, 4, std::erfc(2.0)},
                                         GammaCase{1.5, 2.25, std::erfc(1.5) + 2 * 1.5 * kRootPiInv* std::exp(-2.25)},
                                         GammaCase{5, 3, IntegerQ(5, 3)}, GammaCase{5, 6, IntegerQ(5, 6)},
                                         GammaCase{20, 19.5, IntegerQ(20, 19.5)}, GammaCase{63, 40, IntegerQ(63, 40)},
                                         GammaCase{63, 90, IntegerQ(63, 90)},
                                         // The χ² table: 5 % above 18.307 with 10 degrees of freedom.
                                         GammaCase{5, 18.307 / 2, IntegerQ(5, 18.307 / 2)}));

TEST(UpperGamma, OutsideDomainIsNaN) {
  EXPECT_TRUE(std::isnan(UpperGammaQ(0, 1)));
  EXPECT_TRUE(std::isnan(UpperGammaQ(1, -1)));
  EXPECT_EQ(UpperGammaQ(2, INFINITY), 0);
}

// ---- The root the RS and pair equations take.

struct RootCase {
  std::int64_t a, b, c;
  std::optional<double> root;
};

class SmallerRootOf : public testing::TestWithParam<RootCase> {};

TEST_P(SmallerRootOf, PicksTheDefinedRoot) {
  const RootCase& c = GetParam();
  const std::optional<double> z = SmallerRoot(c.a, c.b, c.c);
  ASSERT_EQ(z.has_value(), c.root.has_value());
  if (z) {
    EXPECT_DOUBLE_EQ(*z, *c.root);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SmallerRootOf,
                         testing::Values(RootCase{1, -3, 2, 1.0},          // 1 and 2
                                         RootCase{1, 3, 2, -1.0},          // -1 and -2
                                         RootCase{1, 0, -4, 2.0},          // ±2: the positive
                                         RootCase{1, -4, 4, 2.0},          // double root
                                         RootCase{1, 0, 1, std::nullopt},  // no real root
                                         RootCase{0, 4, -1, 0.25},         // linear
                                         RootCase{0, 0, 3, std::nullopt},  // no root at all
                                         RootCase{0, 0, 0, std::nullopt},  // every coefficient 0
                                         RootCase{2, -1, 0, 0.0},          // 0 and 1/2
                                         // 1 and 4e9: b² is past 64 bits.
                                         RootCase{2, -8000000002, 8000000000, 1.0}));

// ---- Each estimator against its definition written out.

struct PictureCase {
  const char* name;
  int width, height;
  std::uint32_t seed;
  int spread;  // random values around a slope, within ±spread
};

class EstimatorsOnSmallPictures : public testing::TestWithParam<PictureCase> {};

void ExpectSame(const std::optional<double>& got, const std::optional<double>& want, const char* what) {
  ASSERT_EQ(got.has_value(), want.has_value()) << what;
  if (got) {
    EXPECT_NEAR(*got, *want, 1e-9) << what;
  }
}

TEST_P(EstimatorsOnSmallPictures, AgreeWithTheDefinitions) {
  const PictureCase& p = GetParam();
  std::mt19937 rng(p.seed);
  const TBitmap picture = PictureOf(p.width, p.height, [&](int x, int y, int c) {
    return 100 + 3 * x + 2 * y + 40 * c + static_cast<int>(rng() % (2 * p.spread + 1)) - p.spread;
  });
  const TChannelEstimates got = EstimateChannels(picture);
  const TStegoEstimates* channels[] = {&got.r, &got.g, &got.b};
  for (int c = 0; c < 3; ++c) {
    SCOPED_TRACE("channel " + std::to_string(c));
    const reference::Grid g = reference::ChannelGrid(picture, c);
    ExpectSame(channels[c]->Chi2P, reference::ChiSquare(g), "chi2P");
    ExpectSame(channels[c]->Rs, reference::Rs(g), "rs");
    ExpectSame(channels[c]->Spa, reference::Spa(g), "spa");
    ExpectSame(channels[c]->Ws, reference::Ws(g), "ws");
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, EstimatorsOnSmallPictures,
                         testing::Values(PictureCase{"rough", 9, 7, 1, 100}, PictureCase{"noisySlope", 16, 5, 2, 4},
                                         PictureCase{"smoothSlope", 13, 13, 3, 1}, PictureCase{"flat", 8, 4, 4, 0},
                                         PictureCase{"oneColumn", 1, 6, 5, 3}, PictureCase{"twoRows", 11, 2, 6, 20}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Cases worked out by hand.

TEST(Estimators, EvenedOutPairsGiveChiSquareOne) {
  // Each value 2k beside as many 2k + 1: χ² = 0, Q(d / 2, 0) = 1.
  const TBitmap picture = PictureOf(8, 3, [](int x, int y, int) { return 20 * y + x; });
  EXPECT_EQ(EstimateChannels(picture).r.Chi2P, 1.0);
}

TEST(Estimators, OnePairOfValuesHasNoChiSquare) {
  // Only k = 5 occurs: d = 0.
  const TBitmap picture = PictureOf(4, 4, [](int x, int y, int) { return 10 + (x + y) % 2; });
  EXPECT_FALSE(EstimateChannels(picture).r.Chi2P);
}

TEST(Estimators, PairWithoutRealRootHasNoSpa) {
  // One pair (2, 3): P = 1, Y = W = 1, so p²/2 - p + 1 = 0, discriminant -1.
  const TBitmap picture = PictureOf(2, 1, [](int x, int, int) { return 2 + x; });
  EXPECT_FALSE(EstimateChannels(picture).r.Spa);
}

TEST(Estimators, FlatPictureEstimatesNothingReplaced) {
  // Every group has f = 0 and both flips raise it: 4 z² - 4 z = 0, z = 0.
  // Each pair has u = v: Z = P, X = Y = 0, P p² / 2 - P p = 0, p = 0.
  const TBitmap picture = PictureOf(8, 8, [](int, int, int) { return 77; });
  const TStegoEstimates e = EstimateChannels(picture).g;
  EXPECT_EQ(e.Rs, 0.0);
  EXPECT_EQ(e.Spa, 0.0);
  ASSERT_TRUE(e.Ws);
  EXPECT_NEAR(*e.Ws, 0, 1e-15);
}

// Which estimates a picture too small for them leaves out (false: not
// checked here; the comparisons above cover the values).
struct SmallCase {
  int width, height;
  bool noRs, noSpa, noWs;
};

class TooSmall : public testing::TestWithParam<SmallCase> {};

TEST_P(TooSmall, LeavesOutWhatItCannotEstimate) {
  const SmallCase& s = GetParam();
  const TStegoEstimates e =
      EstimateChannels(PictureOf(s.width, s.height, [](int x, int y, int) { return 3 * x + 5 * y; })).b;
  EXPECT_FALSE(s.noRs && e.Rs);
  EXPECT_FALSE(s.noSpa && e.Spa);
  EXPECT_FALSE(s.noWs && e.Ws);
  EXPECT_FALSE(e.Chi2P.has_value() && s.width * s.height < 2);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TooSmall,
                         testing::Values(SmallCase{0, 0, true, true, true}, SmallCase{1, 1, true, true, true},
                                         SmallCase{3, 9, true, false, false}, SmallCase{2, 3, true, false, true},
                                         SmallCase{9, 2, false, false, true}));

TEST(Estimators, ReadsOtherFormatsThroughTheirColours) {
  std::mt19937 rng(9);
  const TBitmap picture = PictureOf(12, 6, [&](int, int, int) { return static_cast<int>(rng() % 256); });
  TBitmap wide = picture;
  wide.SetPixelFormat(TPixelFormat::pf32bit);
  const TChannelEstimates a = EstimateChannels(picture), b = EstimateChannels(wide);
  EXPECT_EQ(a.r.Spa, b.r.Spa);
  EXPECT_EQ(a.g.Ws, b.g.Ws);
  EXPECT_EQ(a.b.Chi2P, b.b.Chi2P);
}

// ---- A smooth picture with known shares of its lowest bits replaced.

class KnownShare : public testing::TestWithParam<double> {};

// Gentle waves with a little noise, as a photo's surfaces; the estimates
// settle within a tenth from about 160 x 160 on.
TBitmap SmoothPicture() {
  std::mt19937 rng(11);
  return PictureOf(192, 192, [&](int x, int y, int c) {
    double noise = 0;
    for (int i = 0; i < 4; ++i) noise += static_cast<double>(rng() % 1000) / 1000 - 0.5;
    return static_cast<int>(std::lround(128 + 30 * std::sin(x / 23.0 + c) * std::cos(y / 29.0) +
                                        15 * std::sin((x + 2 * y) / 37.0) + noise / 2));
  });
}

TEST_P(KnownShare, SharesComeOutWithinATenth) {
  const double share = GetParam();
  const TChannelEstimates e = EstimateChannels(ReplaceLowBits(SmoothPicture(), share, 12));
  for (const TStegoEstimates* c : {&e.r, &e.g, &e.b}) {
    // At full replacement rs and spa may have no root.
    for (const std::optional<double>& v : {c->Rs, c->Spa}) {
      ASSERT_TRUE(v || share == 1);
      EXPECT_NEAR(v.value_or(share), share, 0.1);
    }
    ASSERT_TRUE(c->Ws);
    EXPECT_NEAR(*c->Ws, share, 0.1);
  }
}

INSTANTIATE_TEST_SUITE_P(Shares, KnownShare, testing::Values(0.0, 0.25, 0.5, 1.0));

}  // namespace
}  // namespace tessaly
