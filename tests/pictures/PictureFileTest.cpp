// What the pictures layer says about files without loading them: the
// description of a file, and which names a picture may be saved under.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "../TestSupport.h"
#include "pictures/Bitmap.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"

using namespace tessaly;
using namespace tessaly::test;

TEST(DescribePicture, TellsWhatTheHeadersSay) {
  const struct {
    const char* file;
    TPictureFormat format;
    const char* headerKind;
    int bitsPerPixel;
    const char* compression;
    int paletteSize;
    bool topDown, interlaced;
    int width, height;
  } cases[] = {
      {"bmpsuite/good/pal1.bmp", TPictureFormat::Bmp, "info", 1, "none", 2, false, false, 127, 64},
      {"bmpsuite/good/pal8os2.bmp", TPictureFormat::Bmp, "core", 8, "none", 256, false, false, 127, 64},
      {"bmpsuite/questionable/pal8os2v2.bmp", TPictureFormat::Bmp, "OS/2 2.x", 8, "none", 252, false, false, 127, 64},
      {"bmpsuite/questionable/rgb32h52.bmp", TPictureFormat::Bmp, "V2", 32, "bitfields", 0, false, false, 127, 64},
      {"bmpsuite/questionable/rgba32h56.bmp", TPictureFormat::Bmp, "V3", 32, "bitfields", 0, false, false, 127, 64},
      {"bmpsuite/good/pal8v4.bmp", TPictureFormat::Bmp, "V4", 8, "none", 252, false, false, 127, 64},
      {"bmpsuite/good/pal8v5.bmp", TPictureFormat::Bmp, "V5", 8, "none", 252, false, false, 127, 64},
      {"bmpsuite/good/pal8topdown.bmp", TPictureFormat::Bmp, "info", 8, "none", 252, true, false, 127, 64},
      {"bmpsuite/good/pal4rle.bmp", TPictureFormat::Bmp, "info", 4, "RLE4", 12, false, false, 127, 64},
      {"bmpsuite/good/pal8rle.bmp", TPictureFormat::Bmp, "info", 8, "RLE8", 252, false, false, 127, 64},
      {"bmpsuite/good/rgb16-565.bmp", TPictureFormat::Bmp, "info", 16, "bitfields", 0, false, false, 127, 64},
      {"bmpsuite/questionable/rgba32abf.bmp", TPictureFormat::Bmp, "info", 32, "alpha bitfields", 0, false, false, 127,
       64},
      {"bmpsuite/good/rgb24.bmp", TPictureFormat::Bmp, "info", 24, "none", 0, false, false, 127, 64},
      {"png/c0_d2.png", TPictureFormat::Png, "grey", 2, "deflate", 0, true, false, 11, 9},
      {"png/c4_d16_i.png", TPictureFormat::Png, "grey+alpha", 32, "deflate", 0, true, true, 11, 9},
      {"png/c2_d8_i.png", TPictureFormat::Png, "RGB", 24, "deflate", 0, true, true, 11, 9},
      {"png/c6_d16.png", TPictureFormat::Png, "RGBA", 64, "deflate", 0, true, false, 11, 9},
      {"png/c3_d4_i_p9.png", TPictureFormat::Png, "palette", 4, "deflate", 9, true, true, 11, 9},
  };
  for (const auto& c : cases) {
    const TPictureInfo info = DescribePictureFile(DataPath(c.file));
    EXPECT_EQ(info.format, c.format) << c.file;
    EXPECT_EQ(info.headerKind, c.headerKind) << c.file;
    EXPECT_EQ(info.bitsPerPixel, c.bitsPerPixel) << c.file;
    EXPECT_EQ(info.compression, c.compression) << c.file;
    EXPECT_EQ(info.paletteSize, c.paletteSize) << c.file;
    EXPECT_EQ(info.topDown, c.topDown) << c.file;
    EXPECT_EQ(info.interlaced, c.interlaced) << c.file;
    EXPECT_EQ(info.width, c.width) << c.file;
    EXPECT_EQ(info.height, c.height) << c.file;
  }
}

