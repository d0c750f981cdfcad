// JPEG, TIFF and WebP pictures made with their own libraries, against pixels
// worked out here; orientations; lossless round trips; damaged files; and
// what the format table makes (dialog filters, the shell completion).
#include <gtest/gtest.h>
#include <webp/decode.h>

#include <cstring>
#include <functional>
#include <regex>

#include "../TestSupport.h"
#include "PictureWriters.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

TBitmap Load(const std::vector<std::uint8_t>& bytes) {
  TBitmap b;
  b.LoadFromMemory(bytes.data(), bytes.size());
  return b;
}

// The picture's colours as samples in raster order, 1 (grey) or 3 per pixel.
TSamples Colours(const TBitmap& b, int channels) {
  TSamples s{b.Width(), b.Height(), channels, {}};
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) {
      const TColor c = b.Canvas().Pixels(x, y);
      const std::uint8_t r = c & 0xFF, g = (c >> 8) & 0xFF, bl = (c >> 16) & 0xFF;
      if (channels == 1) {
        s.data.push_back(r);
      } else {
        s.data.insert(s.data.end(), {r, g, bl});
      }
    }
  return s;
}

// libjpeg's own RGB (or grey) output of the file, with the accurate DCT.
TSamples ReferenceJpeg(const std::vector<std::uint8_t>& file, bool grey) {
  jpeg_decompress_struct d{};
  jpeg_error_mgr err{};
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, file.data(), file.size());
  jpeg_read_header(&d, TRUE);
  const bool inks = d.jpeg_color_space == JCS_CMYK || d.jpeg_color_space == JCS_YCCK;
  d.out_color_space = grey ? JCS_GRAYSCALE : inks ? JCS_CMYK : JCS_RGB;
  d.dct_method = JDCT_ISLOW;
  jpeg_start_decompress(&d);
  TSamples s{int(d.output_width), int(d.output_height), d.output_components, {}};
  s.data.resize(std::size_t(s.width) * s.height * s.channels);
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = s.data.data() + std::size_t(d.output_scanline) * s.width * s.channels;
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return s;
}

struct JpegCase {
  const char* name;
  int channels;
  TJpegOptions options;
};

class JpegKinds : public ::testing::TestWithParam<JpegCase> {};

TEST_P(JpegKinds, LoadAsLibjpegDecodesThem) {
  const JpegCase& c = GetParam();
  const std::vector<std::uint8_t> file = WriteJpeg(PatternSamples(19, 13, c.channels), c.options);
  const TBitmap b = Load(file);
  EXPECT_EQ(b.PixelFormat(), c.channels == 1 ? TPixelFormat::pf8bit : TPixelFormat::pf24bit);
  EXPECT_EQ(Colours(b, c.channels == 1 ? 1 : 3).data, ReferenceJpeg(file, c.channels == 1).data);
}

INSTANTIATE_TEST_SUITE_P(Pictures, JpegKinds,
                         ::testing::Values(JpegCase{"grey", 1, {JCS_GRAYSCALE}}, JpegCase{"YCbCr", 3, {JCS_YCbCr}},
                                           JpegCase{"RGB", 3, {JCS_RGB}}, JpegCase{"progressive", 3, {JCS_YCbCr, true}},
                                           JpegCase{"greyProgressive", 1, {JCS_GRAYSCALE, true}}),
                         [](const auto& info) { return info.param.name; });

TEST(Jpeg, CmykInksBecomeRgbByTheInkFormula) {
  for (const J_COLOR_SPACE space : {JCS_CMYK, JCS_YCCK}) {
    const std::vector<std::uint8_t> file = WriteJpeg(PatternSamples(9, 8, 4), {space, false, 95});
    const TSamples inks = ReferenceJpeg(file, false);  // as stored: Adobe's inverted inks
    TSamples expected{inks.width, inks.height, 3, {}};
    for (std::size_t i = 0; i < inks.data.size(); i += 4)
      for (int c = 0; c < 3; ++c)
        expected.data.push_back(std::uint8_t((inks.data[i + c] * inks.data[i + 3] + 127) / 255));
    EXPECT_EQ(Colours(Load(file), 3).data, expected.data) << space;
  }
}

