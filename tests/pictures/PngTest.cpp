// PNG pictures: every colour type and depth against pixels made with the test
// files, round trips through saved PNG files, and damaged files.
#include <gtest/gtest.h>

#include <cstring>

#include "../TestSupport.h"
#include "../data/png/PngReference.h"
#include "PngChunks.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Gives the message of the platform error that loading throws, or an empty string when the file
// loads. An exception of another type isn't caught here and fails the calling test.
std::string LoadError(const std::string& path) {
  TBitmap b;
  try {
    b.LoadFromFile(path);
  } catch (const EPlatformError& e) {
    return e.Message();
  }
  return "";
}

// True only for the full 256-entry ramp, where entry i holds i in each of its three low bytes,
// such as 0x808080 for 128. A shorter palette gives false even if its entries are grey.
bool HasGreyPalette(const TBitmap& b) {
  if (b.Palette().size() != 256) return false;
  for (std::uint32_t i = 0; i < 256; ++i)
    if (b.Palette()[i] != (i | (i << 8) | (i << 16))) return false;
  return true;
}

// The ending of `name` chooses the format written, so callers that mean to test PNG must pass a
// name ending in .png.
TBitmap SavedAndLoaded(const TBitmap& b, const std::string& name) {
  TempDir dir;
  b.SaveToFile(dir.File(name));
  TBitmap back;
  back.LoadFromFile(dir.File(name));
  return back;
}

// Compares colours, not stored bytes or pixel formats, so a picture may come back in another
// format and still pass. The sizes are asserted first because the loops read `b` within the bounds
// of `a`. A failed ASSERT leaves this helper at the first difference, but the calling test goes
// on.
void ExpectSameColours(const TBitmap& a, const TBitmap& b) {
  ASSERT_EQ(a.Width(), b.Width());
  ASSERT_EQ(a.Height(), b.Height());
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) ASSERT_EQ(a.Canvas().Pixels(x, y), b.Canvas().Pixels(x, y)) << x << "," << y;
}

}  // namespace

// The parameter is one entry of kPngImages, so each TEST_P below runs once for every reference
// picture.
class PngKind : public ::testing::TestWithParam<PngReference> {};

TEST_P(PngKind, LoadsToTheReferencePixels) {
  const PngReference& ref = GetParam();
  TBitmap b;
  b.LoadFromFile(DataPath(std::string("png/") + ref.file));
  ASSERT_EQ(b.Width(), kPngWidth);
  ASSERT_EQ(b.Height(), kPngHeight);
  EXPECT_EQ(b.PixelFormat(), ref.format);
  EXPECT_EQ(static_cast<int>(b.Palette().size()), ref.paletteSize);
  // A grey picture carries its levels as the pixel bytes themselves.
  const bool grey = HasGreyPalette(b) && b.PixelFormat() == TPixelFormat::pf8bit;
  for (int y = 0; y < kPngHeight; ++y)
    for (int x = 0; x < kPngWidth; ++x) {
      // The reference colours lie row by row from the top without gaps, so (x, y) is at y *
      // kPngWidth + x.
      const std::uint32_t want = ref.colours[y * kPngWidth + x];
      EXPECT_EQ(b.Canvas().Pixels(x, y), want) << x << "," << y;
      // With the grey ramp as palette, index and level are the same number: a wanted colour of
      // 0x808080 must be stored as the byte 0x80. This looks at the raw row, which Pixels doesn't
      // show.
      if (grey) {
        EXPECT_EQ(b.ScanLine(y)[x], want & 0xFF) << x << "," << y;
      }
    }
}

TEST_P(PngKind, LoadsTheSameFromMemory) {
  const std::vector<std::uint8_t> bytes = ReadFile(DataPath(std::string("png/") + GetParam().file));
  TBitmap fromFile, fromMemory;
  fromFile.LoadFromFile(DataPath(std::string("png/") + GetParam().file));
  fromMemory.LoadFromMemory(bytes.data(), bytes.size());
  ExpectSameColours(fromFile, fromMemory);
}

