/*
 * Decrypting is checked against a worked example, by round trips through a saved file and on
 * marked pictures that do not fit their source. The engine ranks the source's pixels by the mean
 * of their smallest and largest channel and reads the marked picture at the same places in that
 * order. The first carrier gives the watermark's height, the second its width and the following
 * ones its grey levels. The source must therefore be the one used for hiding. Each test sets the
 * source and the marked picture before Decrypt and then looks at the lists, the result and the
 * messages.
 */
#include "EngineFixture.h"

using namespace tessaly;
using namespace tessaly::test;

using DecryptTest = EngineTest;

TEST_F(DecryptTest, WorkedExampleLineByLine) {
  LoadWorkedExample();
  engine.SetEmbedded(
      MakeBitmap24(3, 2, {{200, 200, 200}, {8, 16, 25}, {100, 50, 0}, {4, 0, 1}, {255, 0, 0}, {30, 22, 12}}));
  engine.Decrypt();
  // These are the marked picture's pixels in their own order: value, red, green, blue, position.
  // The value is halved downwards, so (8, 16, 25) gives 33 / 2 = 16.
  EXPECT_EQ(Lines(unsort), (std::vector<std::string>{"200 200 200 200 0000000001", "016 008 016 025 0000000002",
                                                     "050 100 050 000 0000000003", "002 004 000 001 0000000004",
                                                     "127 255 000 000 0000000005", "021 030 022 012 0000000006"}));
  // This is the source's ranking, not the marked picture's. Positions 2 and 6 both have the value
  // 20, and the smaller red, 10 against 30, goes first.
  EXPECT_EQ(Lines(sort), (std::vector<std::string>{"005 005 005 005 0000000004", "020 010 020 030 0000000002",
                                                   "020 030 020 010 0000000006", "050 100 050 000 0000000003",
                                                   "127 255 000 000 0000000005", "200 200 200 200 0000000001"}));
  // Each level is put together from the two low bits of red and the three low bits of green and of
  // blue. Position 6, (30, 22, 12), gives 10, 110 and 100, which is 180. The first two lines are
  // the height and width, 1 and 1. The pixels past the watermark are read as well and give 16, 192
  // and 0.
  EXPECT_EQ(Lines(newPicture), (std::vector<std::string>{"001", "001", "180", "016", "192", "000"}));
  // The lines must stay in the order of the ranking; sorted, 016 would come before 180.
  EXPECT_FALSE(newPicture.Sorted());
  ASSERT_TRUE(engine.Extracted());
  EXPECT_EQ(engine.Extracted()->Width(), 1);
  EXPECT_EQ(engine.Extracted()->Height(), 1);
  EXPECT_EQ(engine.Extracted()->PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(PixelAt(*engine.Extracted(), 0, 0), (Rgb{180, 180, 180}));
  EXPECT_EQ(busy.statuses,
            (std::vector<std::string>{"Processing the information of Original Image ....", "Sorting ....",
                                      "Processing the information of Watermarking Image ....", "Retrieving....",
                                      "Display new picture...", "Finished.."}));
  // 2 + 2 rows collected, 6 records retrieved, 1 row built.
  EXPECT_EQ(busy.steps, 11);
  EXPECT_EQ(busy.shown.size(), 1u);
}

// The source is sw x sh and the watermark ww x wh. A case needs sw x sh to be at least 2 + ww x
// wh: the largest has 65280 pixels for 65027 carriers.
struct RoundTrip {
  int sw, sh, ww, wh;
  TPixelFormat format;
  bool colourPalette = false;
};

// EngineTest is a fixture already, so the parameter comes in through the interface class and not
// through a second fixture.
class RoundTripTest : public EngineTest, public ::testing::WithParamInterface<RoundTrip> {};

// Hide, save, load, get back: the watermark returns as its grey levels, and a
// grey watermark exactly.
TEST_P(RoundTripTest, WatermarkComesBackThroughASavedFile) {
  const RoundTrip& c = GetParam();
  engine.SetSource(RandomBitmap24(c.sw, c.sh, static_cast<unsigned>(c.sw * 7 + c.sh)));
  TBitmap watermark = MakeGrey8(c.ww, c.wh, [](int x, int y) { return (x * 37 + y * 11) & 0xFF; });
  // The expected greys are read from the converted watermark further down, so what a shallow
  // format loses does not count as an error.
  if (c.format != TPixelFormat::pf8bit) watermark.SetPixelFormat(c.format);
  if (c.colourPalette) {
    std::vector<TColor> palette;
    // Red sits in the lowest byte of a colour. Entry 10 is red 10, green 245 and blue 5, whose
    // grey is 147, so a palette index taken for a grey level would show up.
    for (TColor i = 0; i < 256; ++i) palette.push_back(i | ((255 - i) << 8) | ((i / 2) << 16));
    watermark.SetPalette(palette);
  }
  engine.SetWatermark(watermark);
  engine.Encrypt();

  TempDir dir;
  engine.Embedded()->SaveToFile(dir.File("marked.bmp"));
  auto marked = std::make_unique<TBitmap>();
  marked->LoadFromFile(dir.File("marked.bmp"));
  engine.SetEmbedded(std::move(*marked));
  engine.Decrypt();

  const TBitmap& out = *engine.Extracted();
  ASSERT_EQ(out.Width(), c.ww);
  ASSERT_EQ(out.Height(), c.wh);
  for (int y = 0; y < c.wh; ++y)
    for (int x = 0; x < c.ww; ++x) {
      // Every pixel comes back as the grey level of its colour.
      const TColor colour = watermark.Canvas().Pixels(x, y);
      const int expected =
          (299 * (colour & 0xFF) + 587 * ((colour >> 8) & 0xFF) + 114 * ((colour >> 16) & 0xFF) + 500) / 1000;
      ASSERT_EQ(PixelAt(out, x, y), (Rgb{static_cast<std::uint8_t>(expected), static_cast<std::uint8_t>(expected),
                                         static_cast<std::uint8_t>(expected)}))
          << x << "," << y;
    }
  // There is a line for every pixel of the source and not just for the carriers.
  EXPECT_EQ(newPicture.Items.Count(), static_cast<std::int64_t>(c.sw) * c.sh);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, RoundTripTest,
    ::testing::Values(RoundTrip{3, 2, 1, 1, TPixelFormat::pf8bit},         // smallest
                      RoundTrip{3, 2, 2, 2, TPixelFormat::pf8bit},         // exactly 2 + W x H pixels
                      RoundTrip{4, 4, 0, 3, TPixelFormat::pf8bit},         // 0 wide: header only
                      RoundTrip{5, 3, 3, 0, TPixelFormat::pf8bit},         // 0 high
                      RoundTrip{17, 9, 5, 3, TPixelFormat::pf8bit},        // odd width, row padding
                      RoundTrip{17, 9, 5, 3, TPixelFormat::pf8bit, true},  // colours through a palette
                      RoundTrip{33, 13, 7, 5, TPixelFormat::pf1bit}, RoundTrip{33, 13, 7, 5, TPixelFormat::pf4bit},
                      RoundTrip{31, 31, 6, 4, TPixelFormat::pf24bit}, RoundTrip{31, 31, 6, 4, TPixelFormat::pf32bit},
                      RoundTrip{31, 31, 6, 4, TPixelFormat::pf16bit},
                      RoundTrip{256, 255, 255, 255, TPixelFormat::pf8bit}),  // largest watermark
    [](const ::testing::TestParamInfo<RoundTrip>& info) {
      // Test names may hold only letters, digits and underscores, and no two may be equal. The 17
      // x 9 source occurs twice with the same sizes and depth, and the ending _colours keeps those
      // two apart.
      const RoundTrip& c = info.param;
      return "source" + std::to_string(c.sw) + "x" + std::to_string(c.sh) + "_mark" + std::to_string(c.ww) + "x" +
             std::to_string(c.wh) + "_" + std::to_string(BitsPerPixel(c.format)) + "bit" +
             (c.colourPalette ? "_colours" : "");
    });

TEST_F(DecryptTest, MarkedPictureOfAnotherDepthIsReadThroughItsConversion) {
  LoadWorkedExample();
  engine.Encrypt();
  // A copy, so that the conversion does not touch the picture the engine holds.
  TBitmap marked = *engine.Embedded();
  marked.SetPixelFormat(TPixelFormat::pf32bit);
  engine.SetEmbedded(marked);
  engine.Decrypt();
  EXPECT_EQ(PixelAt(*engine.Extracted(), 0, 0), (Rgb{180, 180, 180}));
  EXPECT_EQ(engine.Embedded()->PixelFormat(), TPixelFormat::pf32bit) << "the loaded picture stays as it is";
}

// A marked picture of another width, or with fewer rows, cannot hold the
// source's carriers: refused before anything changes.
TEST_F(DecryptTest, MarkedPictureThatCannotBelongToTheSourceIsRefused) {
  LoadWorkedExample();
  engine.Encrypt();
  // Taken after Encrypt, so the lists are full and a refusal that came too late would show in
  // them.
  const auto before = std::make_tuple(Lines(unsort), Lines(sort), Lines(newPicture));
  // Too few rows, too wide, and too narrow. The last has 6 pixels like the source, so comparing
  // the number of pixels would not be enough.
  for (auto [w, h] : {std::pair{3, 1}, std::pair{4, 2}, std::pair{2, 3}}) {
    engine.SetEmbedded(RandomBitmap24(w, h, 9));
    try {
      engine.Decrypt();
      ADD_FAILURE() << w << "x" << h;
    } catch (const ERefused& e) {
      EXPECT_EQ(e.Message(), "The embbed image is " + std::to_string(w) + " \u00d7 " + std::to_string(h) +
                                 " pixels and cannot hold a watermark of the 3 \u00d7 2 source image: it must be as "
                                 "wide as the source and at least as high.");
    }
    EXPECT_EQ(std::make_tuple(Lines(unsort), Lines(sort), Lines(newPicture)), before);
    // Encrypt makes no extracted picture, so there must still be none after a refusal.
    EXPECT_EQ(engine.Extracted(), nullptr);
  }
}

TEST_F(DecryptTest, FailuresStopWithTheListIndexAsked) {
  LoadWorkedExample();
  engine.Encrypt();
  const TBitmap marked = *engine.Embedded();

  // A header of 3 x 2 needs 8 carriers; the source has 6 pixels, so line 6 is missing.
  TBitmap liar = marked;
  // Pixel (1, 0) is second in the ranking and carries the width, pixel (0, 1) is first and carries
  // the height. Both held 1, so their red and green low bits are 0 already, and replacing the
  // three low bits of blue is enough to give 3 and 2.
  liar.ScanLine(0)[3 * 1] = static_cast<std::uint8_t>((liar.ScanLine(0)[3] & 0xF8) | 3);  // width 3
  liar.ScanLine(1)[0] = static_cast<std::uint8_t>((liar.ScanLine(1)[0] & 0xF8) | 2);      // height 2
  engine.SetEmbedded(liar);
  // Forgets the picture shown by Encrypt, so that the check below speaks of Decrypt alone.
  busy.shown.clear();
  EXPECT_EQ(ErrorOf([&] { engine.Decrypt(); }), "List index out of bounds (6)");
  // The result already has its size when the reading fails, but it is not shown.
  EXPECT_EQ(engine.Extracted()->Width(), 3);
  EXPECT_TRUE(busy.shown.empty());

  // A source of one pixel gives the height and fails at index 1 for the width; an empty one fails
  // at index 0.
  for (auto [w, h, at] : {std::tuple{1, 1, 1}, std::tuple{0, 0, 0}}) {
    engine.SetSource(RandomBitmap24(w, h, 3));
    engine.SetEmbedded(RandomBitmap24(w, h, 3));
    EXPECT_EQ(ErrorOf([&] { engine.Decrypt(); }), "List index out of bounds (" + std::to_string(at) + ")");
  }
}

TEST_F(DecryptTest, RowsBelowTheSourceAreListedButUnused) {
  LoadWorkedExample();
  engine.Encrypt();
  TBitmap taller = *engine.Embedded();
  // The new rows go below the old ones, so the positions 1 to 6 still mean the same pixels. The
  // list of the marked picture grows to 3 x 4 = 12 lines, while the ranking and the levels read
  // from it stay at the source's 6.
  taller.SetHeight(4);
  engine.SetEmbedded(taller);
  engine.Decrypt();
  EXPECT_EQ(unsort.Items.Count(), 12);
  EXPECT_EQ(newPicture.Items.Count(), 6);
  EXPECT_EQ(PixelAt(*engine.Extracted(), 0, 0), (Rgb{180, 180, 180}));
}
