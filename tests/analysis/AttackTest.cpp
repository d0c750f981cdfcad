/*
 * Checks how attack lists are parsed and what the attacks do to small pictures, mostly by
 * computing the expected bytes a second way: by plain arithmetic, by direct OpenCV calls or with
 * the cjpeg and djpeg tools. Attacked() is the usual path: it parses a name, applies the resulting
 * spec to a picture and hands back the result. Pixels are read as rows from the top, three bytes
 * each in the order blue, green, red. Bytes are compared exactly; the tests of random noise check
 * statistics within a tolerance instead.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "../TestSupport.h"
#include "analysis/Attacks.h"
#include "platform/Error.h"

namespace tessaly {
namespace {

using test::RandomBitmap24;

TAttackPicture Random(int w, int h, unsigned seed) { return TAttackPicture::FromBitmap(RandomBitmap24(w, h, seed)); }

// Only the first spec of the parsed list is used, and at(0) throws on an empty one. A family name
// without a strength may stand for several specs, as median does, so callers give the strength
// unless the attack takes none.
TAttackPicture Attacked(const std::string& name, const TAttackPicture& marked, std::uint64_t seed = 1) {
  TAttackPicture out;
  ApplyAttack(ParseAttackList(name).at(0), marked, seed, out);
  return out;
}

std::vector<std::uint8_t> Bytes(const TAttackPicture& p) { return {p.Data(), p.Data() + p.Bytes()}; }

// ---- the list syntax

struct ListCase {
  const char* text;
  std::vector<std::string> names;
};

class AttackListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(AttackListTest, ReadsInBenchOrder) {
  std::vector<std::string> names;
  for (const auto& a : ParseAttackList(GetParam().text)) names.push_back(a.Name());
  EXPECT_EQ(names, GetParam().names);
}

// The written order has no effect: jpeg:85 comes out before flip, crop before erase, and scale
// strengths ascend. A bare name gives all its listed strengths, and strengths equal as numbers are
// one: noise:2.0 merges with noise:2, brightness:-0 becomes brightness:0.
INSTANTIATE_TEST_SUITE_P(
    Lists, AttackListTest,
    ::testing::Values(ListCase{"median", {"median:3", "median:5"}},
                      ListCase{"flip, jpeg:85,resave", {"resave", "jpeg:85", "flip"}},
                      ListCase{"scale:3,scale:0.5,scale:0.6", {"scale:0.5", "scale:0.6", "scale:3"}},
                      ListCase{"noise:2,noise:2.0,brightness:-0", {"noise:2", "brightness:0"}},
                      ListCase{"erase:25,crop", {"crop:1", "crop:5", "crop:10", "crop:25", "erase:25"}}));

// A set joined with one of its own members must gain nothing, hence sharpen,standard equals
// standard. The count and both ends are fixed here, so adding an attack to the set means changing
// this test.
TEST(AttackList, StandardIsEveryListedStrengthOnce) {
  const auto standard = ParseAttackList("standard");
  EXPECT_EQ(standard.size(), 52u);
  EXPECT_EQ(ParseAttackList("all"), standard);
  EXPECT_EQ(ParseAttackList("sharpen,standard"), standard);
  EXPECT_EQ(standard.front().Name(), "resave");
  EXPECT_EQ(standard.back().Name(), "flip");
  EXPECT_EQ(standard[1].FileStem(), "jpeg-100");
}

class BadAttackListTest : public ::testing::TestWithParam<const char*> {};

TEST_P(BadAttackListTest, IsRefused) { EXPECT_THROW(ParseAttackList(GetParam()), EBadAttackList); }

// Each value breaks a rule: an empty list or item, an unknown name, a missing strength, one out of
// range or not finite, a fraction where a whole number is due, an even median size, a strength for
// resave, which takes none, or trailing characters.
INSTANTIATE_TEST_SUITE_P(Lists, BadAttackListTest,
                         ::testing::Values("", "jpg", "jpeg,,noise", "jpeg:", "jpeg:0", "jpeg:101", "jpeg:50.5",
                                           "median:4", "blur:-3", "resave:1", "noise:0", "noise:nan", "noise:inf",
                                           "scale:5", "saltpepper:1.5", "lowbits:9", "crop:101", "jpeg:5x", "gamma:0"));

TEST(AttackList, SharingIsItsOwnSetInItsOwnOrder) {
  const auto sharing = ParseAttackList("sharing");
  EXPECT_EQ(sharing, SharingAttacks());
  std::vector<std::string> names;
  for (const auto& a : sharing) names.push_back(a.Name());
  for (const char* name : {"jpeg:90", "jpeg:30", "webp:75", "resize:0.5", "resize:2", "height:1080", "cut:50",
                           "turn:-5", "brightness:-20", "gamma:1.25", "grey", "noise:10", "blur:5", "median:3",
                           "sharpen", "resize:0.75+jpeg:75", "cut:60+jpeg:75", "turn:1+resize:0.9+jpeg:80"})
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
  EXPECT_EQ(names.front(), "jpeg:90");
  EXPECT_EQ(names.back(), "resize:0.5+jpeg:75");
  EXPECT_EQ(sharing.back().FileStem(), "resize-0.5+jpeg-75");
  // standard keeps its own attacks: none of the sharing families
  for (const auto& a : StandardAttacks()) EXPECT_TRUE(FamilyOf(a.Kind).Standard) << a.Name();
}

// Runs the same fixture under another prefix, which GoogleTest needs to tell the two sets of cases
// apart. Chains come after single attacks and keep their links in the written order, as in
// jpeg:75+cut:50; spaces around the plus do not make a chain different.
INSTANTIATE_TEST_SUITE_P(Sharing, AttackListTest,
                         ::testing::Values(ListCase{"turn", {"turn:0.5", "turn:1", "turn:-2", "turn:5", "turn:-5"}},
                                           ListCase{"jpeg:75+cut:50, resize:1.25, grey",
                                                    {"resize:1.25", "grey", "jpeg:75+cut:50"}},
                                           ListCase{"resize:0.5 + jpeg:75,resize:0.5+jpeg:75,sharpen+grey",
                                                    {"resize:0.5+jpeg:75", "sharpen+grey"}}));

// A link of a chain has to be one definite attack, so jpeg+cut:50, where jpeg lacks its strength,
// and sharing+grey are refused, as are empty links at the start, middle or end.
INSTANTIATE_TEST_SUITE_P(Sharing, BadAttackListTest,
                         ::testing::Values("cut:0", "cut:101", "resize:0", "resize:5", "height:0", "height:1.5",
                                           "webp:101", "grey:1", "turn:361", "jpeg+cut:50", "cut:50+", "+grey",
                                           "jpeg:75++grey", "sharing+grey"));

TEST(AttackList, ErrorNamesTheStrengthTaken) {
  try {
    ParseAttackList("jpeg:101");
    FAIL();
  } catch (const EBadAttackList& e) {
    EXPECT_STREQ(e.what(), "bad strength '101' of jpeg: it takes a whole number from 1 to 100");
  }
}

// ---- the attacks, each against a computation of its own

struct PixelCase {
  const char* attack;
  std::function<int(int)> byte;  // the new value of every byte
};

class PixelAttackTest : public ::testing::TestWithParam<PixelCase> {};

// The 7 x 5 picture has 105 bytes, so at most 105 of the 256 byte values are tried; GammaTableEnds
// adds 0, 64 and 255 for gamma.
TEST_P(PixelAttackTest, ChangesEveryByteAsDefined) {
  const TAttackPicture marked = Random(7, 5, 3);
  const TAttackPicture out = Attacked(GetParam().attack, marked);
  for (std::size_t i = 0; i < marked.Bytes(); ++i) ASSERT_EQ(out.Data()[i], GetParam().byte(marked.Data()[i])) << i;
}

INSTANTIATE_TEST_SUITE_P(Attacks, PixelAttackTest,
                         ::testing::Values(PixelCase{"brightness:5", [](int v) { return std::min(v + 5, 255); }},
                                           PixelCase{"brightness:-5", [](int v) { return std::max(v - 5, 0); }},
                                           PixelCase{"lowbits:1", [](int v) { return v & 0xFE; }},
                                           PixelCase{"lowbits:2", [](int v) { return v & 0xFC; }},
                                           PixelCase{"gamma:1.2",
                                                     [](int v) {
                                                       // Rounds half up: 64 gives 255 * (64 / 255)^1.2 =
                                                       // 48.54, so 49.
                                                       return static_cast<int>(
                                                           std::floor(std::pow(v / 255.0, 1.2) * 255 + 0.5));
                                                     }},
                                           PixelCase{"resave", [](int v) { return v; }}));

// Bytes 1 and 2 are not written here, so expecting 0 from byte 1 also relies on a new picture
// being zeroed.
TEST(Attack, GammaTableEnds) {
  TAttackPicture p(2, 1);
  p.Data()[3] = p.Data()[4] = p.Data()[5] = 255;
  p.Data()[0] = 64;
  const TAttackPicture out = Attacked("gamma:0.8", p);
  EXPECT_EQ(out.Data()[0], 84);  // 255 (64/255)^0.8 = 84.4
  EXPECT_EQ(out.Data()[1], 0);
  EXPECT_EQ(out.Data()[5], 255);
}

// Rectangles are half open: x1 and y1 are the first column and row past the black. Corners left
// out are 0, which makes a rectangle empty, so crop:1 on 10 x 10 expects no change.
struct BlackCase {
  const char* attack;
  int width, height;
  int x0, y0, x1, y1;                  // the black rectangle; the rest untouched
  int x2 = 0, y2 = 0, x3 = 0, y3 = 0;  // a second one
};

class BlackingAttackTest : public ::testing::TestWithParam<BlackCase> {};

TEST_P(BlackingAttackTest, BlacksOutExactlyTheArea) {
  const BlackCase& c = GetParam();
  const TAttackPicture marked = Random(c.width, c.height, 5);
  const TAttackPicture out = Attacked(c.attack, marked);
  for (int y = 0; y < c.height; ++y)
    for (int x = 0; x < c.width; ++x) {
      const bool black =
          (x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1) || (x >= c.x2 && x < c.x3 && y >= c.y2 && y < c.y3);
      for (int ch = 0; ch < 3; ++ch)
        ASSERT_EQ(out.Row(y)[3 * x + ch], black ? 0 : marked.Row(y)[3 * x + ch]) << x << "," << y;
    }
}

// crop blackens that percentage of the columns at the right and of the rows at the bottom; erase
// blackens a centred square of that percentage of the area. For erase:25 on 20 x 3 the side is
// sqrt(0.25 * 60) = 3.87, rounded to 4 and cut to the 3 rows there are, from column (20 - 4) / 2 =
// 8.
INSTANTIATE_TEST_SUITE_P(Attacks, BlackingAttackTest,
                         ::testing::Values(BlackCase{"crop:25", 8, 4, 6, 0, 8, 4, 0, 3, 8, 4},  // 2 columns, 1 row
                                           BlackCase{"crop:10", 15, 25, 13, 0, 15, 25, 0, 22, 15,
                                                     25},                              // 1.5 -> 2, 2.5 -> 3
                                           BlackCase{"crop:1", 10, 10},                // 0.1 -> none
                                           BlackCase{"erase:25", 8, 8, 2, 2, 6, 6},    // side 4
                                           BlackCase{"erase:25", 20, 3, 8, 0, 12, 3},  // side 4, 4 x 3
                                           BlackCase{"erase:5", 9, 7, 3, 2, 5, 4}));   // side round(1.77) = 2

cv::Mat MatOf(const TAttackPicture& p) {
  cv::Mat m(p.Height(), p.Width(), CV_8UC3);
  for (int y = 0; y < p.Height(); ++y) std::memcpy(m.ptr(y), p.Row(y), p.Stride());
  return m;
}

struct OpenCvCase {
  const char* attack;
  std::function<void(const cv::Mat&, cv::Mat&)> call;
};

class OpenCvAttackTest : public ::testing::TestWithParam<OpenCvCase> {};

// The range from datastart to dataend is the pixels alone because OpenCV's newly allocated output
// has no gaps between rows. The last check keeps a case from passing when neither side changes
// anything.
TEST_P(OpenCvAttackTest, IsTheOpenCvCallOnRowsFromTheTop) {
  const TAttackPicture marked = Random(17, 12, 9);
  const TAttackPicture out = Attacked(GetParam().attack, marked);
  cv::Mat expected;
  GetParam().call(MatOf(marked), expected);
  ASSERT_EQ(expected.rows, 12);
  ASSERT_EQ(expected.cols, 17);
  EXPECT_EQ(Bytes(out), std::vector<std::uint8_t>(expected.datastart, expected.dataend));
  EXPECT_NE(Bytes(out), Bytes(marked));
}

// contrast:1.1 pivots on mid grey: v becomes 1.1 v - 12.8, so 128 stays 128 and 228 becomes 238.
INSTANTIATE_TEST_SUITE_P(
    Attacks, OpenCvAttackTest,
    ::testing::Values(OpenCvCase{"median:5", [](const cv::Mat& s, cv::Mat& d) { cv::medianBlur(s, d, 5); }},
                      OpenCvCase{"blur:3",
                                 [](const cv::Mat& s, cv::Mat& d) {
                                   cv::GaussianBlur(s, d, {3, 3}, 0);
                                 }},
                      OpenCvCase{"sharpen",
                                 [](const cv::Mat& s, cv::Mat& d) {
                                   const cv::Mat kernel = (cv::Mat_<float>(3, 3) << 0, -1, 0, -1, 5, -1, 0, -1, 0);
                                   cv::filter2D(s, d, -1, kernel);
                                 }},
                      OpenCvCase{"contrast:1.1",
                                 [](const cv::Mat& s, cv::Mat& d) { s.convertTo(d, -1, 1.1, 128 * (1 - 1.1)); }},
                      OpenCvCase{"scale:0.5",  // 17 x 12 -> round(8.5) x 6 = 9 x 6
                                 [](const cv::Mat& s, cv::Mat& d) {
                                   cv::Mat t;
                                   cv::resize(s, t, {9, 6}, 0, 0, cv::INTER_LINEAR);
                                   cv::resize(t, d, s.size(), 0, 0, cv::INTER_LINEAR);
                                 }},
                      OpenCvCase{"rotate:5",
                                 [](const cv::Mat& s, cv::Mat& d) {
                                   // (8, 5.5) is ((17 - 1) / 2, (12 - 1) / 2), the middle of the
                                   // pixel centres; (8.5, 6) would shift the result.
                                   cv::warpAffine(s, d, cv::getRotationMatrix2D({8, 5.5}, 5, 1), s.size(),
                                                  cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar::all(0));
                                 }},
                      OpenCvCase{"flip", [](const cv::Mat& s, cv::Mat& d) { cv::flip(s, d, 1); }}));

TEST(Attack, FlipMirrorsEachRow) {
  const TAttackPicture marked = Random(5, 3, 2);
  const TAttackPicture out = Attacked("flip", marked);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(std::memcmp(out.Row(y) + 3 * x, marked.Row(y) + 3 * (4 - x), 3), 0);
}

// cjpeg and djpeg run libjpeg-turbo with the same defaults: baseline 4:2:0,
// islow DCT, the library's decoder.
TEST(Attack, JpegIsWhatCjpegAndDjpegGive) {
  if (std::system("command -v cjpeg >/dev/null && command -v djpeg >/dev/null") != 0) GTEST_SKIP() << "no cjpeg";
  const TAttackPicture marked = Random(21, 13, 4);
  const test::TempDir dir;
  const std::string in = dir.File("in.ppm"), out = dir.File("out.ppm");
  std::string ppm = "P6\n21 13\n255\n";
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 21; ++x)
      for (int c = 2; c >= 0; --c) ppm += static_cast<char>(marked.Row(y)[3 * x + c]);
  test::WriteFile(in, std::vector<std::uint8_t>(ppm.begin(), ppm.end()));
  ASSERT_EQ(std::system(("cjpeg -quality 50 '" + in + "' | djpeg -pnm > '" + out + "'").c_str()), 0);
  const std::vector<std::uint8_t> back = test::ReadFile(out);
  ASSERT_EQ(back.size(), ppm.size());
  const TAttackPicture attacked = Attacked("jpeg:50", marked);
  // Both files end in 3 * 21 * 13 = 819 bytes of pixels, so start skips the 13 bytes of header.
  // PPM stores red first, hence the index 2 - c.
  const std::size_t start = ppm.size() - 3 * 21 * 13;
  for (std::size_t i = 0; i < 21 * 13; ++i)
    for (int c = 0; c < 3; ++c) ASSERT_EQ(attacked.Data()[3 * i + c], back[start + 3 * i + 2 - c]) << i;
}

// ---- seeded attacks

TEST(Attack, SeedsRepeatAndDiffer) {
  const TAttackPicture marked = Random(9, 8, 1);
  for (const char* name : {"noise:2", "saltpepper:0.05"}) {
    EXPECT_EQ(Bytes(Attacked(name, marked, 7)), Bytes(Attacked(name, marked, 7))) << name;
    EXPECT_NE(Bytes(Attacked(name, marked, 7)), Bytes(Attacked(name, marked, 8))) << name;
  }
  // Each seeded attack has a generator of its own.
  EXPECT_NE(AttackSeed(ParseAttackList("noise:2")[0], 1), AttackSeed(ParseAttackList("noise:1")[0], 1));
  const TAttackSpec noise = ParseAttackList("noise:2")[0];
  // Holds when the seed is xored into a value belonging to the attack: (a ^ 0) ^ (a ^ 5) = 5.
  // Different seeds then cannot give one attack the same generator seed.
  EXPECT_EQ(AttackSeed(noise, 0) ^ AttackSeed(noise, 5), 5u);
}

// Grey 128 lies more than 12 standard deviations from 0 and from 255, so clamping does not narrow
// the spread. With 64 * 64 * 3 = 12288 samples the mean strays by about 10 / sqrt(12288) = 0.09,
// well within 0.3.
TEST(Attack, NoiseHasTheStandardDeviationAsked) {
  TAttackPicture grey(64, 64);
  std::memset(grey.Data(), 128, grey.Bytes());
  const TAttackPicture out = Attacked("noise:10", grey);
  double sum = 0, squares = 0;
  for (std::size_t i = 0; i < out.Bytes(); ++i) {
    const double d = out.Data()[i] - 128.0;
    sum += d;
    squares += d * d;
  }
  const double n = static_cast<double>(out.Bytes());
  EXPECT_NEAR(sum / n, 0, 0.3);
  EXPECT_NEAR(std::sqrt(squares / n), 10, 0.3);
}

// A share of 0.05 of 10000 pixels is 500, half black and half white. A pixel counts only when all
// three bytes agree, so noise put on single channels would fail the test.
TEST(Attack, SaltAndPepperBlackensAndWhitensWholePixels) {
  TAttackPicture grey(100, 100);
  std::memset(grey.Data(), 128, grey.Bytes());
  const TAttackPicture out = Attacked("saltpepper:0.05", grey);
  int black = 0, white = 0;
  for (std::size_t i = 0; i < out.Bytes(); i += 3) {
    black += out.Data()[i] == 0 && out.Data()[i + 1] == 0 && out.Data()[i + 2] == 0;
    white += out.Data()[i] == 255 && out.Data()[i + 1] == 255 && out.Data()[i + 2] == 255;
  }
  EXPECT_NEAR(black, 250, 60);
  EXPECT_NEAR(white, 250, 60);
}

// The sharing attacks that change the size: central cuts, resizing, turns
// cropped to the largest upright rectangle of the picture's proportions.
TEST(Attack, SharingSizes) {
  // Every case starts from 120 x 80. height:40 halves the width too, to keep the proportions;
  // turn:0 still gives up two columns and two rows; a chain shows the size after its last link.
  const struct {
    const char* name;
    int width, height;
  } cases[] = {{"cut:50", 60, 40},          {"cut:80", 96, 64},
               {"resize:0.5", 60, 40},      {"resize:2", 240, 160},
               {"height:40", 60, 40},       {"turn:0", 118, 78},
               {"turn:5", 104, 68},         {"webp:75", 120, 80},
               {"grey", 120, 80},           {"resize:0.5+jpeg:75", 60, 40},
               {"cut:50+resize:2", 120, 80}};
  const TAttackPicture marked = Random(120, 80, 3);
  for (const auto& c : cases) {
    const TAttackPicture out = Attacked(c.name, marked);
    EXPECT_EQ(out.Width(), c.width) << c.name;
    EXPECT_EQ(out.Height(), c.height) << c.name;
  }
  // A cut is the centre, byte for byte.
  const TAttackPicture cut = Attacked("cut:50", marked);
  // The cut starts at column (120 - 60) / 2 = 30 and row (80 - 40) / 2 = 20.
  for (int y = 0; y < cut.Height(); ++y)
    ASSERT_EQ(0, std::memcmp(cut.Row(y), marked.Row(y + 20) + 3 * 30, cut.Stride())) << y;
  EXPECT_THROW(Attacked("height:400", marked), EPlatformError);  // more than 4 times the height
  // Each link is within resize's own limit of 4, but together they enlarge each side 256 times, to
  // 30720 x 20480.
  EXPECT_THROW(Attacked("resize:4+resize:4+resize:4+resize:4", marked), EPlatformError);  // past kMaxPixels
}

// A chain is its attacks one after the other.
TEST(Attack, ChainIsEachAttackInTurn) {
  // Each link gets the caller's seed unchanged: the chain's noise must equal that of noise:2 run
  // alone with seed 5 on the halved picture.
  const TAttackPicture marked = Random(64, 48, 4);
  EXPECT_EQ(Bytes(Attacked("resize:0.5+noise:2", marked, 5)),
            Bytes(Attacked("noise:2", Attacked("resize:0.5", marked, 5), 5)));
}

// An empty picture must pass through without an exception, even for height:1080, which the next
// test has to leave out for a picture 2 rows high.
TEST(Attack, EmptyPictureStaysEmpty) {
  for (const auto& a : SharingAttacks()) {
    TAttackPicture out;
    ApplyAttack(a, TAttackPicture(), 1, out);
    EXPECT_EQ(out.Bytes(), 0u) << a.Name();
  }
  for (const auto& a : StandardAttacks()) {
    TAttackPicture out;
    ApplyAttack(a, TAttackPicture(), 1, out);
    EXPECT_EQ(out.Bytes(), 0u) << a.Name();
  }
}

// A 1 x 2 picture is 6 bytes. Standard attacks keep the size, so exactly 6 must come back; sharing
// attacks may change it, but have to leave at least one pixel.
TEST(Attack, TinyPicturesSurviveEveryAttack) {
  for (const auto& a : StandardAttacks()) {
    TAttackPicture out;
    ASSERT_NO_THROW(ApplyAttack(a, Random(1, 2, 1), 1, out)) << a.Name();
    EXPECT_EQ(out.Bytes(), 6u) << a.Name();
  }
  for (const auto& a : SharingAttacks()) {
    if (a.Kind == TAttackKind::Height) continue;  // 1080 lines: more than 4 times 2
    TAttackPicture out;
    ASSERT_NO_THROW(ApplyAttack(a, Random(1, 2, 1), 1, out)) << a.Name();
    EXPECT_GT(out.Bytes(), 0u) << a.Name();
  }
}

}  // namespace
}  // namespace tessaly
