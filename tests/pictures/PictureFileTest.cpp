// What the pictures layer says about files without loading them: the
// description of a file, and which names a picture may be saved under.
#include <gtest/gtest.h>

#include "../TestSupport.h"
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
