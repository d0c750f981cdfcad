// The robust mark: what it survives (a table of attacks on a small picture
// made in code), what it must not find, the payload's forms, refusals, and
// the mark together with Encrypt's hidden bits.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>

#include "../TestSupport.h"
#include "RobustFixture.h"
#include "analysis/AttackReshape.h"
#include "analysis/Attacks.h"
#include "analysis/Figures.h"
#include "analysis/RobustAttackBench.h"
#include "cli/AnalysisRun.h"
#include "engine/CryptEngine.h"
#include "engine/Marking.h"
#include "pictures/Bitmap.h"
#include "robust/RobustMark.h"

using namespace tessaly;
using tessaly::test::Textured;

namespace {

constexpr std::string_view kKey = "test key";

const TRobustPayload kPayload = TRobustPayload::FromText("Tessaly");

// Marks the picture once, on the first call, and hands out the same bitmap after that. The tables
// below are built before main runs, so they reach it only through lambdas that run inside a test.
const TBitmap& Marked() {
  static const TBitmap marked = [] {
    TBitmap b = Textured().ToBitmap();
    RobustMark(b, kPayload, kKey);
    return b;
  }();
  return marked;
}

// An attack of the bench by its name ("jpeg:90", "resize:0.75+jpeg:75").
std::function<TAttackPicture(const TAttackPicture&)> Named(const char* name) {
  // The lambda keeps the pointer, not a copy of the name, so the name has to outlive it, as a
  // string literal does. Parsing waits until the attack is applied, so a wrong name fails in its
  // own test and not while the table is built.
  return [name](const TAttackPicture& p) {
    TAttackPicture out;
    // Takes the first attack of the parsed list only. Steps joined by "+" count as one attack,
    // while a comma would start a second one, which would be dropped here.
    ApplyAttack(ParseAttackList(name).at(0), p, 1, out);
    return out;
  };
}

struct TAttackCase {
  const char* name;
  std::function<TAttackPicture(const TAttackPicture&)> attack;
  // Both are relative to the marked picture: half the size is 0.5, and a turn is given in degrees
  // with its sign. A crop changes neither, so its row has 1 and 0.
  double scale, rotation;  // what the reader should report
};

// googletest calls this to show the parameter; without it a failure would print the struct's raw
// bytes.
void PrintTo(const TAttackCase& c, std::ostream* out) { *out << c.name; }

// The bench's attacks, and crops away from the centre and a turn that keeps
// its black corners, which the bench's sets leave out.
const TAttackCase kSurvived[] = {
    {"resave", Named("resave"), 1, 0},
    {"jpeg_90", Named("jpeg:90"), 1, 0},
    {"jpeg_50", Named("jpeg:50"), 1, 0},
    {"jpeg_30", Named("jpeg:30"), 1, 0},
    {"webp_75", Named("webp:75"), 1, 0},
    {"resize_half", Named("resize:0.5"), 0.5, 0},
    {"resize_0_8", Named("resize:0.8"), 0.8, 0},
    {"resize_double", Named("resize:2"), 2, 0},
    {"crop_half_corner", [](const TAttackPicture& p) { return CroppedPicture(p, 256, 256, 256, 256); }, 1, 0},
    {"crop_odd_offset", [](const TAttackPicture& p) { return CroppedPicture(p, 77, 141, 320, 300); }, 1, 0},
    {"cut_60", Named("cut:60"), 1, 0},
    {"turn_1", Named("turn:1"), 1, 1},
    {"turn_minus_5", Named("turn:-5"), 1, -5},
    {"rotate_3_black_corners", [](const TAttackPicture& p) { return RotatedPicture(p, 3, false); }, 1, 3},
    {"brightness_plus_20", Named("brightness:20"), 1, 0},
    {"contrast_0_8", Named("contrast:0.8"), 1, 0},
    {"gamma_1_25", Named("gamma:1.25"), 1, 0},
    {"grey", Named("grey"), 1, 0},
    {"noise_10", Named("noise:10"), 1, 0},
    {"blur_5", Named("blur:5"), 1, 0},
    {"median_3", Named("median:3"), 1, 0},
    {"sharpen", Named("sharpen"), 1, 0},
    {"resize_0_75_then_jpeg_75", Named("resize:0.75+jpeg:75"), 0.75, 0},
    {"crop_then_jpeg_75",
     [](const TAttackPicture& p) { return Named("jpeg:75")(CroppedPicture(p, 100, 60, 300, 330)); }, 1, 0},
    {"turn_1_resize_0_9_jpeg_80", Named("turn:1+resize:0.9+jpeg:80"), 0.9, 1},
};

class RobustSurvives : public ::testing::TestWithParam<TAttackCase> {};

TEST_P(RobustSurvives, ReadsTheExactPayloadBack) {
  const TAttackCase& c = GetParam();
  const TBitmap attacked = c.attack(TAttackPicture::FromBitmap(Marked())).ToBitmap();
  const TRobustReading r = RobustRead(attacked, kKey);
  // Stops here when nothing is found, since the values checked below only mean something for a
  // found mark.
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.Payload, kPayload);
  // The tolerance grows with the scale, 0.005 at half size and 0.02 at double size, while the one
  // for the rotation is the same for every attack.
  EXPECT_NEAR(r.Scale, c.scale, 0.01 * c.scale);
  EXPECT_NEAR(r.Rotation, c.rotation, 0.15);
  EXPECT_GT(r.Confidence, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Attacks, RobustSurvives, ::testing::ValuesIn(kSurvived),
                         [](const auto& info) { return std::string(info.param.name); });

// The bench's robust mark: sharing attacks read back, figures of the raw bits.
TEST(RobustAttackBench, ReadsSharingAttacksBack) {
  const TRobustAttackBench bench(Textured().ToBitmap(), kPayload, std::string(kKey));
  TBenchOptions options;
  options.Jobs = 2;
  // The last entry is a chain of two steps but gives a single row, hence the four rows expected
  // below.
  const auto rows = bench.Run(ParseAttackList("jpeg:75,cut:60,turn:1,resize:0.75+jpeg:75"), options);
  ASSERT_EQ(rows.size(), 4u);
  for (const TAttackOutcome& r : rows) {
    EXPECT_EQ(r.Scheme, TMarkScheme::Robust);
    EXPECT_TRUE(r.Read) << r.Attack.Name();
    // Must come before the next check, which dereferences the optional.
    ASSERT_TRUE(r.BitErrorRate) << r.Attack.Name();
    EXPECT_LT(*r.BitErrorRate, 0.25) << r.Attack.Name();  // chance is 0.5
    // Of these four attacks only the plain JPEG keeps the picture's size. The chain ends in a JPEG
    // too, but was resized before it, and must not count as one. PSNR compares pixel by pixel, so
    // it is there only when the sizes agree.
    EXPECT_EQ(r.SameSize, r.Attack.Kind == TAttackKind::Jpeg) << r.Attack.Name();
    EXPECT_EQ(r.Psnr.has_value(), r.SameSize) << r.Attack.Name();
  }
  // Without the mark the raw bits are a coin's throws; too small, there are none.
  const TRobustReading unmarked = RobustRead(Textured().ToBitmap(), kKey);
  const auto chance = RobustRawBitErrorRate(unmarked, kPayload, kKey, 512, 512);
  ASSERT_TRUE(chance);
  // Accepts 0.35 to 0.65, which stays clear of the 0.25 that the attacked pictures above must
  // remain under.
  EXPECT_NEAR(*chance, 0.5, 0.15);
  EXPECT_FALSE(RobustRawBitErrorRate(RobustRead(TBitmap(), kKey), kPayload, kKey, 512, 512));
  // The bench refuses in its constructor, before any attack is run: the picture is only 100 wide.
  EXPECT_THROW(TRobustAttackBench(test::RandomBitmap24(100, 300, 1), kPayload, "k"), ERefused);
}

TEST(RobustMark, CostsLittle) {
  const TComparison c = Compare(Textured().ToBitmap(), Marked());
  ASSERT_TRUE(c.Psnr && c.Ssim);
  // For 8-bit values 40 dB means a mean squared error of about 6.5, that is 255 x 255 / 10000.
  // Higher is better for both figures, so these are lower limits.
  EXPECT_GE(*c.Psnr, 40);
  EXPECT_GE(*c.Ssim, 0.98);
}

TEST(RobustMark, GivesTheMarkedPicturesOriginAndTile) {
  // Cropped at (77, 141): the marked picture's origin lies at (-77, -141),
  // known up to the 128-pixel tile.
  const TBitmap attacked = CroppedPicture(TAttackPicture::FromBitmap(Marked()), 77, 141, 320, 300).ToBitmap();
  const TRobustReading r = RobustRead(attacked, kKey);
  ASSERT_TRUE(r.Found);
  // std::remainder gives the distance to the nearest multiple of 128, so offsets of -77 and 51
  // both come out as 0. An offset of 50.6 gives -0.4, where std::fmod would give 127.6 and fail
  // although the offset is right.
  EXPECT_NEAR(std::remainder(r.OffsetX + 77, 128), 0, 1);
  EXPECT_NEAR(std::remainder(r.OffsetY + 141, 128), 0, 1);
  // The two checks above have 128 written in; this one fails if the reader's tile ever differs
  // from it.
  EXPECT_EQ(r.TilePeriod, 128);
}

struct TNothingCase {
  const char* name;
  // A function and not a bitmap, so that each picture is made when its test runs and not while the
  // table is built.
  std::function<TBitmap()> picture;
  std::string_view key;
};

void PrintTo(const TNothingCase& c, std::ostream* out) { *out << c.name; }

const TNothingCase kNothing[] = {
    {"another_key", [] { return Marked(); }, "another key"},
    {"the_public_key", [] { return Marked(); }, kRobustDefaultKey},
    {"unmarked", [] { return Textured().ToBitmap(); }, kKey},
    {"unmarked_public_key", [] { return Textured().ToBitmap(); }, kRobustDefaultKey},
    {"flat", [] { return TAttackPicture(600, 400).ToBitmap(); }, kKey},
    {"too_small_to_hold_a_tile",
     [] { return CroppedPicture(TAttackPicture::FromBitmap(Marked()), 0, 0, 60, 60).ToBitmap(); }, kKey},
};

class RobustFindsNothing : public ::testing::TestWithParam<TNothingCase> {};

TEST_P(RobustFindsNothing, InThisPicture) {
  const TRobustReading r = RobustRead(GetParam().picture(), GetParam().key);
  EXPECT_FALSE(r.Found);
  // The search has to keep to its limit of candidates when it fails as well, since that is when
  // nothing ends it early.
  EXPECT_LE(r.Candidates, kRobustMaxCandidates);
}

INSTANTIATE_TEST_SUITE_P(Pictures, RobustFindsNothing, ::testing::ValuesIn(kNothing),
                         [](const auto& info) { return std::string(info.param.name); });

struct TPayloadCase {
  const char* name;
  std::function<TRobustPayload()> make;
  const char* id;
  std::optional<std::string> text;
};

void PrintTo(const TPayloadCase& c, std::ostream* out) { *out << c.name; }

// A text fills the eight bytes from the front and zeros follow: "Ann" is 41 6e 6e and five zeros.
// A number sits at the end: 42 is 2a in the last byte. So 0x4142 starts with zeros and is no text,
// 0x4869 followed by zeros reads as "Hi", and a byte after a zero, as in the last row, rules a
// text out.
const TPayloadCase kPayloads[] = {
    {"text", [] { return TRobustPayload::FromText("Ann"); }, "0x416e6e0000000000", "Ann"},
    {"text_of_8_bytes", [] { return TRobustPayload::FromText("12345678"); }, "0x3132333435363738", "12345678"},
    {"text_of_two_byte_letters", [] { return TRobustPayload::FromText("\xc3\xa9t\xc3\xa9"); }, "0xc3a974c3a9000000",
     "\xc3\xa9t\xc3\xa9"},
    {"decimal_id", [] { return TRobustPayload::FromId("42"); }, "0x000000000000002a", std::nullopt},
    {"largest_id", [] { return TRobustPayload::FromId("18446744073709551615"); }, "0xffffffffffffffff", std::nullopt},
    {"hexadecimal_id", [] { return TRobustPayload::FromId("0x4142"); }, "0x0000000000004142", std::nullopt},
    {"id_that_spells_text", [] { return TRobustPayload::FromId("0x4869000000000000"); }, "0x4869000000000000", "Hi"},
    {"bytes_not_utf8", [] { return TRobustPayload::FromId("0xfffe414243444546"); }, "0xfffe414243444546", std::nullopt},
    {"text_then_bytes", [] { return TRobustPayload::FromId("0x4100000000000001"); }, "0x4100000000000001",
     std::nullopt},
};

class RobustPayloads : public ::testing::TestWithParam<TPayloadCase> {};

TEST_P(RobustPayloads, ComeBackAsIdAndText) {
  const TRobustPayload p = GetParam().make();
  EXPECT_EQ(p.IdText(), GetParam().id);
  // Compares optionals, so a row with std::nullopt demands that there is no text at all, not an
  // empty one.
  EXPECT_EQ(p.Text(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Forms, RobustPayloads, ::testing::ValuesIn(kPayloads),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RobustMark, CarriesPayloadsOfEveryKind) {
  const TBitmap b = Textured().ToBitmap();
  // Picked by position: the text of 8 bytes, the largest id, whose bits are all 1, and the bytes
  // that are not UTF-8. A row put in before them would shift the choice without an error.
  for (const TPayloadCase& c : {kPayloads[1], kPayloads[4], kPayloads[7]}) {
    // RobustMark changes the bitmap it is given, so each payload starts from its own copy of the
    // unmarked picture.
    TBitmap marked = b;
    RobustMark(marked, c.make(), kKey);
    const TRobustReading r = RobustRead(marked, kKey);
    ASSERT_TRUE(r.Found) << c.name;
    EXPECT_EQ(r.Payload.IdText(), c.id) << c.name;
  }
}

struct TRefusalCase {
  const char* name;
  std::function<void()> act;
  const char* words;  // the reason names them
};

void PrintTo(const TRefusalCase& c, std::ostream* out) { *out << c.name; }

// The picture's content does not matter here, as its size alone has to bring the refusal.
void MarkSized(int w, int h) {
  TBitmap b = TAttackPicture(w, h).ToBitmap();
  RobustMark(b, kPayload, kKey);
}

// Several rows sit just past a limit: 255 is one pixel short of 256, "123456789" is one byte over
// 8, and 18446744073709551616 is 2^64 itself, one more than the largest id that kPayloads accepts.
const TRefusalCase kRefusals[] = {
    {"too_narrow", [] { MarkSized(255, 300); }, "256 x 256"},
    {"too_low", [] { MarkSized(300, 100); }, "256 x 256"},
    {"weak",
     [] {
       TBitmap b = Textured().ToBitmap();
       RobustMark(b, kPayload, kKey, 0.1);
     },
     "strength"},
    {"strong",
     [] {
       TBitmap b = Textured().ToBitmap();
       RobustMark(b, kPayload, kKey, 5);
     },
     "strength"},
    {"empty_text", [] { TRobustPayload::FromText(""); }, "empty"},
    {"text_of_9_bytes", [] { TRobustPayload::FromText("123456789"); }, "9 bytes"},
    {"text_not_utf8", [] { TRobustPayload::FromText("a\xff"); }, "UTF-8"},
    {"text_with_a_newline", [] { TRobustPayload::FromText("a\nb"); }, "control"},
    {"id_too_large", [] { TRobustPayload::FromId("18446744073709551616"); }, "2^64"},
    {"negative_id", [] { TRobustPayload::FromId("-1"); }, "2^64"},
    {"id_not_a_number", [] { TRobustPayload::FromId("12a"); }, "2^64"},
    {"empty_hexadecimal_id", [] { TRobustPayload::FromId("0x"); }, "2^64"},
    {"empty_id", [] { TRobustPayload::FromId(""); }, "2^64"},
};

class RobustRefuses : public ::testing::TestWithParam<TRefusalCase> {};

TEST_P(RobustRefuses, WithAReason) {
  try {
    GetParam().act();
    // FAIL records the failure and returns; it throws nothing, so the handler below sees only a
    // real refusal. An exception of another type is not caught here, and googletest reports it as
    // a failure.
    FAIL() << "not refused";
  } catch (const ERefused& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().words), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, RobustRefuses, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RobustMark, KeepsAGreyPictureGrey) {
  TAttackPicture grey = GreyPicture(Textured());
  TBitmap marked = grey.ToBitmap();
  RobustMark(marked, kPayload, kKey);
  // A grey pixel has three equal channels, so the mark must change all three alike or it would
  // bring in colour.
  EXPECT_TRUE(Compare(grey.ToBitmap(), marked).Grey);
}

// Robust mark first, then Encrypt: Decrypt gives the watermark back exactly
// and the robust mark still reads.
TEST(RobustMark, SurvivesEncryptOnTopAndLeavesItExact) {
  TBitmap watermark;
  watermark.Allocate(40, 30, TPixelFormat::pf24bit);
  // Sets all three bytes of a pixel to one value, which makes a grey pattern. At x = 39, y = 29 it
  // is 273 + 377 = 650, and 650 % 256 = 138.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) std::memset(watermark.ScanLine(y) + 3 * x, (x * 7 + y * 13) % 256, 3);
  const TBitmap both = *MarkPicture(Marked(), watermark).Embedded;

  TRecordList unsort, sort, newPicture;
  TSilentBusyIndicator busy;
  TCryptEngine engine(unsort, sort, newPicture, busy);
  engine.KeepRecordLists(false);
  // The source is the picture with the robust mark, because that is what the watermark was
  // embedded into; the picture from before the robust mark would not match it. Both pictures have
  // to be set before Decrypt, and Extracted is read after it.
  engine.SetSource(Marked());
  engine.SetEmbedded(both);
  engine.Decrypt();
  const TComparison back = Compare(watermark, *engine.Extracted());
  EXPECT_TRUE(back.Identical());

  // Reads from the picture that carries both marks, so this also shows that the hidden bits leave
  // the robust mark readable.
  const TRobustReading r = RobustRead(both, kKey);
  ASSERT_TRUE(r.Found);
  EXPECT_EQ(r.Payload, kPayload);
}

}  // namespace
