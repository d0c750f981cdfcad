// Small files that claim huge pictures are refused from their headers, with
// "too large" as the detail, before any memory is reserved for the pixels;
// the largest pictures we mean to read still pass.
#include <gtest/gtest.h>

#include "../TestSupport.h"
#include "BmpBuilder.h"
#include "PictureWriters.h"
#include "PngChunks.h"
#include "pictures/PictureCodec.h"
#include "pictures/PictureLimits.h"
#include "platform/Error.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// A PNG of a header, a few bytes of image data and its end: what it claims
// is all there is.
std::vector<std::uint8_t> PngHeaderOnly(std::uint32_t width, std::uint32_t height, std::uint8_t depth,
                                        std::uint8_t colourType, bool interlaced) {
  std::vector<std::uint8_t> out = {137, 80, 78, 71, 13, 10, 26, 10};
  std::vector<std::uint8_t> ihdr;
  Be32(ihdr, width);
  Be32(ihdr, height);
  ihdr.insert(ihdr.end(), {depth, colourType, 0, 0, static_cast<std::uint8_t>(interlaced ? 1 : 0)});
  PngChunk(out, "IHDR", ihdr);
  PngChunk(out, "IDAT", {0x78, 0x9C, 0x03, 0x00});
  PngChunk(out, "IEND", {});
  return out;
}

// A JPEG made of a small picture whose frame header then claims a large one,
// padded with a comment so that its size could hold the pixels.
std::vector<std::uint8_t> JpegClaiming(std::uint16_t width, std::uint16_t height, bool progressive) {
  TJpegOptions o{JCS_YCbCr, progressive};
  o.fullChroma = true;
  o.commentBytes = 65000;
  std::vector<std::uint8_t> file = WriteJpeg(PatternSamples(16, 16, 3), o);
  for (std::size_t i = 0; i + 9 < file.size(); ++i)
    if (file[i] == 0xFF && (file[i + 1] == 0xC0 || file[i + 1] == 0xC2)) {
      file[i + 5] = static_cast<std::uint8_t>(height >> 8);
      file[i + 6] = static_cast<std::uint8_t>(height);
      file[i + 7] = static_cast<std::uint8_t>(width >> 8);
      file[i + 8] = static_cast<std::uint8_t>(width);
      break;
    }
  return file;
}

std::vector<std::uint8_t> Rle8(std::int32_t width, std::int32_t height) {
  return BuildBmp({.width = width,
                   .height = height,
                   .bpp = 8,
                   .compression = 1,
                   .colorsUsed = 1,
                   .palette = {0},
                   .pixels = {0, 1}});
}

}  // namespace

TEST(PictureLimits, SmallFilesClaimingHugePicturesAreRefusedAsTooLarge) {
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* message;
    bool tooLarge;
  } cases[] = {
      {"PNG, 32768 x 32768 1-bit grey", PngHeaderOnly(32768, 32768, 1, 0, false), "PNG image is not valid", true},
      {"PNG, 16384 x 16384 16-bit RGBA interlaced: 2 GB of rows to decode into",
       PngHeaderOnly(16384, 16384, 16, 6, true), "PNG image is not valid", true},
      {"PNG, 16384 x 12288 RGB: fits, but its data is missing", PngHeaderOnly(16384, 12288, 8, 2, false),
       "PNG image is not valid", false},
      {"RLE8 BMP, 65535 x 65535", Rle8(65535, 65535), msg::kBitmapInvalid, true},
      {"RLE8 BMP, 1 x 2^27: rows padded to 4 bytes, and their 24-bit copy", Rle8(1, 1 << 27), msg::kBitmapInvalid,
       true},
      {"RLE8 BMP, 4000 x 3000: fits", Rle8(4000, 3000), "", false},
      {"JPEG, 60000 x 60000", JpegClaiming(60000, 60000, false), "JPEG image is not valid", true},
      {"JPEG, 16000 x 16000 progressive, chroma at every pixel: 1.5 GB of coefficients beside the rows",
       JpegClaiming(16000, 16000, true), "JPEG image is not valid", true},
  };
  for (const auto& c : cases) {
    std::string message, reason;
    try {
      TBitmap b;
      b.LoadFromMemory(c.bytes.data(), c.bytes.size());
    } catch (const EPlatformError& e) {
      message = e.Message();
      reason = e.Reason();
    }
    EXPECT_EQ(message, c.message) << c.what;
    EXPECT_EQ(reason.find("too large") != std::string::npos, c.tooLarge) << c.what << ": " << reason;
  }
}