// Each test is named after its picture's file, so a failure shows which picture it was.
INSTANTIATE_TEST_SUITE_P(Png, PngKind, ::testing::ValuesIn(kPngImages),
                         [](const auto& info) { return TestNameOf(info.param.file); });

// A file that ends too early is reported as a read error, while one whose contents break the
// format is reported as an invalid image.
TEST(Png, DamagedFilesGiveTheirMessage) {
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"bad_crc.png", "PNG image is not valid"},
      {"truncated.png", "Stream read error"},
      {"huge.png", "PNG image is not valid"},
      {"missing_idat.png", "PNG image is not valid"},
      {"no_plte.png", "PNG image is not valid"},
      {"short_data.png", "PNG image is not valid"},
      {"../regressions/png-grey-67m-wide-no-data.png", "PNG image is not valid"},  // past the pixel cap now
  };
  for (const auto& c : cases) EXPECT_EQ(LoadError(DataPath(std::string("png/") + c.file)), c.message) << c.file;
}

// The cuts start at 8 bytes, the length of the PNG signature, so every piece still begins as a
// PNG, and they stop one byte short of the whole file. A failure may carry either of two messages,
// depending on where the cut falls; an exception of another type ends the test.
TEST(Png, EveryCutOfAFileFailsCleanly) {
  const std::vector<std::uint8_t> bytes = ReadFile(DataPath("png/c2_d8_i.png"));
  for (std::size_t n = 8; n < bytes.size(); ++n) {
    TBitmap b;
    try {
      b.LoadFromMemory(bytes.data(), n);
    } catch (const EPlatformError& e) {
      EXPECT_TRUE(e.Message() == "Stream read error" || e.Message() == "PNG image is not valid") << n << e.Message();
    }
  }
}

TEST(Png, ColourPictureComesBackExactly) {
  const TBitmap b = RandomBitmap24(37, 23, 5);
  const TBitmap back = SavedAndLoaded(b, "colour.png");
  EXPECT_EQ(back.PixelFormat(), TPixelFormat::pf24bit);
  // A row holds 37 * 3 = 111 bytes of pixels; whatever pads it beyond them is left out of the
  // comparison.
  for (int y = 0; y < b.Height(); ++y) EXPECT_EQ(std::memcmp(back.ScanLine(y), b.ScanLine(y), 37 * 3), 0);
}

// A 24-bit picture whose pixels all happen to be grey must be written just like the 8-bit one, so
// both go through the same checks.
TEST(Png, GreyPictureIsWrittenAsGrey) {
  const TBitmap grey = MakeGrey8(19, 7, [](int x, int y) { return (x * 37 + y * 11) % 256; });
  // The lambda converts a copy, which leaves `grey` in 8 bits as the reference for both round
  // trips.
  const TBitmap grey24 = [&] {
    TBitmap b = grey;
    b.SetPixelFormat(TPixelFormat::pf24bit);
    return b;
  }();
  for (const TBitmap* b : {&grey, &grey24}) {
    TempDir dir;
    b->SaveToFile(dir.File("grey.png"));
    // The description tells what was written to the file, apart from what the loader then makes of
    // it.
    const TPictureInfo info = DescribePictureFile(dir.File("grey.png"));
    EXPECT_EQ(info.headerKind, "grey");
    EXPECT_EQ(info.bitsPerPixel, 8);
    TBitmap back;
    back.LoadFromFile(dir.File("grey.png"));
    EXPECT_EQ(back.PixelFormat(), TPixelFormat::pf8bit);
    for (int y = 0; y < grey.Height(); ++y) EXPECT_EQ(std::memcmp(back.ScanLine(y), grey.ScanLine(y), 19), 0);
  }
}

TEST(Png, EveryFormatIsWrittenWithItsColours) {
  const TBitmap source = RandomBitmap24(13, 6, 8);
  for (TPixelFormat f : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf15bit,
                         TPixelFormat::pf16bit, TPixelFormat::pf32bit}) {
    // Each format starts from a fresh copy, so colours lost in one conversion don't carry over
    // into the next.
    TBitmap b = source;
    b.SetPixelFormat(f);
    if (f == TPixelFormat::pf4bit) b.SetPalette({0x0000FF, 0x00FF00, 0xFF0000, 0x123456});  // not grey
    // The reference is the converted bitmap, not `source`: reducing the depth may change colours,
    // but saving and loading must not.
    ExpectSameColours(SavedAndLoaded(b, "any.png"), b);
  }
}

