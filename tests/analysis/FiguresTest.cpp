/*
 * Checks the figures about hiding a watermark: how much a picture can hold, how far two pictures
 * differ, and which pixels an encryption used and changed. The expected values come from hand
 * calculation, closed formulas or a separate reference script. Many pictures are built from
 * functions of x and y, so a case can be recomputed from its source. The last two tests run the
 * engine first and then map the changes between its source and its result.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "../engine/EngineFixture.h"
#include "analysis/Figures.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

template <class F>
TBitmap Picture(int width, int height, F rgbAt) {
  std::vector<Rgb> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) pixels.push_back(rgbAt(x, y));
  return MakeBitmap24(width, height, pixels);
}

// The levels are read row by row and must number at least width x height, as the index is not
// checked.
TBitmap Grey(int width, int height, const std::vector<std::uint8_t>& levels) {
  return Picture(width, height, [&](int x, int y) {
    const std::uint8_t v = levels[static_cast<std::size_t>(y * width + x)];
    return Rgb{v, v, v};
  });
}

// The first stabilising constant of SSIM, 6.5025 for 8-bit levels; it keeps the quotient defined
// when both means are 0.
constexpr double kC1 = (0.01 * 255) * (0.01 * 255);

// Two pixels go to the header, so a 300 x 200 picture has 59998 left: 244 x 244 = 59536 fits and
// 245 x 245 = 60025 does not. A side is capped at 255, and pictures of fewer than two pixels give
// 0 instead of wrapping below zero.
TEST(Capacity, PayloadLargestSquareAndFit) {
  const struct {
    int width, height;
    std::uint64_t payload;
    int square;
  } cases[] = {{0, 0, 0, 0},           {1, 1, 0, 0},           {2, 1, 0, 0},
               {3, 1, 1, 1},           {3, 2, 4, 2},           {10, 10, 98, 9},
               {300, 200, 59998, 244}, {256, 256, 65534, 255}, {4000, 3000, 11999998, 255}};
  for (const auto& c : cases) {
    const TCapacity cap = CapacityOf(c.width, c.height);
    EXPECT_EQ(cap.Pixels, static_cast<std::uint64_t>(c.width) * c.height) << c.width << "x" << c.height;
    EXPECT_EQ(cap.PayloadPixels, c.payload) << c.width << "x" << c.height;
    EXPECT_EQ(cap.LargestSquare, c.square) << c.width << "x" << c.height;
    EXPECT_TRUE(cap.Fits(c.square, c.square)) << c.width << "x" << c.height;
    if (c.square < 255) {
      EXPECT_FALSE(cap.Fits(c.square + 1, c.square + 1)) << c.width << "x" << c.height;
    }
  }
  const TCapacity cap = CapacityOf(300, 200);
  EXPECT_TRUE(cap.Fits(255, 235));   // 59925 pixels
  EXPECT_FALSE(cap.Fits(255, 236));  // 60180
  EXPECT_FALSE(CapacityOf(1000, 1000).Fits(256, 1));
  // The header counts as used: (2 + 2 x 2) / 6 = 1 and (2 + 7 x 14) / 1000 = 0.1. A picture
  // without pixels gives 0 instead of dividing by zero.
  EXPECT_DOUBLE_EQ(CapacityOf(3, 2).ShareUsed(2, 2), 1.0);
  EXPECT_DOUBLE_EQ(CapacityOf(100, 10).ShareUsed(7, 14), 0.1);
  EXPECT_EQ(CapacityOf(0, 5).ShareUsed(1, 1), 0.0);
}

TEST(Compare, IdenticalPicturesHaveNoPsnrAndFullSimilarity) {
  const TBitmap a = RandomBitmap24(20, 15, 4);
  const TComparison c = Compare(a, a);
  EXPECT_TRUE(c.Identical());
  EXPECT_EQ(c.Pixels, 300u);
  EXPECT_EQ(c.Mse, 0.0);
  EXPECT_FALSE(c.Psnr);
  ASSERT_TRUE(c.Ssim);
  EXPECT_NEAR(*c.Ssim, 1.0, 1e-12);
  EXPECT_FALSE(c.Grey);
  EXPECT_FALSE(c.BitErrorRate);
}

TEST(Compare, OneChangedPixel) {
  const TBitmap a = Picture(12, 12, [](int x, int y) {
    return Rgb{100, static_cast<std::uint8_t>(x * 20), static_cast<std::uint8_t>(y)};
  });
  TBitmap b = a;
  // Bytes lie in the order blue, green, red, so offset 3 x 3 + 2 is the red of pixel (3, 4), while
  // MaxChange counts from red and keeps the size of a change without its sign.
  b.ScanLine(4)[3 * 3 + 2] = 110;  // red +10
  b.ScanLine(4)[3 * 3 + 1] -= 4;   // green -4
  const TComparison c = Compare(a, b);
  EXPECT_EQ(c.PixelsDiffering, 1u);
  EXPECT_EQ(c.MaxChange[0], 10);
  EXPECT_EQ(c.MaxChange[1], 4);
  EXPECT_EQ(c.MaxChange[2], 0);
  // (10^2 + 4^2) / (3 channels x 144 pixels) = 116 / 432
  EXPECT_DOUBLE_EQ(c.Mse, 116.0 / 432.0);
  ASSERT_TRUE(c.Psnr);
  EXPECT_NEAR(*c.Psnr, 53.841061, 1e-6);  // 10 log10(65025 x 432 / 116)
  // Red +10 and green -4 keep the grey level (66), on which SSIM is taken.
  EXPECT_EQ(c.Ssim, 1.0);
}

// Expected figures from tests/data/ssim_reference.py, a plain-Python double
// precision computation with a direct 2-D window, which prints
//   every pixel: mse 2120.436011904762 psnr 14.866551895171089 ssim 0.9121811837944405
//   two pixels: mse 58.64388888888889 psnr 30.448575986382384 ssim 0.9935046092277893
// The second case leaves most rows alike, so most windows see no difference.
TEST(Compare, SsimMatchesAnIndependentComputation) {
  const auto pictureA = [](int x, int y) {
    return Rgb{static_cast<std::uint8_t>((x * 37 + y * 11) % 256), static_cast<std::uint8_t>((x * x + 3 * y * y) % 256),
               static_cast<std::uint8_t>((5 * x * y + 7) % 256)};
  };
  const auto everyPixel = [&](int x, int y) {
    const Rgb p = pictureA(x, y);
    return Rgb{static_cast<std::uint8_t>((p.r + 3 * ((x + 2 * y) % 5)) % 256),
               static_cast<std::uint8_t>(p.g ^ ((x * y) & 7)),
               static_cast<std::uint8_t>((x + y) % 7 == 0 ? 255 - p.b : p.b)};
  };
  const auto twoPixels = [&](int x, int y) {
    if (x == 4 && y == 5) return Rgb{0, 0, 0};
    if (x == 25 && y == 33) return Rgb{255, 255, 255};
    return pictureA(x, y);
  };
  const struct {
    TBitmap b;
    double mse, psnr, ssim;
  } cases[] = {
      {Picture(16, 14, everyPixel), 2120.436011904762, 14.866551895171089, 0.9121811837944405},
      {Picture(30, 40, twoPixels), 58.64388888888889, 30.448575986382384, 0.9935046092277893},
  };
  for (const auto& c : cases) {
    const TComparison r = Compare(Picture(c.b.Width(), c.b.Height(), pictureA), c.b);
    EXPECT_NEAR(r.Mse, c.mse, 1e-9);
    ASSERT_TRUE(r.Psnr);
    EXPECT_NEAR(*r.Psnr, c.psnr, 1e-9);
    ASSERT_TRUE(r.Ssim);
    EXPECT_NEAR(*r.Ssim, c.ssim, 1e-12);
  }
}

// Flat pictures have no variance: SSIM is the luminance term alone,
// (2 u v + C1) / (u^2 + v^2 + C1); the level of (R, G, B) is
// (299 R + 587 G + 114 B + 500) div 1000.
TEST(Compare, SsimOfFlatPicturesIsTheLuminanceTerm) {
  // Pure red has level (76245 + 500) div 1000 = 76 and pure blue (29070 + 500) div 1000 = 29, so u
  // and v are the whole levels that SSIM works on.
  const struct {
    Rgb a, b;
    double u, v;
  } cases[] = {{{0, 0, 0}, {255, 255, 255}, 0, 255},
               {{100, 100, 100}, {120, 120, 120}, 100, 120},
               {{255, 0, 0}, {0, 0, 255}, 76, 29},
               {{10, 200, 30}, {11, 201, 29}, 124, 125}};
  for (const auto& c : cases) {
    const TComparison r =
        Compare(Picture(13, 11, [&](int, int) { return c.a; }), Picture(13, 11, [&](int, int) { return c.b; }));
    ASSERT_TRUE(r.Ssim);
    EXPECT_NEAR(*r.Ssim, (2 * c.u * c.v + kC1) / (c.u * c.u + c.v * c.v + kC1), 1e-12) << c.u << " " << c.v;
  }
}

TEST(Compare, NoSsimBelowTheWindow) {
  // One side of 10 is enough to lose the figure, whichever side it is; 13 x 11 above still has
  // one. Comparing a picture with itself leaves its size as the only reason.
  for (auto [w, h] : {std::pair{10, 20}, {20, 10}, {1, 1}, {0, 0}}) {
    const TBitmap a = RandomBitmap24(w, h, 1);
    EXPECT_FALSE(Compare(a, a).Ssim) << w << "x" << h;
  }
}

TEST(Compare, BitErrorRateAndNormalizedCorrelationOfGreyPictures) {
  // Inverted pictures give an NC of 0, since each product is 0, but an all black one gives none:
  // its sum of squares is 0 and so is the divisor.
  const struct {
    std::vector<std::uint8_t> a, b;
    double ber;
    std::optional<double> nc;
  } cases[] = {
      // 255^254 and 1^3 differ in one bit each: 2 of 32 bits.
      {{0, 255, 16, 1},
       {0, 254, 16, 3},
       2.0 / 32,
       (255.0 * 254 + 256 + 3) / std::sqrt((65025.0 + 256 + 1) * (64516.0 + 256 + 9))},
      {{7, 7, 7, 7}, {7, 7, 7, 7}, 0, 1.0},
      {{0, 0, 255, 255}, {255, 255, 0, 0}, 1.0, 0.0},
      {{0, 0, 0, 0}, {1, 2, 4, 8}, 4.0 / 32, std::nullopt},  // all black: no NC
  };
  for (const auto& c : cases) {
    const TComparison r = Compare(Grey(2, 2, c.a), Grey(2, 2, c.b));
    ASSERT_TRUE(r.Grey);
    EXPECT_DOUBLE_EQ(*r.BitErrorRate, c.ber);
    EXPECT_EQ(r.Nc.has_value(), c.nc.has_value());
    if (c.nc) {
      EXPECT_NEAR(*r.Nc, *c.nc, 1e-12);
    }
  }
  TBitmap notGrey = Grey(2, 2, {1, 2, 3, 4});
  // A single pixel with unequal channels in one of the two pictures is enough to drop all the grey
  // figures.
  notGrey.ScanLine(1)[3] = 9;  // blue of (1, 1)
  const TComparison r = Compare(Grey(2, 2, {1, 2, 3, 4}), notGrey);
  EXPECT_FALSE(r.Grey);
  EXPECT_FALSE(r.BitErrorRate);
  EXPECT_FALSE(r.Nc);
}

TEST(Compare, RefusesPicturesOfOtherSizesOrDepths) {
  EXPECT_THROW(Compare(RandomBitmap24(3, 2, 1), RandomBitmap24(2, 3, 1)), std::invalid_argument);
  TBitmap grey8 = MakeGrey8(3, 2, [](int, int) { return 0; });
  EXPECT_THROW(Compare(grey8, grey8), std::invalid_argument);
}

// The source of the worked example with its darkest pixel made (4, 0, 1),
// whose low bits already hold the height 1: carriers are raster indices 4
// (height, colour kept), 2 (width, 10 -> 8 in red) and 6 (180 = 10 110 100:
// green 20 -> 22).
class ChangesTest : public EngineTest {
 protected:
  // Source and watermark must both be set before Encrypt, whose result the tests read through
  // Embedded.
  void SetUp() override {
    engine.SetSource(
        MakeBitmap24(3, 2, {{200, 200, 200}, {10, 20, 30}, {100, 50, 0}, {4, 0, 1}, {255, 0, 0}, {30, 20, 10}}));
    engine.SetWatermark(MakeGrey8(1, 1, [](int, int) { return 180; }));
    engine.Encrypt();
  }
};

TEST_F(ChangesTest, MapsEveryCarrierChangedOrNot) {
  const TEncryptFigures f = EncryptFigures(*engine.Source(), *engine.Embedded(), 1, 1);
  ASSERT_EQ(f.CarriersUsed, 3u);
  EXPECT_EQ(f.PixelsChanged(), 2u);
  const std::vector<std::uint32_t> carriers = RankedCarriers(sort, f.CarriersUsed);
  EXPECT_EQ(carriers, (std::vector<std::uint32_t>{4, 2, 6}));
  const TChangesMap map = MapChanges(*engine.Source(), *engine.Embedded(), carriers);
  using enum TPixelChange;
  // Carrier numbers start at 1 and run row by row: number n lies at x = (n - 1) mod 3, y = (n - 1)
  // div 3, so 4 is (0, 1), 2 is (1, 0) and 6 is (2, 1).
  const TPixelChange expected[2][3] = {{NotCarrier, CarrierChanged, NotCarrier},
                                       {CarrierUnchanged, NotCarrier, CarrierChanged}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(map.At(x, y), expected[y][x]) << x << "," << y;
  EXPECT_EQ(map.At(-1, 0), NotCarrier);
  EXPECT_EQ(map.At(3, 0), NotCarrier);
  EXPECT_EQ(map.ChangedCount(), 2u);
  ASSERT_EQ(map.Carriers().size(), 3u);
  // The list was given as 4, 2, 6 but the map starts with 2, so it does not keep the ranked order.
  EXPECT_EQ(map.Carriers().front().Index, 2u);
  EXPECT_EQ(RankedCarriers(sort, 100).size(), 6u);
}

TEST_F(ChangesTest, RefusesCarriersOutsideThePicture) {
  // 0 and 7 are the numbers just outside 1 to 6, and the valid 1 beside them does not save the
  // call.
  for (std::uint32_t bad : {0u, 7u})
    EXPECT_THROW(MapChanges(*engine.Source(), *engine.Embedded(), {1, bad}), std::invalid_argument) << bad;
}

}  // namespace