// Only the headers are read: damage in the pixel data does not show.
TEST(DescribePicture, DamagedHeadersFailAsLoadingDoes) {
  const struct {
    const char* file;
    const char* message;
  } cases[] = {
      {"png/huge.png", "PNG image is not valid"},
      {"bmpsuite/bad/badplanes.bmp", "Bitmap image is not valid"},
      {"bmpsuite/bad/badheadersize.bmp", "Bitmap image is not valid"},
      {"png/truncated.png", ""},
      {"png/bad_crc.png", ""},
  };
  for (const auto& c : cases) {
    std::string error;
    try {
      (void)DescribePictureFile(DataPath(c.file));
    } catch (const EPlatformError& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, c.message) << c.file;
  }
  const std::vector<std::uint8_t> png = ReadFile(DataPath("png/c2_d8.png"));
  try {
    (void)DescribePicture(png.data(), 20);  // cut inside the header
    FAIL();
  } catch (const EPlatformError& e) {
    EXPECT_EQ(e.Message(), "Stream read error");
  }
  try {
    (void)DescribePictureFile(DataPath("no-such-file.png"));
    FAIL();
  } catch (const EPlatformError& e) {
    EXPECT_EQ(e.Message(), "Cannot open file " + DataPath("no-such-file.png"));
  }
}

TEST(DescribePicture, EmptyFileIsAnEmptyBmp) {
  const TPictureInfo info = DescribePicture(nullptr, 0);
  EXPECT_EQ(info.format, TPictureFormat::Bmp);
  EXPECT_EQ(info.width, 0);
  EXPECT_EQ(info.height, 0);
}

TEST(WhyNotWritable, RefusesFormatsWeDoNotWrite) {
  const struct {
    const char* name;
    const char* why;  // nullptr: writable
  } cases[] = {
      {"out.bmp", nullptr},
      {"out.png", nullptr},
      {"OUT.PNG", nullptr},
      {"out", nullptr},
      {"out.txt", nullptr},
      {"dir.jpg/out", nullptr},
      {"out.tif", nullptr},
      {"out.TIFF", nullptr},
      {"out.webp", nullptr},
      {"out.jpg", "JPEG is lossy and would destroy the hidden bits; use .bmp, .png, .tif or .webp"},
      {"out.JPEG", "JPEG is lossy and would destroy the hidden bits; use .bmp, .png, .tif or .webp"},
      {"a/b.photo.Jpg", "JPEG is lossy and would destroy the hidden bits; use .bmp, .png, .tif or .webp"},
      {"out.gif", "GIF is lossy and would destroy the hidden bits; use .bmp, .png, .tif or .webp"},
      {"out.heic", "HEIF is lossy and would destroy the hidden bits; use .bmp, .png, .tif or .webp"},
      {"out.avif", "AVIF is lossy and would destroy the hidden bits; use .bmp, .png, .tif or .webp"},
      {"out.jxl", "JPEG XL is not written here; use .bmp, .png, .tif or .webp"},
      {"out.tga", "This picture format is not written here; use .bmp, .png, .tif or .webp"},
      {"out.ppm", "This picture format is not written here; use .bmp, .png, .tif or .webp"},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> why = WhyNotWritable(c.name);
    if (c.why)
      EXPECT_EQ(why.value_or("(writable)"), c.why) << c.name;
    else
      EXPECT_FALSE(why.has_value()) << c.name << ": " << *why;
  }
}

