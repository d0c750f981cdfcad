/*
 * Marks a small random picture with a known watermark, changes chosen pixels and checks what
 * CheckWholeness reports against the source. Changes come in two kinds: those beyond the hidden
 * bits, counted as tampered pixels, and those within a carrier's hidden bits, which show only when
 * the watermark is given. The ranking of the source tells the tests which pixels are carriers, so
 * each case picks its target by rank. The optional map picture is checked by its colours.
 */
#include <gtest/gtest.h>

#include "../TestSupport.h"
#include "MarkedFixture.h"
#include "analysis/Wholeness.h"
#include "engine/PixelRanking.h"

namespace tessaly {
namespace {

using test::Flipped;
using test::PixelAt;
using test::Rgb;

class WholenessTest : public ::testing::Test {
 protected:
  // Members initialise in the order declared: marked needs source and watermark, and outside needs
  // carriers, so keep this order.
  TBitmap source = test::RandomBitmap24(12, 10, 5);
  TBitmap watermark = test::MakeGrey8(3, 2, [](int x, int y) { return 40 * x + 100 * y; });
  TBitmap marked = test::EncryptedWith(source, watermark);
  TRankOrder carriers = RankHead(source);  // 2 + 6 of them are used
  std::uint32_t outside = carriers[8];     // the first pixel that is not a carrier