// Only the last ending counts, in any mix of case, and it needs its dot: "a.png.bmp" and "png" are
// both BMP. The written file is described as well, so that the name's format and the actual
// contents are held to agree.
TEST(Png, TheNameChoosesTheFormat) {
  const TBitmap b = RandomBitmap24(4, 3, 2);
  const struct {
    const char* name;
    TPictureFormat format;
  } cases[] = {{"a.png", TPictureFormat::Png}, {"A.PNG", TPictureFormat::Png},     {"a.Png", TPictureFormat::Png},
               {"a.bmp", TPictureFormat::Bmp}, {"a.png.bmp", TPictureFormat::Bmp}, {"png", TPictureFormat::Bmp},
               {"a", TPictureFormat::Bmp}};
  for (const auto& c : cases) {
    TempDir dir;
    b.SaveToFile(dir.File(c.name));
    EXPECT_EQ(FormatForFileName(c.name), c.format) << c.name;
    EXPECT_EQ(DescribePictureFile(dir.File(c.name)).format, c.format) << c.name;
  }
  // A dot in a folder's name is not an ending of the file's name.
  EXPECT_EQ(FormatForFileName("dir.png/picture"), TPictureFormat::Bmp);
}

// An animated PNG loads as its still picture; the description says what is
// left out, as a WebP animation's does.
TEST(Png, AnimationSaysWhichPictureIsRead) {
  const std::vector<std::uint8_t> still = EncodePicture(RandomBitmap24(5, 4, 1), TPictureFormat::Png);
  std::vector<std::uint8_t> control, frame, controlData, frameData;
  // The frame count in the expected notes comes from this chunk alone: it claims 3 frames, though
  // the file holds no data for further ones.
  for (std::uint32_t v : {3, 0}) Be32(controlData, v);         // frames, plays
  for (std::uint32_t v : {0, 5, 4, 0, 0}) Be32(frameData, v);  // sequence, size, offset
  frameData.insert(frameData.end(), {0, 1, 0, 10, 0, 0});      // a tenth of a second, no disposal, no blending
  PngChunk(control, "acTL", controlData);
  PngChunk(frame, "fcTL", frameData);
  const struct {
    const char* what;
    std::vector<std::uint8_t> chunks;
    const char* note;
  } cases[] = {
      {"still", {}, ""},
      {"first frame",
       [&] {
         // In an animated PNG, an fcTL ahead of the image data makes the still picture the first
         // frame. With acTL alone, as in the last case, the still picture stands outside the
         // animation.
         std::vector<std::uint8_t> both = control;
         both.insert(both.end(), frame.begin(), frame.end());
         return both;
       }(),
       "animation of 3 frames; the first is read"},
      {"still beside the frames", control, "animation of 3 frames beside the still picture, which is read"},
  };
  for (const auto& c : cases) {
    const std::vector<std::uint8_t> file = WithChunksAfterHeader(still, c.chunks);
    EXPECT_EQ(DescribePicture(file.data(), file.size()).note, c.note) << c.what;
    TBitmap b;
    b.LoadFromMemory(file.data(), file.size());
    EXPECT_EQ(b.Width(), 5) << c.what;
  }
}

TEST(Png, FailedSaveKeepsTheExistingFile) {
  TempDir dir;
  const std::string target = dir.File("keep.png");
  WriteFile(target, {'o', 'l', 'd'});
  // 200 x 200 random pixels are 120000 bytes that hardly compress, far more than the 4096 allowed,
  // so the save fails while writing.
  const std::string error = SaveUnderFileSizeLimit(RandomBitmap24(200, 200, 3), target, 4096);
  EXPECT_EQ(error, "Cannot create file " + target);
  EXPECT_EQ(ReadFile(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  // The old file must be the only entry left: a failed save may not leave a partial file beside
  // it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}