struct TiffCase {
  const char* name;
  TTiffOptions options;
  int channels;  // kept: 1 or 3
};

// The raw samples of a case and the colours they stand for.
std::pair<std::vector<std::uint8_t>, TSamples> TiffSamples(const TiffCase& c, int w, int h) {
  const TTiffOptions& o = c.options;
  const int planes = o.planar == PLANARCONFIG_SEPARATE ? o.samples : 1;
  const int perBlock = o.samples / planes;
  const std::size_t rowBytes = (std::size_t(w) * perBlock * o.bits + 7) / 8;
  std::vector<std::uint8_t> raw = PatternSamples(int(rowBytes), h * planes, 1, 5).data;
  TSamples colours{w, h, c.channels, std::vector<std::uint8_t>(std::size_t(w) * h * c.channels)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < c.channels; ++k) {
        const int plane = planes > 1 ? k : 0;
        const std::size_t index = std::size_t(x) * perBlock + (planes > 1 ? 0 : k);
        const std::uint8_t* row = raw.data() + (std::size_t(plane) * h + y) * rowBytes;
        std::uint32_t v = o.bits == 16  ? ((row[2 * index] | (row[2 * index + 1] << 8)) + 128) / 257
                          : o.bits == 8 ? row[index]
                                        : PaletteIndex(row, int(index), o.bits);
        if (o.photometric == PHOTOMETRIC_PALETTE) {
          const std::size_t n = o.colourMap.size() / 3;
          v = o.colourMap[v + k * n] / 257;  // the map's grey entries are multiples of 257
        } else if (o.bits < 8) {
          v *= 255 / ((1 << o.bits) - 1);
        }
        if (o.photometric == PHOTOMETRIC_MINISWHITE) v = 255 - v;
        colours.data[(std::size_t(y) * w + x) * c.channels + k] = std::uint8_t(v);
      }
  return {raw, colours};
}

std::vector<std::uint16_t> GreyMap(int bits) {
  const int n = 1 << bits;
  std::vector<std::uint16_t> map;
  for (int c = 0; c < 3; ++c)
    for (int i = 0; i < n; ++i) map.push_back(std::uint16_t(257 * ((i * 53 + c * 17) & 0xFF)));
  return map;
}

class TiffKinds : public ::testing::TestWithParam<TiffCase> {};

TEST_P(TiffKinds, LoadAsTheirSamplesSay) {
  const TiffCase& c = GetParam();
  const auto [raw, colours] = TiffSamples(c, 21, 18);
  const TBitmap b = Load(WriteTiff(21, 18, raw, c.options));
  EXPECT_EQ(b.PixelFormat(), c.channels == 1 ? TPixelFormat::pf8bit : TPixelFormat::pf24bit);
  EXPECT_EQ(Colours(b, c.channels).data, colours.data);
}

constexpr std::uint16_t kGrey = PHOTOMETRIC_MINISBLACK, kWhite = PHOTOMETRIC_MINISWHITE, kRgb = PHOTOMETRIC_RGB,
                        kPalette = PHOTOMETRIC_PALETTE, kSeparate = PLANARCONFIG_SEPARATE,
                        kContig = PLANARCONFIG_CONTIG;