TEST(PictureLimits, TheLargestPicturesWeReadPass) {
  // 201 megapixels, and the pixel cap exactly, in every pixel format a
  // decoder fills; an interlaced RGB PNG's raw image beside its rows.
  for (int bits : {1, 4, 8, 16, 24, 32}) {
    EXPECT_NO_THROW(RequirePictureSize(16384, 12288, bits)) << bits;
    EXPECT_NO_THROW(RequirePictureSize(16384, 16384, bits)) << bits;
  }
  EXPECT_NO_THROW(RequirePictureSize(16384, 12288, 24, 16384ull * 12288 * 3));
  EXPECT_NO_THROW(RequirePictureSize(0, 0, 24));
}

TEST(PictureLimits, TheDetailSaysWhatIsTooLarge) {
#define STREAMED \
  "; encrypt, decrypt and verify without lists stream an uncompressed 24-bit BMP of up to 17179869184 pixels"
  const struct {
    std::uint64_t width, height;
    int bits;
    std::uint64_t codecBytes;
    const char* detail;
  } cases[] = {
      {16385, 16384, 24, 0, "too large: 16385 x 16384 pixels, more than 268435456 pixels" STREAMED},
      {std::uint64_t{1} << 32, 1, 24, 0, "too large: 4294967296 x 1 pixels, more than 268435456 pixels" STREAMED},
      {0, (std::uint64_t{1} << 28) + 1, 24, 0, "too large: 0 x 268435457 pixels, more than 268435456 pixels" STREAMED},
      {1, std::uint64_t{1} << 28, 8, 0, "too large: 1 x 268435456 pixels take 2048 MB, more than 1792 MB"},
      {16384, 16384, 24, std::uint64_t{1} << 40, "too large: 16384 x 16384 pixels take 1049344 MB, more than 1792 MB"},
  };
  for (const auto& c : cases) {
    try {
      RequirePictureSize(c.width, c.height, c.bits, c.codecBytes);
      ADD_FAILURE() << c.detail;
    } catch (const EPictureFault& e) {
      EXPECT_EQ(e.kind, TPictureFault::TooLarge);
      EXPECT_EQ(e.detail, c.detail);
    }
  }
}

// Every picture made in memory, whatever makes it (a bitmap, an attack), is
// held to one limit with the same texts.
TEST(HeldSize, OneLimitForEveryPictureMadeInMemory) {
  const struct {
    std::int64_t width, height;
    const char* error;  // nullptr: held
  } cases[] = {
      {0, 0, nullptr},
      {16384, 16384, nullptr},
      {std::int64_t{1} << 28, 1, nullptr},
      {(std::int64_t{1} << 28) + 1, 1, "Out of memory"},
      {65536, 65536, "Out of memory"},
      {-1, 5, "Bitmap image is not valid"},
      {5, -1, "Bitmap image is not valid"},
  };
  for (const auto& c : cases) {
    try {
      RequireHeldSize(c.width, c.height);
      EXPECT_EQ(c.error, nullptr) << c.width << " x " << c.height;
    } catch (const EPlatformError& e) {
      ASSERT_NE(c.error, nullptr) << c.width << " x " << c.height;
      EXPECT_EQ(e.Message(), c.error);
    }
  }
}
