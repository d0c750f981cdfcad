/*
 * Checks the translation between a pixel's raster index and its rows in the three lists, in both
 * directions. The forward way needs the inverse of the ranking, which is built in slices on
 * request and dropped when Hold is told of new lists. The order is therefore to run a command,
 * call Hold, and repeat BuildRanking until it returns true.
 */
#include "EngineFixture.h"
#include "engine/PixelLocator.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// The worked example ranks raster indices 4, 2, 6, 3, 5, 1.
constexpr std::int64_t kRanking[] = {4, 2, 6, 3, 5, 1};

// Ranks count from 0 and raster indices from 1, so pixel 4 has rank 0 and pixel 1 has rank 5.
std::int64_t RankIn(std::int64_t rasterIndex) {
  for (std::int64_t k = 0; k < 6; ++k)
    if (kRanking[k] == rasterIndex) return k;
  return -1;
}

}  // namespace

class RankingTest : public EngineTest, public ::testing::WithParamInterface<TListsHold> {
 protected:
  TPixelLocator lines{unsort, sort, newPicture};

  // The command comes as an argument, not from GetParam, because the plain TEST_F below has no
  // parameter to read.
  void RunCommand(TListsHold hold) {
    LoadWorkedExample();
    engine.Encrypt();
    if (hold == TListsHold::Decrypt) {
      engine.SetEmbedded(TBitmap(*engine.Embedded()));
      engine.Decrypt();
    }
    lines.Hold(hold);
  }
};

TEST_P(RankingTest, EveryPixelFindsItsThreeLinesAndEachLineItsPixel) {
  RunCommand(GetParam());
  const bool encrypt = GetParam() == TListsHold::Encrypt;
  EXPECT_FALSE(lines.RankOf(1));  // not built before it is asked for
  EXPECT_EQ(lines.Ranking().MemoryBytes(), 0u);
  while (!lines.BuildRanking(1)) {
  }
  // At most four bytes a pixel.
  EXPECT_LE(lines.Ranking().MemoryBytes(), 4u * 6);
  for (std::int64_t index = 1; index <= 6; ++index) {
    const std::int64_t rank = RankIn(index);
    EXPECT_EQ(lines.RankOf(index), rank);
    const TPixelRows rows = lines.RowsOf(index);
    // After Encrypt the new picture list is in raster order, after Decrypt in ranking order. Pixel
    // 6, of rank 2, is thus at rows 5, 2, 5 or 5, 2, 2.
    EXPECT_EQ(rows, (TPixelRows{index - 1, rank, encrypt ? index - 1 : rank})) << index;
    EXPECT_EQ(lines.RasterIndexAt(TListKind::Unsort, *rows.unsort), index);
    EXPECT_EQ(lines.RasterIndexAt(TListKind::Sort, *rows.sort), index);
    EXPECT_EQ(lines.RasterIndexAt(TListKind::New, *rows.newPicture), index);
  }
  for (std::int64_t outside : {0, 7, -1}) EXPECT_EQ(lines.RowsOf(outside), (TPixelRows{})) << outside;
  for (TListKind list : {TListKind::Unsort, TListKind::Sort, TListKind::New}) {
    // Rows count from 0, so 6 is the first past the end.
    EXPECT_FALSE(lines.RasterIndexAt(list, 6));
    EXPECT_FALSE(lines.RasterIndexAt(list, -1));
  }
}

INSTANTIATE_TEST_SUITE_P(AfterEachCommand, RankingTest, ::testing::Values(TListsHold::Encrypt, TListsHold::Decrypt));

TEST_F(RankingTest, NewListsDropTheInverseAndNothingHeldFindsNothing) {
  RunCommand(TListsHold::Encrypt);
  while (!lines.BuildRanking(100)) {
  }
  EXPECT_EQ(lines.RankOf(6), 2);
  lines.Hold(TListsHold::Nothing);
  EXPECT_FALSE(lines.RankOf(6));
  EXPECT_EQ(lines.RowsOf(6), (TPixelRows{}));
  EXPECT_FALSE(lines.RasterIndexAt(TListKind::Sort, 0));
  EXPECT_EQ(lines.Ranking().MemoryBytes(), 0u);
  lines.Hold(TListsHold::Encrypt);
  // Holding the same kind of lists again does not bring the dropped inverse back.
  EXPECT_FALSE(lines.RankingComplete());
}

// A ranking larger than one slice, built in slices, gives the same positions
// as a straight count.
TEST(InverseRankingTest, SlicesBuildTheWholeInverse) {
  TRecordList ranking;
  constexpr std::uint32_t kPixels = 1000;
  // 1000 pixels share 251 values, so ties are common: i = 0 and i = 251 both give 0, and only the
  // index orders them.
  for (std::uint32_t i = 0; i < kPixels; ++i)
    ranking.AddValueFirst({static_cast<std::uint8_t>(i * 7919 % 251), 0, 0, 0, i + 1});
  ranking.SetSorted(true);
  TInverseRanking inverse;
  int slices = 0;
  while (!inverse.Advance(ranking, 64)) ++slices;
  // Counts the calls that returned unfinished, so the inverse really was built in several steps.
  EXPECT_GT(slices, 1);
  EXPECT_EQ(inverse.MemoryBytes(), 4u * kPixels);
  for (std::int64_t k = 0; k < kPixels; ++k) EXPECT_EQ(inverse.RankOf(ranking.ValueFirstAt(k).Index), k);
  inverse.Reset();
  EXPECT_FALSE(inverse.RankOf(1));
}