// The same, written as BigTIFF.
TTiffOptions Big(TTiffOptions o) {
  o.bigTiff = true;
  return o;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, TiffKinds,
    ::testing::Values(TiffCase{"bilevel", {kWhite, 1, 1, kContig, COMPRESSION_NONE}, 1},
                      TiffCase{"grey4Lzw", {kGrey, 4, 1, kContig, COMPRESSION_LZW}, 1},
                      TiffCase{"grey8TiledDeflate", {kGrey, 8, 1, kContig, COMPRESSION_ADOBE_DEFLATE, true}, 1},
                      TiffCase{"grey8Deflate", {kGrey, 8, 1, kContig, COMPRESSION_ADOBE_DEFLATE}, 1},
                      TiffCase{"grey16PackBits", {kGrey, 16, 1, kContig, COMPRESSION_PACKBITS}, 1},
                      TiffCase{"greyAlpha", {kGrey, 8, 2, kContig, COMPRESSION_NONE}, 1},
                      TiffCase{"palette4", {kPalette, 4, 1, kContig, COMPRESSION_NONE, false, 1, GreyMap(4)}, 1},
                      TiffCase{"palette8Lzw", {kPalette, 8, 1, kContig, COMPRESSION_LZW, false, 1, GreyMap(8)}, 1},
                      TiffCase{"rgb8", {kRgb, 8, 3, kContig, COMPRESSION_LZW}, 3},
                      TiffCase{"rgba8", {kRgb, 8, 4, kContig, COMPRESSION_ADOBE_DEFLATE}, 3},
                      TiffCase{"rgb8Separate", {kRgb, 8, 3, kSeparate, COMPRESSION_ADOBE_DEFLATE}, 3},
                      TiffCase{"rgb16", {kRgb, 16, 3, kContig, COMPRESSION_NONE}, 3},
                      TiffCase{"rgb16SeparateTiled", {kRgb, 16, 3, kSeparate, COMPRESSION_LZW, true}, 3},
                      TiffCase{"rgb8BigTiff", Big({kRgb, 8, 3, kContig, COMPRESSION_LZW}), 3},
                      TiffCase{"grey8DeflateBigTiff", Big({kGrey, 8, 1, kContig, COMPRESSION_ADOBE_DEFLATE}), 1},
                      TiffCase{"rgb16SeparateTiledBigTiff", Big({kRgb, 16, 3, kSeparate, COMPRESSION_LZW, true}), 3}),
    [](const auto& info) { return info.param.name; });

// Kinds of TIFF we do not read: refused with what is not read as the reason.
struct TiffRefusalCase {
  const char* name;
  TTiffOptions options;
  const char* reason;
};

class RefusedTiffKinds : public ::testing::TestWithParam<TiffRefusalCase> {};