  // Positions run row by row over the 12-pixel width: 29 is x = 5, y = 2.
  static Rgb At(const TBitmap& b, std::uint32_t pos) { return PixelAt(b, int(pos % 12), int(pos / 12)); }
};

struct WholeCase {
  const char* name;
  int rank;                       // of the pixel changed, or -1 for none
  std::uint8_t blue, green, red;  // XORed into it
  bool withWatermark;
  // Expected results: pixels counts changes beyond the hidden bits, carriersChanged the carriers
  // whose hidden bits were altered. The latter is empty, not 0, when no watermark is passed.
  std::uint64_t pixels;
  std::optional<std::uint64_t> carriersChanged;
};

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class WholenessCaseTest : public WholenessTest, public ::testing::WithParamInterface<WholeCase> {};

TEST_P(WholenessCaseTest, CountsWhatChangedBeyondTheHiddenBits) {
  const WholeCase& c = GetParam();
  // Rank -1 must be caught before the cast, which would turn it into a huge index.
  const TBitmap changed = c.rank < 0 ? marked : Flipped(marked, carriers[std::size_t(c.rank)], c.blue, c.green, c.red);
  TBitmap map;
  const TWholeness w = CheckWholeness(source, changed, c.withWatermark ? &watermark : nullptr, &map);
  EXPECT_TRUE(w.SameSize);
  EXPECT_TRUE(w.HeaderFits);
  EXPECT_EQ(w.CarrierWidth, 3);
  EXPECT_EQ(w.CarrierHeight, 2);
  EXPECT_EQ(w.TamperedPixels, c.pixels);
  EXPECT_EQ(w.TamperedCarriers, c.carriersChanged);
  EXPECT_EQ(w.Whole(), c.pixels == 0 && c.carriersChanged.value_or(0) == 0);
  if (c.pixels) {
    const std::uint32_t pos = carriers[std::size_t(c.rank)];
    EXPECT_EQ(w.Box, (TTamperBox{int(pos % 12), int(pos / 12), 1, 1}));
    EXPECT_EQ(At(map, pos), (Rgb{255, 0, 0}));  // red, also over a changed carrier
  } else {
    EXPECT_FALSE(w.Box);
  }
  // Orange marks a carrier with only its hidden bits changed; a change beyond them takes red
  // instead.
  if (c.carriersChanged.value_or(0) && !c.pixels) {
    EXPECT_EQ(At(map, carriers[std::size_t(c.rank)]), (Rgb{255, 165, 0}));
  }
  const Rgb s = At(source, outside);
  // Untouched pixels appear as grey at half brightness. The 500 rounds to nearest: (100, 200, 50)
  // gives 153500 / 1000 = 153, then 76.
  const std::uint8_t half = static_cast<std::uint8_t>((299 * s.r + 587 * s.g + 114 * s.b + 500) / 1000 / 2);
  // Rank 8 is the outside pixel itself, which that case turns red.
  if (c.rank != 8) {
    EXPECT_EQ(At(map, outside), (Rgb{half, half, half}));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, WholenessCaseTest,
                         ::testing::Values(WholeCase{"Untouched", -1, 0, 0, 0, false, 0, std::nullopt},
                                           WholeCase{"UntouchedWithWatermark", -1, 0, 0, 0, true, 0, 0},
                                           WholeCase{"LowBitOutsideTheCarriers", 8, 1, 0, 0, false, 1, std::nullopt},
                                           WholeCase{"CarrierHighBit", 4, 0, 0, 0x80, false, 1, std::nullopt},
                                           WholeCase{"CarrierHighBitWithWatermark", 4, 0, 0, 0x80, true, 1, 0},
                                           WholeCase{"CarrierHiddenBits", 5, 0, 4, 2, false, 0, std::nullopt},
                                           WholeCase{"CarrierHiddenBitsWithWatermark", 5, 0, 4, 2, true, 0, 1},
                                           WholeCase{"BothOnOneCarrier", 6, 0x10, 0, 1, true, 1, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WholenessTest, MadeFromAnotherSource) {
  const TBitmap other = test::RandomBitmap24(12, 10, 6);
  const TWholeness w = CheckWholeness(other, marked, &watermark);
  EXPECT_FALSE(w.Whole());
  EXPECT_GT(w.TamperedPixels.value(), 100u);
  // The box spans all changed pixels, so differences must reach every edge of the picture.
  EXPECT_EQ(w.Box, (TTamperBox{0, 0, 12, 10}));
}

TEST_F(WholenessTest, HeaderAskingTooMuchIsNotWhole) {
  // Header height read as 255: 2 + 3 x 255 carriers, more than 120 pixels.
  const TWholeness w = CheckWholeness(source, Flipped(marked, carriers[0], 5, 7, 3));
  EXPECT_FALSE(w.HeaderFits);
  // The true height 2 has all its bits but one inverted: 5, 7 and 3 flip two, three and two bits,
  // and 2 xor 253 = 255.
  EXPECT_EQ(w.CarrierHeight, 255);
  // Only the header's two carriers are then allowed their hidden bits: the
  // payload carriers Encrypt changed count as changed pixels.
  EXPECT_GT(w.TamperedPixels.value(), 0u);
  // The watermark has 3 x 2 = 6 payload carriers, and one whose hidden bits already matched stays
  // equal to the source.
  EXPECT_LE(w.TamperedPixels.value(), 6u);
  EXPECT_FALSE(w.Whole());
}

TEST_F(WholenessTest, PicturesOfAnotherSizeHaveNoCounts) {
  // Starts filled, so that the Empty check shows the call cleared it.
  TBitmap map = test::RandomBitmap24(2, 2, 1);
  const TWholeness w = CheckWholeness(source, test::RandomBitmap24(12, 11, 5), &watermark, &map);
  EXPECT_FALSE(w.SameSize);
  EXPECT_FALSE(w.TamperedPixels);
  EXPECT_FALSE(w.TamperedCarriers);
  EXPECT_FALSE(w.Whole());
  EXPECT_TRUE(map.Empty());
}

TEST_F(WholenessTest, GivenRankingHeadGivesTheSameAnswer) {
  // Changes a hidden bit (blue 1) and a bit above them (red 0x40), so both counts are compared.
  const TBitmap changed = Flipped(marked, carriers[3], 1, 0, 0x40);
  const TWholeness a = CheckWholeness(source, changed, &watermark);
  const TWholeness b = CheckWholeness(source, changed, &watermark, nullptr, &carriers);
  EXPECT_EQ(a.TamperedPixels, b.TamperedPixels);
  EXPECT_EQ(a.TamperedCarriers, b.TamperedCarriers);
  EXPECT_EQ(a.TamperedPixels, 1u);
}

TEST(Wholeness, WarningText) {
  EXPECT_EQ(NotWholeWarning(3),
            "The marked picture differs from the source beyond the hidden bits (3 pixels): it was changed after "
            "marking, or it was made from another source.");
}

}  // namespace
}  // namespace tessaly