// A picture the format has no room for is the picture's fault, not the
// file's: refused before anything is written, saying so, with the format's
// reason; BMP holds every picture.
TEST(WhyPictureNotWritable, NamesThePictureAndTheFormatsLimit) {
  TBitmap empty;
  empty.Allocate(0, 5, TPixelFormat::pf24bit);
  TBitmap wide;
  wide.Allocate(16384, 1, TPixelFormat::pf24bit);
  const struct {
    const TBitmap* bitmap;
    const char* name;
    std::string message;  // "" when it is saved
    const char* reason;
  } cases[] = {
      {&empty, "e.png", "A picture of 0 x 5 pixels cannot be saved as PNG", "PNG has no picture of 0 pixels"},
      {&empty, "e.tif", "A picture of 0 x 5 pixels cannot be saved as TIFF", "TIFF has no picture of 0 pixels"},
      {&empty, "e.webp", "A picture of 0 x 5 pixels cannot be saved as WebP", "WebP has no picture of 0 pixels"},
      {&wide, "w.webp", "A picture of 16384 x 1 pixels cannot be saved as WebP",
       "WebP holds at most 16383 x 16383 pixels"},
      {&empty, "e.bmp", "", ""},
      {&wide, "w.png", "", ""},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::string message, reason;
    try {
      c.bitmap->SaveToFile(dir.File(c.name));
    } catch (const EPlatformError& e) {
      message = e.Message();
      reason = e.Reason();
    }
    EXPECT_EQ(message, c.message) << c.name;
    EXPECT_EQ(reason, c.reason) << c.name;
    EXPECT_EQ(std::filesystem::exists(dir.File(c.name)), c.message.empty()) << c.name;
    const std::optional<EPlatformError> named = WhyPictureNotWritable(*c.bitmap, c.name, "in.bmp");
    EXPECT_EQ(named.has_value(), !c.message.empty()) << c.name;
    if (named) {
      EXPECT_EQ(named->Message().rfind("in.bmp (", 0), 0u) << named->Message();
    }
  }
}

namespace {

// The reason a load and a description of path fail with, or "loaded" when
// either does not fail as "Cannot open file".
std::string OpenFailure(const std::string& path) {
  std::string reasons[2];
  for (int i = 0; i < 2; ++i) {
    try {
      i == 0 ? static_cast<void>(TBitmap().LoadFromFile(path)) : static_cast<void>(DescribePictureFile(path));
      return "loaded";
    } catch (const EPlatformError& e) {
      if (e.Message() != msg::CannotOpenFile(path)) return e.Message();
      reasons[i] = e.Reason();
    }
  }
  return reasons[0] == reasons[1] ? reasons[0] : reasons[0] + " / " + reasons[1];
}

}  // namespace

// What is not a regular file is refused before it is opened: opening a FIFO
// for reading waits for a writer (forever, when none comes). Every refusal
// carries the system's reason. Run as an ordinary user, whom a file's
// permissions bind; the alarm ends the run should a FIFO be opened after all.
TEST(PictureFile, InputsThatCannotBeReadAreRefusedWithTheReason) {
  TempDir dir;
  std::filesystem::permissions(dir.Path(), std::filesystem::perms(0777));
  ASSERT_EQ(::mkfifo(dir.File("fifo").c_str(), 0666), 0);
  WriteFile(dir.File("locked.bmp"), EncodePicture(RandomBitmap24(2, 2, 1), TPictureFormat::Bmp));
  std::filesystem::permissions(dir.File("locked.bmp"), std::filesystem::perms(0));
  const struct {
    std::string path;
    std::string reason;
  } cases[] = {
      {dir.File("missing.bmp"), SystemReason(ENOENT)}, {dir.Path().string(), SystemReason(EISDIR)},
      {dir.File("fifo"), "not a regular file"},        {"/dev/null", "not a regular file"},
      {dir.File("locked.bmp"), SystemReason(EACCES)},  {dir.File("locked.bmp/x.bmp"), SystemReason(ENOTDIR)},
  };
  const int status = AsOrdinaryUser([&] {
    ::alarm(60);
    for (std::size_t i = 0; i < std::size(cases); ++i)
      if (OpenFailure(cases[i].path) != cases[i].reason) return static_cast<int>(i + 1);
    return 0;
  });
  EXPECT_EQ(status, 0) << "the case that failed, counted from 1 (142: a FIFO was opened)";
}