TEST_P(RefusedTiffKinds, SayWhatIsNotRead) {
  const TTiffOptions& o = GetParam().options;
  const std::size_t rowBytes = (std::size_t{8} * o.samples * o.bits + 7) / 8;
  const std::vector<std::uint8_t> file = WriteTiff(8, 4, PatternSamples(int(rowBytes), 4, 1).data, o);
  try {
    (void)Load(file);
    FAIL() << "loaded";
  } catch (const EPlatformError& e) {
    EXPECT_EQ(e.Message(), "TIFF image is not valid");
    EXPECT_EQ(e.Reason(), GetParam().reason);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, RefusedTiffKinds,
    ::testing::Values(
        TiffRefusalCase{"float32",
                        {.photometric = kGrey, .bits = 32, .samples = 1, .sampleFormat = SAMPLEFORMAT_IEEEFP},
                        "32-bit float samples"},
        TiffRefusalCase{"signed16",
                        {.photometric = kGrey, .bits = 16, .samples = 1, .sampleFormat = SAMPLEFORMAT_INT},
                        "16-bit signed samples"},
        TiffRefusalCase{"grey12", {.photometric = kGrey, .bits = 12, .samples = 1}, "12-bit grey samples"},
        TiffRefusalCase{"rgb4", {.photometric = kRgb, .bits = 4, .samples = 3}, "4-bit RGB samples"},
        TiffRefusalCase{"palette16",
                        {.photometric = kPalette, .bits = 16, .samples = 1, .colourMap = GreyMap(16)},
                        "16-bit palette indices"},
        TiffRefusalCase{"cmyk", {.photometric = PHOTOMETRIC_SEPARATED, .bits = 8, .samples = 4}, "CMYK pictures"},
        TiffRefusalCase{"lab", {.photometric = PHOTOMETRIC_CIELAB, .bits = 8, .samples = 3}, "L*a*b* pictures"},
        TiffRefusalCase{"group4",
                        {.photometric = kWhite, .bits = 1, .samples = 1, .compression = COMPRESSION_CCITTFAX4},
                        "CCITT Group 4 compression"}),
    [](const auto& info) { return info.param.name; });

// 3 x 2 pixels a b c / d e f as a viewer shows them, and how a file with
// each EXIF orientation stores them.
struct OrientationCase {
  int orientation;
  int width, height;
  const char* stored;
};

class Orientations : public ::testing::TestWithParam<OrientationCase> {};

std::vector<std::uint8_t> Letters(const char* text) {
  std::vector<std::uint8_t> rgb;
  for (const char* p = text; *p; ++p)
    if (*p != '/') rgb.insert(rgb.end(), {std::uint8_t(*p), std::uint8_t(*p * 2), std::uint8_t(255 - *p)});
  return rgb;
}

TEST_P(Orientations, PicturesStandAsViewersShowThem) {
  const OrientationCase& c = GetParam();
  const TSamples stored{c.width, c.height, 3, Letters(c.stored)};
  const std::vector<std::uint8_t> upright = Letters("abc/def");
  TTiffOptions tiff;
  tiff.orientation = std::uint16_t(c.orientation);
  for (const auto& file :
       {WriteTiff(c.width, c.height, stored.data, tiff), WriteWebp(stored, true, ExifWithOrientation(c.orientation))}) {
    const TBitmap b = Load(file);
    ASSERT_EQ(b.Width(), 3);
    ASSERT_EQ(b.Height(), 2);
    EXPECT_EQ(Colours(b, 3).data, upright);
  }
  const std::vector<std::uint8_t> webp = WriteWebp(stored, true, ExifWithOrientation(c.orientation));
  EXPECT_EQ(DescribePicture(webp.data(), webp.size()).orientation, c.orientation);
}

INSTANTIATE_TEST_SUITE_P(Pictures, Orientations,
                         ::testing::Values(OrientationCase{1, 3, 2, "abc/def"}, OrientationCase{2, 3, 2, "cba/fed"},
                                           OrientationCase{3, 3, 2, "fed/cba"}, OrientationCase{4, 3, 2, "def/abc"},
                                           OrientationCase{5, 2, 3, "ad/be/cf"}, OrientationCase{6, 2, 3, "cf/be/ad"},
                                           OrientationCase{7, 2, 3, "fc/eb/da"}, OrientationCase{8, 2, 3, "da/eb/fc"}));

TEST(Webp, LossyLoadsAsLibwebpDecodesIt) {
  const std::vector<std::uint8_t> file = WriteWebp(PatternSamples(17, 11, 3), false);
  int w = 0, h = 0;
  std::uint8_t* rgb = WebPDecodeRGB(file.data(), file.size(), &w, &h);
  const std::vector<std::uint8_t> expected(rgb, rgb + std::size_t(w) * h * 3);
  WebPFree(rgb);
  EXPECT_EQ(Colours(Load(file), 3).data, expected);
}

// Saved under each written format's name and loaded back: the same bytes.
class LosslessFormats : public ::testing::TestWithParam<const char*> {};

TEST_P(LosslessFormats, KeepEveryBit) {
  TempDir dir;
  const TBitmap colour = RandomBitmap24(23, 17, 3);
  const TBitmap grey = MakeGrey8(13, 7, [](int x, int y) { return (x * 31 + y * 17) & 0xFF; });
  for (const TBitmap* b : {&colour, &grey}) {
    b->SaveToFile(dir.File(std::string("p.") + GetParam()));
    TBitmap back;
    back.LoadFromFile(dir.File(std::string("p.") + GetParam()));
    ASSERT_EQ(back.PixelFormat(), b->PixelFormat());
    for (int y = 0; y < b->Height(); ++y)
      ASSERT_EQ(std::memcmp(back.ScanLine(y), b->ScanLine(y), b->RowBytes()), 0) << y;
  }
}

// Strips of about 256 KiB, made on several threads, the last one short.
TEST(TiffStrips, ComeBackInTheirPlaces) {
  TempDir dir;
  const TBitmap colour = RandomBitmap24(150, 1500, 7);
  const TBitmap grey = MakeGrey8(300, 1900, [](int x, int y) { return (x * 7 + y * 13 + x * y) & 0xFF; });
  for (const TBitmap* b : {&colour, &grey}) {
    b->SaveToFile(dir.File("strips.tif"));
    TBitmap back;
    back.LoadFromFile(dir.File("strips.tif"));
    ASSERT_EQ(back.PixelFormat(), b->PixelFormat());
    for (int y = 0; y < b->Height(); ++y)
      ASSERT_EQ(std::memcmp(back.ScanLine(y), b->ScanLine(y), b->RowBytes()), 0) << y;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, LosslessFormats, ::testing::Values("tif", "tiff", "webp", "png"));

// Each damaged file fails with its text and the library's words beside it.
struct DamageCase {
  const char* name;
  std::function<std::vector<std::uint8_t>()> make;
  const char* message;
};

class DamagedFiles : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFiles, FailWithTheirText) {
  const std::vector<std::uint8_t> file = GetParam().make();
  try {
    (void)Load(file);
    FAIL() << "loaded";
  } catch (const EPlatformError& e) {
    EXPECT_EQ(e.Message(), GetParam().message);
    EXPECT_FALSE(e.Reason().empty());
  }
}

std::vector<std::uint8_t> Cut(std::vector<std::uint8_t> bytes, double keep) {
  bytes.resize(std::size_t(double(bytes.size()) * keep));
  return bytes;
}

std::vector<std::uint8_t> Flipped(std::vector<std::uint8_t> bytes, std::size_t at) {
  bytes[at] ^= 0xFF;
  return bytes;
}

const TSamples kPattern = PatternSamples(40, 30, 3);
TTiffOptions Lzw() { return {kRgb, 8, 3, kContig, COMPRESSION_LZW}; }
TTiffOptions Deflate() { return {kRgb, 8, 3, kContig, COMPRESSION_ADOBE_DEFLATE}; }

INSTANTIATE_TEST_SUITE_P(
    Pictures, DamagedFiles,
    ::testing::Values(
        DamageCase{"jpegCut", [] { return Cut(WriteJpeg(kPattern), 0.6); }, "Stream read error"},
        DamageCase{"jpegBadMarker", [] { return Flipped(WriteJpeg(kPattern), 3); }, "JPEG image is not valid"},
        DamageCase{"tiffCut", [] { return Cut(WriteTiff(40, 30, kPattern.data, Lzw()), 0.5); },
                   "TIFF image is not valid"},
        DamageCase{"tiffBadHeader", [] { return Flipped(WriteTiff(40, 30, kPattern.data, Lzw()), 5); },
                   "TIFF image is not valid"},
        // The first strip's zlib header, just after the file's header.
        DamageCase{"tiffBadDeflateStrip", [] { return Flipped(WriteTiff(40, 30, kPattern.data, Deflate()), 8); },
                   "TIFF image is not valid"},
        DamageCase{"webpCut", [] { return Cut(WriteWebp(kPattern), 0.5); }, "Stream read error"},
        DamageCase{"webpBadStream", [] { return Flipped(WriteWebp(kPattern), 20); }, "WebP image is not valid"}),
    [](const auto& info) { return info.param.name; });

TEST(PictureFormatTable, MakesTheDialogFilters) {
  EXPECT_EQ(OpenPictureFilters(),
            (std::vector<std::string>{"All pictures (*.bmp *.png *.jpg *.jpeg *.jpe *.jfif *.jif *.tif *.tiff *.webp)",
                                      "Bitmaps (*.bmp)", "PNG pictures (*.png)",
                                      "JPEG pictures (*.jpg *.jpeg *.jpe *.jfif *.jif)", "TIFF pictures (*.tif *.tiff)",
                                      "WebP pictures (*.webp)"}));
  EXPECT_EQ(SavePictureFilters(), (std::vector<std::string>{"Bitmaps (*.bmp)", "PNG pictures (*.png)",
                                                            "TIFF pictures (*.tif *.tiff)", "WebP pictures (*.webp)"}));
}

TEST(PictureFormatTable, MakesTheShellCompletionsPatterns) {
  const std::vector<std::uint8_t> bytes = ReadFile(TESSALY_SOURCE_DIR "/data/tessaly-cli.bash");
  const std::string completion(bytes.begin(), bytes.end());
  EXPECT_NE(completion.find("_filedir '@(" + WriteExtensionPattern() + ")'"), std::string::npos);
  EXPECT_NE(completion.find("_filedir '@(" + ReadExtensionPattern() + ")'"), std::string::npos);
}

}  // namespace

