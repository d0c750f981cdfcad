/*
 * Exercises the BMP codec and the bitmap it fills, from round trips through files to headers built
 * by hand with contradictory fields, compressed pixel data and saves that fail. Files made by
 * BuildBmp go through Load when they must decode and through LoadError when the message matters.
 * Decoded pictures are mostly compared as lists of colours from Colours, which makes the checks
 * independent of the stored pixel format. Expected colours have red in the low byte, while
 * palettes are given with red in the high byte, so a palette entry 0x123456 is read back as
 * 0x563412.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstring>
#include <filesystem>

#include "../TestSupport.h"
#include "BmpBuilder.h"
#include "platform/Error.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Returns the message of the failure, or an empty string when the bytes load, so a file that is
// wrongly accepted shows up as a mismatch with the expected text. Exceptions other than
// EPlatformError pass through and fail the test.
std::string LoadError(const std::vector<std::uint8_t>& bytes) {
  TBitmap b;
  try {
    b.LoadFromMemory(bytes.data(), bytes.size());
  } catch (const EPlatformError& e) {
    return e.Message();
  }
  return "";
}

// For bytes that must load: an exception is left to escape and fails the calling test.
TBitmap Load(const std::vector<std::uint8_t>& bytes) {
  TBitmap b;
  b.LoadFromMemory(bytes.data(), bytes.size());
  return b;
}

// Lists the pixels row by row from the top, left to right. Reading through the canvas resolves
// palette indexes and channel masks, so pictures in different formats can be compared.
std::vector<TColor> Colours(const TBitmap& b) {
  std::vector<TColor> out;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) out.push_back(b.Canvas().Pixels(x, y));
  return out;
}

}  // namespace

// Every format saves and loads back byte for byte, also at widths that need
// row padding.
class FormatRoundTrip : public ::testing::TestWithParam<std::tuple<TPixelFormat, int>> {};

TEST_P(FormatRoundTrip, SavedPixelBytesComeBackUnchanged) {
  const auto [format, width] = GetParam();
  TBitmap b;
  b.SetWidth(width);
  b.SetHeight(3);
  b.SetPixelFormat(format);
  if (BitsPerPixel(format) <= 8) {
    // Indexed formats get a full palette, 2, 16 or 256 entries. The factor is odd, so the entries
    // stay distinct even where the product outgrows 24 bits and is cut by the mask, as it does for
    // entries 254 and 255.
    std::vector<TColor> pal(std::size_t{1} << BitsPerPixel(format));
    for (std::size_t i = 0; i < pal.size(); ++i) pal[i] = static_cast<TColor>(i * 0x010305u) & 0xFFFFFF;
    b.SetPalette(pal);
  }
  // Seeded with the width, so a failing case can be repeated with the same bytes.
  std::mt19937 rng(width);
  // Bytes of a row that carry pixels, rounded up: 33 pixels at 1 bit need (33 + 7) / 8 = 5. The
  // row padding after them is neither filled nor compared.
  const std::size_t used = (static_cast<std::size_t>(width) * BitsPerPixel(format) + 7) / 8;
  for (int y = 0; y < 3; ++y)
    for (std::size_t i = 0; i < used; ++i) b.ScanLine(y)[i] = static_cast<std::uint8_t>(rng());
  // Whole bytes were filled at random, so bits that belong to no pixel, such as the three spare
  // ones in a 1-bit row of width 5, have to survive the file as well.
  TempDir dir;
  b.SaveToFile(dir.File("a.bmp"));
  TBitmap back;
  back.LoadFromFile(dir.File("a.bmp"));
  // Format and size are asserted first because the row comparison below reads the same number of
  // bytes from both bitmaps.
  ASSERT_EQ(back.PixelFormat(), format);
  ASSERT_EQ(back.Width(), width);
  ASSERT_EQ(back.Height(), 3);
  for (int y = 0; y < 3; ++y) EXPECT_EQ(0, std::memcmp(back.ScanLine(y), b.ScanLine(y), used)) << "row " << y;
  // Equal indexes under a wrong palette would pass the byte comparison; comparing colours catches
  // that.
  EXPECT_EQ(Colours(back), Colours(b));
}

// Seven formats by four widths give 28 cases. At 24 bits the widths 1, 5, 7 and 33 take 3, 15, 21
// and 99 bytes, so those rows need 1, 1, 3 and 1 bytes of padding to reach a multiple of four.
INSTANTIATE_TEST_SUITE_P(AllFormats, FormatRoundTrip,
                         ::testing::Combine(::testing::Values(TPixelFormat::pf1bit, TPixelFormat::pf4bit,
                                                              TPixelFormat::pf8bit, TPixelFormat::pf15bit,
                                                              TPixelFormat::pf16bit, TPixelFormat::pf24bit,
                                                              TPixelFormat::pf32bit),
                                            ::testing::Values(1, 5, 7, 33)));

TEST(Bitmap, TwentyFourBitFileIsTheStandardLayout) {
  const TBitmap b = MakeBitmap24(3, 2, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {10, 11, 12}, {13, 14, 15}, {16, 17, 18}});
  const std::vector<std::uint8_t> f = b.SaveToMemory();
  // Three pixels take 9 bytes, padded to 12, so the file is 14 + 40 + 24 = 78 bytes long.
  ASSERT_EQ(f.size(), 14u + 40u + 2 * 12);
  EXPECT_EQ(f[0], 'B');
  EXPECT_EQ(f[1], 'M');
  EXPECT_EQ(f[10], 54);  // pixel data right after the two headers
  EXPECT_EQ(f[14], 40);  // BITMAPINFOHEADER
  EXPECT_EQ(f[28], 24);
  EXPECT_EQ(f[30], 0);  // no compression
  // Bottom row first, blue green red, padded to 12 bytes.
  EXPECT_EQ(std::vector<std::uint8_t>(f.begin() + 54, f.begin() + 66),
            (std::vector<std::uint8_t>{12, 11, 10, 15, 14, 13, 18, 17, 16, 0, 0, 0}));
}

TEST(Bitmap, EmptyFileLoadsAsEmptyBitmap) {
  TempDir dir;
  WriteFile(dir.File("empty.bmp"), {});
  // Starts with a picture in place, to show that loading an empty file clears it and does not
  // leave the old pixels standing. Zero bytes are no error, while a single byte is, as the next
  // test shows.
  TBitmap b = RandomBitmap24(2, 2, 1);
  b.LoadFromFile(dir.File("empty.bmp"));
  EXPECT_EQ(b.Width(), 0);
  EXPECT_EQ(b.Height(), 0);
}

TEST(Bitmap, LoadErrorsNameTheirCause) {
  TempDir dir;
  // Two pixels of 24 bits take 6 bytes, padded to 8, so two rows need exactly the 16 bytes given.
  // Dropping just the last one has to fail, even though it is only padding.
  std::vector<std::uint8_t> good = BuildBmp({.width = 2, .height = 2, .pixels = std::vector<std::uint8_t>(16, 7)});
  std::vector<std::uint8_t> shortPixels(good.begin(), good.end() - 1);
  std::vector<std::uint8_t> shortHeader(good.begin(), good.begin() + 30);
  // The two messages part at the signature: data that does not start with BM is not a bitmap,
  // while data that does and then ends too early is a read error.
  const struct {
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::string error;
  } cases[] = {
      {"text", {'h', 'e', 'l', 'l', 'o'}, "Bitmap image is not valid"},
      {"one byte", {'X'}, "Bitmap image is not valid"},
      {"just BM", {'B', 'M'}, "Stream read error"},
      {"header cut", shortHeader, "Stream read error"},
      {"pixels cut", shortPixels, "Stream read error"},
      {"good", good, ""},
  };
  for (const auto& c : cases) {
    WriteFile(dir.File("f.bmp"), c.bytes);
    TBitmap b;
    // Stays empty when the load succeeds, which is what the "good" case expects.
    std::string error;
    try {
      b.LoadFromFile(dir.File("f.bmp"));
    } catch (const EPlatformError& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, c.error) << c.name;
  }
  TBitmap b;
  // The second path is the folder itself: it exists but cannot be read as a file, and the message
  // must be the same as for a missing one.
  for (const std::string& missing : {dir.File("missing.bmp"), dir.Path().string()}) {
    try {
      b.LoadFromFile(missing);
      ADD_FAILURE() << missing;
    } catch (const EPlatformError& e) {
      EXPECT_EQ(e.Message(), "Cannot open file " + missing);
    }
  }
}

// Header fields that claim what the file cannot hold are refused before any
// memory is reserved for them.
TEST(Bitmap, HostileHeadersAreRefused) {
  // Each case starts from the defaults of BmpFields, 1 x 1 at 24 bits, and sets the fields it
  // breaks. The message shows how far loading got: 16000 x 16000 at 24 bits claims 768,000,000
  // bytes but is a permitted size, so it fails on the missing data, while 20000 x 20000 in RLE8 is
  // refused for its size. A palette of 200 colours with two present also runs out of data.
  const struct {
    std::string name;
    BmpFields fields;
    std::string error;
  } cases[] = {
      {"huge 24-bit, no data", {.width = 16000, .height = 16000}, "Stream read error"},
      {"too many pixels", {.width = 0x7FFFFFFF, .height = 0x7FFFFFFF}, "Bitmap image is not valid"},
      {"RLE8 past the RLE cap",
       {.width = 20000, .height = 20000, .bpp = 8, .compression = 1, .pixels = {0, 1}},
       "Bitmap image is not valid"},
      {"0 wide, a billion rows", {.width = 0, .height = 1 << 30}, "Bitmap image is not valid"},
      {"0 high, a billion columns", {.width = 1 << 30, .height = 0}, "Bitmap image is not valid"},
      {"RLE4, 0 wide, rows past the RLE cap",
       {.width = 0, .height = (1 << 27) + 1, .bpp = 4, .compression = 2, .pixels = {0, 1}},
       "Bitmap image is not valid"},
      {"negative width", {.width = -1}, "Bitmap image is not valid"},
      {"height INT_MIN", {.height = INT32_MIN}, "Bitmap image is not valid"},
      {"two planes", {.planes = 2}, "Bitmap image is not valid"},
      {"2 bits", {.bpp = 2}, "Bitmap image is not valid"},
      {"64 bits", {.bpp = 64}, "Bitmap image is not valid"},
      {"JPEG", {.headerSize = 124, .bpp = 0, .compression = 4}, "Bitmap image is not valid"},
      {"PNG", {.headerSize = 124, .bpp = 0, .compression = 5}, "Bitmap image is not valid"},
      {"OS/2 Huffman", {.headerSize = 64, .bpp = 1, .compression = 3}, "Bitmap image is not valid"},
      {"OS/2 RLE24", {.headerSize = 64, .bpp = 24, .compression = 4}, "Bitmap image is not valid"},
      {"header size 66", {.headerSize = 66}, "Bitmap image is not valid"},
      {"RLE top-down", {.height = -1, .bpp = 8, .compression = 1, .pixels = {0, 1}}, "Bitmap image is not valid"},
      {"RLE8 at 4 bits", {.bpp = 4, .compression = 1, .pixels = {0, 1}}, "Bitmap image is not valid"},
      {"split mask",
       {.bpp = 16, .compression = 3, .masks = {0xF00F, 0x00F0, 0}, .pixels = {0, 0, 0, 0}},
       "Bitmap image is not valid"},
      {"overlapping masks",
       {.bpp = 16, .compression = 3, .masks = {0xFF00, 0x0FF0, 0}, .pixels = {0, 0, 0, 0}},
       "Bitmap image is not valid"},
      {"16-bit mask past 16 bits",
       {.bpp = 16, .compression = 3, .masks = {0x1F0000, 0x7E0, 0x1F}, .pixels = {0, 0, 0, 0}},
       "Bitmap image is not valid"},
      {"palette past the end", {.bpp = 8, .colorsUsed = 200, .palette = {0, 0}}, "Stream read error"},
      {"data offset inside the header", {.pixels = {0, 0, 0, 0}, .offBits = 20}, "Bitmap image is not valid"},
  };
  // Goes through memory, so no file is needed, and the case name is added to tell the failures
  // apart.
  for (const auto& c : cases) EXPECT_EQ(LoadError(BuildBmp(c.fields)), c.error) << c.name;
}

TEST(Bitmap, ReadsEveryHeaderKindAndRowOrder) {
  // 2 x 2, 8 bits, palette 0 red, 1 green, 2 blue, 3 white; rows 0 1 / 2 3 from the top.
  const std::vector<std::uint32_t> pal = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  // The same four colours as the palette, with red now in the low byte.
  const std::vector<TColor> expected = {0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
  // Each row is two index bytes and two of padding. The bottom row, 2 3, comes first here; the
  // other array holds the same picture with the top row first.
  const std::vector<std::uint8_t> bottomUp = {2, 3, 0, 0, 0, 1, 0, 0};
  const std::vector<std::uint8_t> topDown = {0, 1, 0, 0, 2, 3, 0, 0};
  for (std::uint32_t hs : {12u, 16u, 40u, 52u, 56u, 64u, 108u, 124u}) {
    BmpFields s{
        .headerSize = hs, .width = 2, .height = 2, .bpp = 8, .colorsUsed = 4, .palette = pal, .pixels = bottomUp};
    // A 12-byte header cannot state how many colours follow, so its palette must have all 256
    // entries for 8 bits; otherwise the reader would take pixel bytes for colours.
    if (hs == 12 || hs == 16) s.palette.resize(hs == 12 ? 256 : 4);
    if (hs == 16) s.colorsUsed = 0;
    const std::vector<std::uint8_t> f = BuildBmp(s);
    if (hs == 16) {
      // A 16-byte header has no colours-used field: the palette is full size.
      BmpFields full = s;
      full.palette.resize(256);
      EXPECT_EQ(Colours(Load(BuildBmp(full))), expected) << hs;
      continue;
    }
    EXPECT_EQ(Colours(Load(f)), expected) << "header " << hs;
  }
  // A negative height marks rows stored from the top. The bitmap must report the height as 2 and
  // show the same picture as the bottom-up files.
  BmpFields td{.width = 2, .height = -2, .bpp = 8, .colorsUsed = 4, .palette = pal, .pixels = topDown};
  const TBitmap b = Load(BuildBmp(td));
  EXPECT_EQ(b.Height(), 2);
  EXPECT_EQ(Colours(b), expected);
}

TEST(Bitmap, IndexPastThePaletteIsBlack) {
  // The palette has one entry, so index 9 of the second pixel lies beyond it. It must read as
  // colour 0 and not as whatever memory follows the palette.
  const TBitmap b = Load(
      BuildBmp({.width = 2, .height = 1, .bpp = 8, .colorsUsed = 1, .palette = {0x123456}, .pixels = {0, 9, 0, 0}}));
  EXPECT_EQ(Colours(b), (std::vector<TColor>{0x563412, 0}));
}

TEST(Bitmap, MaskedChannelsWidenByBitReplication) {
  // A channel narrower than 8 bits is filled up by repeating its own top bits, so its maximum
  // becomes 255. Blue 5 in five bits is 00101, and with its first three bits appended it is
  // 00101001, or 0x29. Red 1 is 00001 and becomes 00001000, or 8. A single set bit gives 0xFF, a
  // channel with a zero mask stays 0, and the top byte of a plain 32-bit pixel does not reach the
  // colour.
  const struct {
    std::string name;
    std::uint16_t bpp;
    std::uint32_t compression;
    std::vector<std::uint32_t> masks;
    std::uint32_t pixel;
    TColor colour;
    TPixelFormat format;
  } cases[] = {
      {"555 white", 16, 0, {}, 0x7FFF, 0xFFFFFF, TPixelFormat::pf15bit},
      {"555 red 1", 16, 0, {}, 0x0400, 0x000008, TPixelFormat::pf15bit},
      {"565 green max", 16, 3, {0xF800, 0x07E0, 0x001F}, 0x07E0, 0x00FF00, TPixelFormat::pf16bit},
      {"565 blue 5", 16, 3, {0xF800, 0x07E0, 0x001F}, 0x0005, 0x290000, TPixelFormat::pf16bit},
      {"1-bit red", 16, 3, {0x8000, 0x7C00, 0x03E0}, 0x8000, 0x0000FF, TPixelFormat::pf16bit},
      {"8-8-0", 16, 3, {0xFF00, 0x00FF, 0}, 0x1234, 0x003412, TPixelFormat::pf16bit},
      {"32 plain", 32, 0, {}, 0xAA112233, 0x332211, TPixelFormat::pf32bit},
      {"10-10-10", 32, 3, {0x3FF00000, 0x000FFC00, 0x000003FF}, 0x3FFFFFFF, 0xFFFFFF, TPixelFormat::pf32bit},
      {"32 bgr order", 32, 3, {0x000000FF, 0x0000FF00, 0x00FF0000}, 0x00102030, 0x102030, TPixelFormat::pf32bit},
  };
  for (const auto& c : cases) {
    std::vector<std::uint8_t> px;
    // Writes the pixel low byte first in 2 or 4 bytes. The next line pads a 16-bit pixel to the
    // four bytes a row must have.
    Le(px, c.pixel, c.bpp / 8);
    px.resize(4, 0);
    const TBitmap b = Load(BuildBmp({.bpp = c.bpp, .compression = c.compression, .masks = c.masks, .pixels = px}));
    EXPECT_EQ(b.PixelFormat(), c.format) << c.name;
    EXPECT_EQ(b.Canvas().Pixels(0, 0), c.colour) << c.name;
    // Reading through the canvas and converting to 24 bits must widen the channels alike, so the
    // result of both is held against one expected colour.
    TBitmap rgb = b;
    rgb.SetPixelFormat(TPixelFormat::pf24bit);
    EXPECT_EQ(rgb.Canvas().Pixels(0, 0), c.colour) << c.name;
  }
}

// RLE: runs, absolute runs, end of line, deltas, end of bitmap; anything past
// the edges is clipped, never written out of bounds.
TEST(Bitmap, DecodesRleEscapesAndClipsAtTheEdges) {
  std::vector<std::uint32_t> pal(16);
  for (std::uint32_t i = 0; i < 16; ++i) pal[i] = i;  // blue = index
  // Blue sits in bits 16 to 23 of a colour and each palette entry has its index there, so the
  // shift gives back the index the decoder stored.
  auto indices = [](const TBitmap& b) {
    std::vector<int> out;
    for (TColor c : Colours(b)) out.push_back(static_cast<int>(c >> 16));
    return out;
  };
  // The data starts with the bottom row, so what it writes first appears last in the expected
  // list. In "rle8 delta" the bytes 0 2 1 1 move one right and one up, and the 8 lands in the
  // second column of the middle row. An absolute run is padded to an even number of bytes, and all
  // its bytes must be consumed even past the edge: in the case with six values the last two are
  // dropped, and the codes after them still line up. Data that ends early keeps what was decoded,
  // with no error.
  const struct {
    std::string name;
    std::uint16_t bpp;
    std::vector<std::uint8_t> data;
    std::vector<int> expected;  // 4 x 3, top row first
  } cases[] = {
      {"rle8 runs and eol", 8, {2, 5, 2, 6, 0, 0, 4, 7, 0, 0, 1, 9, 0, 1}, {9, 0, 0, 0, 7, 7, 7, 7, 5, 5, 6, 6}},
      {"rle8 run past the edge", 8, {9, 3, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3}},
      {"rle8 absolute, padded", 8, {0, 3, 1, 2, 3, 0, 1, 4, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4}},
      {"rle8 absolute past the edge",
       8,
       {0, 6, 1, 2, 3, 4, 5, 6, 0, 0, 2, 9, 0, 1},
       {0, 0, 0, 0, 9, 9, 0, 0, 1, 2, 3, 4}},
      {"rle8 delta", 8, {0, 2, 1, 1, 1, 8, 0, 1}, {0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0}},
      {"rle8 delta past the top", 8, {0, 2, 0, 200, 1, 8, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"rle8 cut short", 8, {2, 5, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 5, 5, 0, 0}},
      {"rle8 absolute cut short", 8, {0, 200, 1, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0}},
      {"rle4 runs alternate nibbles", 4, {3, 0x12, 0, 0, 4, 0x34, 0, 1}, {0, 0, 0, 0, 3, 4, 3, 4, 1, 2, 1, 0}},
      {"rle4 absolute odd", 4, {0, 3, 0x56, 0x70, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 5, 6, 7, 0}},
      {"rle4 run past the edge", 4, {255, 0xAB, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 10, 11, 10, 11}},
  };
  for (const auto& c : cases) {
    const TBitmap b = Load(BuildBmp({.width = 4,
                                     .height = 3,
                                     .bpp = c.bpp,
                                     .compression = c.bpp == 8 ? 1u : 2u,
                                     .colorsUsed = 16,
                                     .palette = pal,
                                     .pixels = c.data}));
    // Unpacking must not change the depth: the bitmap stays indexed at 8 or 4 bits.
    EXPECT_EQ(b.PixelFormat(), c.bpp == 8 ? TPixelFormat::pf8bit : TPixelFormat::pf4bit) << c.name;
    EXPECT_EQ(indices(b), c.expected) << c.name;
  }
}

TEST(Bitmap, ConvertingToTwentyFourBitsKeepsEveryColour) {
  std::vector<std::uint32_t> pal = {0x000000, 0xFFFFFF, 0x123456, 0xABCDEF};
  // Three 4-bit pixels take 2 bytes, padded to 4. The first row stored is the bottom one, 0 1 2,
  // and the second is the top one, 3 2 1.
  const TBitmap four = Load(BuildBmp({.width = 3,
                                      .height = 2,
                                      .bpp = 4,
                                      .colorsUsed = 4,
                                      .palette = pal,
                                      .pixels = {0x01, 0x20, 0, 0, 0x32, 0x10, 0, 0}}));
  TBitmap rgb = four;
  rgb.SetPixelFormat(TPixelFormat::pf24bit);
  EXPECT_EQ(rgb.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(Colours(rgb), Colours(four));
  // The top left pixel has index 3, so it must come out as the last palette entry, 0xABCDEF.
  EXPECT_EQ(PixelAt(rgb, 0, 0), (Rgb{0xAB, 0xCD, 0xEF}));
}

TEST(Bitmap, NewBitmapTakesWidthHeightAndFormat) {
  TBitmap b;
  b.SetWidth(5);
  b.SetHeight(4);
  b.SetPixelFormat(TPixelFormat::pf24bit);
  // Five pixels of 3 bytes make 15, rounded up to a multiple of four.
  EXPECT_EQ(b.RowBytes(), 16u);
  EXPECT_EQ(PixelAt(b, 4, 3), (Rgb{0, 0, 0}));
  // Byte 14 is 4 * 3 + 2, the red byte of the fifth pixel, as each pixel is stored blue, green,
  // red. Rows count from the top, so row 3 is the last one. Red is the low byte of a colour, hence
  // the plain 9 below.
  b.ScanLine(3)[14] = 9;
  EXPECT_EQ(b.Canvas().Pixels(4, 3), 9u);
  // Column 5 is the first outside a width of 5. Reading there gives the all-ones value, which no
  // 24-bit colour can equal, and does not throw.
  EXPECT_EQ(b.Canvas().Pixels(5, 0), 0xFFFFFFFFu);
}

// A save that fails half-way (here: the file size limit) leaves the existing
// file as it was and no temporary file behind.
TEST(Bitmap, FailedSaveKeepsTheExistingFile) {
  TempDir dir;
  const std::string target = dir.File("keep.bmp");
  WriteFile(target, {'o', 'l', 'd'});
  // Needs 54 + 200 * 600 = 120,054 bytes, far beyond the 4096 allowed below, so the save breaks
  // off after it has begun.
  const TBitmap big = RandomBitmap24(200, 200, 3);
  const std::string error = SaveUnderFileSizeLimit(big, target, 4096);
  // The message must name the file the caller asked for, not a temporary one.
  EXPECT_EQ(error, "Cannot create file " + target);
  EXPECT_EQ(ReadFile(target), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  // Counts the entries of the folder: just the old file may be there, so a leftover under another
  // name would make it two.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);

  // The same bitmap now saves over the same target, which shows that the failed attempt left
  // nothing behind that blocks a later one.
  big.SaveToFile(target);  // replaces it without asking
  TBitmap back;
  back.LoadFromFile(target);
  EXPECT_EQ(PixelAt(back, 7, 9), PixelAt(big, 7, 9));
}

TEST(Bitmap, SaveIntoMissingDirectoryFails) {
  TempDir dir;
  // Saving does not create the folders on the way to the target; the caller has to provide them.
  const std::string target = dir.File("no/such/dir/x.bmp");
  try {
    RandomBitmap24(2, 2, 1).SaveToFile(target);
    FAIL();
  } catch (const EPlatformError& e) {
    EXPECT_EQ(e.Message(), "Cannot create file " + target);
  }
}
