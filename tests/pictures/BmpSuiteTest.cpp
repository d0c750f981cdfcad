// The public BMP Suite: every good image decodes to the reference pixels;
// every questionable or bad one loads or fails with a platform error.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "../TestSupport.h"
#include "../data/BmpSuiteReference.h"
#include "platform/Error.h"

using namespace tessaly;
using namespace tessaly::test;

// One test for each entry of the reference table, so a failure names the image it belongs to.
class GoodImage : public ::testing::TestWithParam<SuiteReference> {};

TEST_P(GoodImage, DecodesToTheReferencePixels) {
  const SuiteReference& ref = GetParam();
  TBitmap b;
  b.LoadFromFile(DataPath(std::string("bmpsuite/good/") + ref.file));
  ASSERT_EQ(b.Width(), ref.width);
  ASSERT_EQ(b.Height(), ref.height);
  // The hash is taken from a 24-bit copy, so one kind of reference value serves indexed, masked
  // and true-colour files alike.
  TBitmap rgb = b;
  rgb.SetPixelFormat(TPixelFormat::pf24bit);
  EXPECT_EQ(RgbHash(rgb), ref.rgbHash);
}

// gtest names may not contain the dots and hyphens found in the file names, so TestNameOf supplies
// the name.
INSTANTIATE_TEST_SUITE_P(BmpSuite, GoodImage, ::testing::ValuesIn(kGoodImages),
                         [](const auto& info) { return TestNameOf(info.param.file); });

// The reference hashes are compared after conversion to 24 bits and cannot show which format the
// loader chose. This checks it directly, including that RLE files stay indexed and that 555 and
// 565 files are told apart.
TEST(BmpSuite, FilesKeepTheirFormatWhenLoaded) {
  const struct {
    const char* file;
    TPixelFormat format;
  } cases[] = {
      {"pal1.bmp", TPixelFormat::pf1bit},    {"pal4.bmp", TPixelFormat::pf4bit},
      {"pal4rle.bmp", TPixelFormat::pf4bit}, {"pal8rle.bmp", TPixelFormat::pf8bit},
      {"rgb16.bmp", TPixelFormat::pf15bit},  {"rgb16-565.bmp", TPixelFormat::pf16bit},
      {"rgb24.bmp", TPixelFormat::pf24bit},  {"rgb32bf.bmp", TPixelFormat::pf32bit},
  };
  for (const auto& c : cases) {
    TBitmap b;
    b.LoadFromFile(DataPath(std::string("bmpsuite/good/") + c.file));
    EXPECT_EQ(b.PixelFormat(), c.format) << c.file;
  }
}

// The parameter is a path relative to the test data folder.
class OddImage : public ::testing::TestWithParam<std::string> {};

// Accepts either outcome: a refusal with one of the two known messages, or a picture that survives
// being saved and loaded again. Any other exception type escapes the handler and fails the test.
TEST_P(OddImage, LoadsOrFailsCleanly) {
  static const std::set<std::string> allowed = {"Bitmap image is not valid", "Stream read error"};
  TBitmap b;
  try {
    b.LoadFromFile(DataPath(GetParam()));
  } catch (const EPlatformError& e) {
    EXPECT_TRUE(allowed.count(e.Message())) << e.Message();
    return;
  }
  // What loads converts, saves and loads back to the same colours.
  b.SetPixelFormat(TPixelFormat::pf24bit);
  // The conversion comes before the save, so both hashes are taken from 24-bit pixels and must
  // match exactly.
  const std::vector<std::uint8_t> saved = b.SaveToMemory();
  TBitmap back;
  back.LoadFromMemory(saved.data(), saved.size());
  EXPECT_EQ(RgbHash(back), RgbHash(b));
}

// Called while gtest collects the parameters, before any test runs. The files are looked up in
// their folders, so a new .bmp in regressions becomes a test without a change here. A missing
// regressions folder makes the iterator throw.
std::vector<std::string> OddFiles() {
  std::vector<std::string> out;
  for (const char* folder : {"questionable", "bad"})
    for (const auto& f : SuiteFiles(folder)) out.push_back(std::string("bmpsuite/") + folder + "/" + f);
  // What the fuzzer found, kept as regressions.
  for (const auto& e : std::filesystem::directory_iterator(DataPath("regressions")))
    if (e.path().extension() == ".bmp") out.push_back("regressions/" + e.path().filename().string());
  return out;
}

INSTANTIATE_TEST_SUITE_P(BmpSuite, OddImage, ::testing::ValuesIn(OddFiles()),
                         [](const auto& info) { return TestNameOf(info.param); });

// What the codec makes of the images the suite calls questionable or bad:
// refused, or read as most decoders read them.
TEST(BmpSuite, UnsupportedVariantsAreRefused) {
  // The loading test above would be content if one of these were accepted, so here they are pinned
  // to a refusal with the text for an invalid bitmap.
  for (const char* file : {"questionable/pal2.bmp", "questionable/pal2color.bmp", "questionable/rgba64.bmp",
                           "questionable/rgb24jpeg.bmp", "questionable/rgb24png.bmp", "questionable/pal1huffmsb.bmp",
                           "questionable/rgb24rle24.bmp", "bad/badbitcount.bmp", "bad/badplanes.bmp",
                           "bad/badwidth.bmp", "bad/badheadersize.bmp", "bad/rletopdown.bmp", "bad/reallybig.bmp"}) {
    TBitmap b;
    try {
      b.LoadFromFile(DataPath(std::string("bmpsuite/") + file));
      ADD_FAILURE() << file << " loaded";
    } catch (const EPlatformError& e) {
      EXPECT_EQ(e.Message(), "Bitmap image is not valid") << file;
    }
  }
  // A file that ends before its data does is a different failure: the text must speak of reading,
  // not of an invalid bitmap.
  for (const char* file : {"bad/shortfile.bmp"}) {
    TBitmap b;
    try {
      b.LoadFromFile(DataPath(std::string("bmpsuite/") + file));
      ADD_FAILURE() << file << " loaded";
    } catch (const EPlatformError& e) {
      EXPECT_EQ(e.Message(), "Stream read error") << file;
    }
  }
}