// What the fuzzers found (tests/data/regressions/README.md): the outcome of
// loading each, and that a picture that loads is described at its size.
struct RegressionCase {
  const char* file;
  const char* message;       // "" when it loads
  std::uint64_t pixels = 0;  // declared; refused only past the size limit
  const char* reason = "";   // how the reason begins
};

class FormatRegressions : public ::testing::TestWithParam<RegressionCase> {};

TEST_P(FormatRegressions, KeepTheirOutcome) {
  if (GetParam().pixels != 0 && GetParam().pixels <= kMaxPixels)
    GTEST_SKIP() << "within the size limit: too big to load here";
  const std::vector<std::uint8_t> bytes = ReadFile(DataPath(std::string("regressions/") + GetParam().file));
  try {
    const TBitmap b = Load(bytes);
    const TPictureInfo info = DescribePicture(bytes.data(), bytes.size());
    EXPECT_EQ(GetParam().message, std::string());
    EXPECT_EQ(info.width, b.Width());
    EXPECT_EQ(info.height, b.Height());
  } catch (const EPlatformError& e) {
    EXPECT_EQ(e.Message(), GetParam().message);
    EXPECT_EQ(e.Reason().substr(0, std::strlen(GetParam().reason)), GetParam().reason);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, FormatRegressions,
    ::testing::Values(RegressionCase{"jpeg-header-error-leaks-decoder.jpg", "JPEG image is not valid"},
                      RegressionCase{"tiff-orientation-6-described-unturned.tif", ""},
                      RegressionCase{"webp-animation-canvas-350m-pixels.webp", "WebP image is not valid", 350749056},
                      RegressionCase{"webp-animation-canvases-250m-pixels.webp", "WebP image is not valid"},
                      RegressionCase{"webp-animation-canvas-140m-pixels-434-bytes.webp", "WebP image is not valid"},
                      RegressionCase{"jpeg-60000x60000-size-limit-skipped.jpg", "JPEG image is not valid", 0,
                                     "too large: 60000 x 60000 pixels, more than 268435456 pixels"},
                      RegressionCase{"tiff-1x268m-grey-padded-rows-uncounted.tif", "TIFF image is not valid", 0,
                                     "too large: 1 x 268435456 pixels take "}),
    [](const auto& info) { return TestNameOf(info.param.file); });

namespace {

// A lossy file made in memory reads back at the picture's size, closer at a
// higher quality; a picture the format has no room for is refused in words.
struct LossyCase {
  TPictureFormat format;
  const char* name;
};

class LossyRoundTrips : public ::testing::TestWithParam<LossyCase> {};

TEST_P(LossyRoundTrips, ReadBackCloserAtHigherQuality) {
  const TBitmap picture = RandomBitmap24(40, 24, 7);
  const auto distance = [&](int quality) {
    const TBitmap back = Load(EncodeLossyPicture(picture, GetParam().format, quality));
    EXPECT_EQ(back.Width(), 40);
    EXPECT_EQ(back.Height(), 24);
    TBitmap copy;
    const TBitmap& rgb = As24Bit(back, copy);
    long long sum = 0;
    for (int y = 0; y < 24; ++y)
      for (int i = 0; i < 3 * 40; ++i) sum += std::abs(rgb.ScanLine(y)[i] - picture.ScanLine(y)[i]);
    return sum;
  };
  EXPECT_LT(distance(95), distance(5));
}

TEST_P(LossyRoundTrips, RefusesAnEmptyPicture) {
  TBitmap empty;
  empty.Allocate(0, 3, TPixelFormat::pf24bit);
  EXPECT_THROW(EncodeLossyPicture(empty, GetParam().format, 50), EPlatformError);
}

INSTANTIATE_TEST_SUITE_P(Pictures, LossyRoundTrips,
                         ::testing::Values(LossyCase{TPictureFormat::Jpeg, "Jpeg"},
                                           LossyCase{TPictureFormat::Webp, "Webp"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LossyPictures, FormatWithoutALossyWriterIsRefused) {
  EXPECT_THROW(EncodeLossyPicture(RandomBitmap24(4, 4, 1), TPictureFormat::Png, 50), EPlatformError);
}

TEST(LossyPictures, SidePastJpegsLimitIsRefusedInWords) {
  TBitmap wide;
  wide.Allocate(65501, 1, TPixelFormat::pf24bit);
  try {
    EncodeLossyPicture(wide, TPictureFormat::Jpeg, 50);
    FAIL();
  } catch (const EPlatformError& e) {
    EXPECT_EQ(e.Message(), "the picture is too large for JPEG");
  }
}

}  // namespace
