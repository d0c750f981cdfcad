/*
 * Checks the attack bench on a small picture: a watermark is hidden in a random source, the marked
 * picture is attacked, and the figures measured afterwards are compared with known ones. Tests get
 * their figures through Run, which attacks and measures a list, or through Measure with a picture
 * changed beforehand. The second way lets a test flip exactly the bits it wants.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>

#include "../TestSupport.h"
#include "MarkedFixture.h"
#include "analysis/AttackBench.h"
#include "engine/PixelRanking.h"

namespace tessaly {
namespace {

using test::Flipped;

const std::vector<std::uint8_t> kWatermarkBytes = {0, 1, 8, 64, 73, 255, 2, 4};  // 4 x 2

// Members are initialised in the order they are declared, and marked, bench and carriers need the
// ones above them, so the order must stay. Of the 256 pixels the mark takes 10: 2 for the header
// and 8 for the payload.
class BenchTest : public ::testing::Test {
 protected:
  TBitmap source = test::RandomBitmap24(16, 16, 21);
  TBitmap watermark = test::MakeGrey8(4, 2, [](int x, int y) { return kWatermarkBytes[y * 4 + x]; });
  TBitmap marked = test::EncryptedWith(source, watermark);
  TAttackBench bench{source, marked, watermark};
  TRankOrder carriers = RankHead(source);

  // The resave spec is only a label here: Measure takes the picture as it is given, so the damage
  // already done to it is the whole attack.
  TAttackOutcome MeasureBitmap(const TBitmap& attacked) {
    return bench.Measure(ParseAttackList("resave")[0], TAttackPicture::FromBitmap(attacked));
  }
};

TEST_F(BenchTest, ResaveComesBackExact) {
  const auto rows = bench.Run(ParseAttackList("resave"));
  ASSERT_EQ(rows.size(), 1u);
  const TAttackOutcome& r = rows[0];
  EXPECT_TRUE(r.Exact);
  EXPECT_TRUE(r.Header);
  EXPECT_EQ(r.BitErrorRate, 0.0);
  EXPECT_FALSE(r.Psnr);
  EXPECT_EQ(r.Ssim, 1.0);
  EXPECT_DOUBLE_EQ(r.Nc.value(), 1.0);
  EXPECT_DOUBLE_EQ(r.Ncc.value(), 1.0);
  ASSERT_TRUE(r.Rebuilt);
  EXPECT_EQ(r.Rebuilt->Width, 4);
  EXPECT_EQ(r.Rebuilt->Height, 2);
  EXPECT_EQ(r.Rebuilt->Grey, kWatermarkBytes);
  EXPECT_EQ(test::PixelAt(r.Rebuilt->ToBitmap(), 1, 1), (test::Rgb{255, 255, 255}));
}

// lowbits:1 clears payload bits 6 (red), 3 (green) and 0 (blue): mask 0x49.
// The bytes lose 0, 1, 1, 1, 3, 3, 0, 0 bits; the header 2 and 4 none.
TEST_F(BenchTest, LowBitsOneLosesTheBitsCountedByHand) {
  const TAttackOutcome r = bench.Run(ParseAttackList("lowbits:1"))[0];
  EXPECT_DOUBLE_EQ(r.BitErrorRate.value(), 9.0 / 64);
  EXPECT_TRUE(r.Header);
  EXPECT_FALSE(r.Exact);
  double ab = 0, aa = 0, bb = 0;
  for (const int b : kWatermarkBytes) {
    const int a = b & ~0x49;
    ab += a * b, aa += a * a, bb += b * b;
  }
  EXPECT_DOUBLE_EQ(r.Nc.value(), ab / std::sqrt(aa * bb));
  ASSERT_TRUE(r.Psnr);
  EXPECT_GT(*r.Psnr, 40);
}

// The last three arguments of Flipped are masks for blue, green and red, which hold bits 0 to 2, 3
// to 5 and 6 to 7 of the byte. Height 2 thus becomes 2 xor 1 = 3, then 2 xor 2 = 0, and with 5, 7,
// 3 (0xFD together) 255.
TEST_F(BenchTest, HeaderLost) {
  // Height 2 read as 3: the payload is intact, the header is not.
  TAttackOutcome r = MeasureBitmap(Flipped(marked, carriers[0], 1, 0, 0));
  EXPECT_FALSE(r.Header);
  EXPECT_FALSE(r.Exact);
  EXPECT_EQ(r.BitErrorRate, 0.0);
  ASSERT_TRUE(r.Rebuilt);
  EXPECT_EQ(r.Rebuilt->Height, 3);
  // Height 0: nothing to rebuild.
  EXPECT_FALSE(MeasureBitmap(Flipped(marked, carriers[0], 2, 0, 0)).Rebuilt);
  // Height 255: 2 + 4 x 255 carriers, more than 256 pixels hold.
  EXPECT_FALSE(MeasureBitmap(Flipped(marked, carriers[0], 5, 7, 3)).Rebuilt);
}

TEST_F(BenchTest, OutcomesDependNeitherOnThreadsNorOnTheList) {
  const auto list = ParseAttackList("noise,saltpepper,jpeg:50,rotate:2");
  const auto one = bench.Run(list, {.Seed = 3, .Jobs = 1});
  const auto three = bench.Run(list, {.Seed = 3, .Jobs = 3});
  const auto alone = bench.Run(ParseAttackList("noise:2"), {.Seed = 3});
  ASSERT_EQ(one.size(), list.size());
  ASSERT_EQ(three.size(), list.size());
  for (std::size_t i = 0; i < list.size(); ++i) {
    EXPECT_EQ(one[i].Attack, list[i]);
    EXPECT_EQ(one[i].Psnr, three[i].Psnr) << list[i].Name();
    EXPECT_EQ(one[i].Ssim, three[i].Ssim) << list[i].Name();
    EXPECT_EQ(one[i].BitErrorRate, three[i].BitErrorRate) << list[i].Name();
  }
  EXPECT_EQ(one[3].Attack.Name(), "noise:2");
  // noise:2 is fourth in the list and first when run alone, so equal figures show that its random
  // numbers do not depend on its place or on the attacks before it.
  EXPECT_EQ(one[3].Psnr, alone[0].Psnr);
  EXPECT_EQ(one[3].BitErrorRate, alone[0].BitErrorRate);
  EXPECT_NE(bench.Run(ParseAttackList("noise:2"), {.Seed = 4})[0].Psnr, alone[0].Psnr);
}

TEST_F(BenchTest, ReportsEachAttackOnceWithItsPicture) {
  std::mutex lock;
  std::vector<std::size_t> seen;
  TBenchOptions options;
  options.Jobs = 2;
  // With two jobs the callback may run on different threads and in any order, hence the lock
  // around seen and the sort before comparing.
  options.OnDone = [&](std::size_t i, const TAttackOutcome&, const TAttackPicture& p) {
    const std::lock_guard guard(lock);
    EXPECT_EQ(p.Width(), 16);
    seen.push_back(i);
  };
  const auto rows = bench.Run(ParseAttackList("flip,crop,jpeg:90"), options);
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(rows.size(), 6u);
}

TEST_F(BenchTest, CancelledBeforeTheStartRunsNothing) {
  const std::atomic<bool> cancel{true};
  TBenchOptions options;
  options.Cancel = &cancel;
  EXPECT_TRUE(bench.Run(StandardAttacks(), options).empty());
}

// The hidden bits of a picture of another size have no figure: their carriers are gone.
TEST_F(BenchTest, AnotherSizeHasNoFigures) {
  const TAttackSpec cut = ParseAttackList("cut:50")[0];
  TAttackPicture attacked;
  ApplyAttack(cut, bench.Marked(), 1, attacked);
  const TAttackOutcome o = bench.Measure(cut, attacked);
  EXPECT_FALSE(o.SameSize);
  EXPECT_FALSE(o.Psnr || o.Ssim || o.BitErrorRate || o.Nc || o.Ncc || o.Rebuilt);
  EXPECT_FALSE(o.Header || o.Exact);
}

TEST_F(BenchTest, RefusesPicturesThatDoNotMatch) {
  EXPECT_THROW(TAttackBench(source, test::RandomBitmap24(16, 15, 1), watermark), std::invalid_argument);
  // 16 x 16 watermark pixels plus 2 for the header need 258 carriers, and the picture has 256.
  EXPECT_THROW(TAttackBench(source, marked, test::MakeGrey8(16, 16, [](int, int) { return 0; })),
               std::invalid_argument);
}

// Width 0 leaves no payload bits, so an error rate would divide by zero; the payload figures stay
// unset, while the result still counts as exact.
TEST(Bench, EmptyWatermarkHasNoPayloadFigures) {
  const TBitmap source = test::RandomBitmap24(4, 4, 2);
  const TBitmap empty = test::MakeGrey8(0, 3, [](int, int) { return 0; });
  const TAttackBench bench(source, test::EncryptedWith(source, empty), empty);
  const TAttackOutcome r = bench.Run(ParseAttackList("resave"))[0];
  EXPECT_TRUE(r.Exact);
  EXPECT_FALSE(r.BitErrorRate);
  EXPECT_FALSE(r.Nc);
  EXPECT_FALSE(r.Rebuilt);
}

}  // namespace
}  // namespace tessaly
