/*
 * Runs the engine's Encrypt pass on small pictures and checks the lists, the marked picture, the
 * progress reports and the refusals it leaves behind. Source pixels become lines in an
 * index-ordered list and a ranked one; the ranking names the carriers, which take the watermark's
 * height, its width and then its grey levels in their low bits, one byte a pixel. Round trips hand
 * the marked picture back through SetEmbedded before Decrypt. The two tests of refused sizes
 * complete a good pass first, so that there are results that must stay as they were.
 */
#include "EngineFixture.h"
#include "engine/PixelValues.h"

using namespace tessaly;
using namespace tessaly::test;

using EncryptTest = EngineTest;

// Six pixels are few enough to follow by hand: pixels 4, 2 and 6 rank lowest and carry height 1,
// width 1 and grey level 180, while 3, 5 and 1 pass through unchanged.
TEST_F(EncryptTest, WorkedExampleLineByLineAndPixelByPixel) {
  LoadWorkedExample();
  busy.progress.Position = 99;
  engine.Encrypt();

  // A line holds the raster index from 1, the value, then red, green and blue. The value is the
  // mean of the largest and smallest channel rounded down: pixel 2 gives (30 + 10) / 2 = 20, pixel
  // 5 gives 255 / 2 = 127.
  EXPECT_EQ(Lines(unsort), (std::vector<std::string>{"0000000001 200 200 200 200", "0000000002 020 010 020 030",
                                                     "0000000003 050 100 050 000", "0000000004 005 005 005 005",
                                                     "0000000005 127 255 000 000", "0000000006 020 030 020 010"}));
  // Here the value leads and the index comes last. Pixels 2 and 6 tie at 020, so red decides, 010
  // before 030. This order picks the carriers, so any change to it moves the hidden bytes to other
  // pixels.
  EXPECT_EQ(Lines(sort), (std::vector<std::string>{"005 005 005 005 0000000004", "020 010 020 030 0000000002",
                                                   "020 030 020 010 0000000006", "050 100 050 000 0000000003",
                                                   "127 255 000 000 0000000005", "200 200 200 200 0000000001"}));
  // Carriers keep the source's pixel value; the list ends in raster order.
  EXPECT_EQ(Lines(newPicture), (std::vector<std::string>{"0000000001 200 200 200 200", "0000000002 020 008 016 025",
                                                         "0000000003 050 100 050 000", "0000000004 005 004 000 001",
                                                         "0000000005 127 255 000 000", "0000000006 020 030 022 012"}));
  // The unsorted list is in index order only because its pixels are added that way. The new
  // picture gets its carriers in ranking order, so it takes a sort to bring it back to raster
  // order.
  EXPECT_FALSE(unsort.Sorted());
  EXPECT_TRUE(sort.Sorted());
  EXPECT_TRUE(newPicture.Sorted());

  const TBitmap& marked = *engine.Embedded();
  EXPECT_EQ(marked.PixelFormat(), TPixelFormat::pf24bit);
  // A byte splits 2-3-3 over red, green and blue. 180 is 10 110 100, so pixel 6 goes from (30, 20,
  // 10) to (28 + 2, 16 + 6, 8 + 4) = (30, 22, 12). The header byte 1 turns (5, 5, 5) into (4, 0,
  // 1): the low bits are cleared and only blue's last is set.
  const std::vector<Rgb> expected = {{200, 200, 200}, {8, 16, 25}, {100, 50, 0}, {4, 0, 1}, {255, 0, 0}, {30, 22, 12}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(PixelAt(marked, i % 3, i / 3), expected[static_cast<std::size_t>(i)]) << i;

  EXPECT_EQ(busy.statuses,
            (std::vector<std::string>{"Processing the information of Original Bitmap ....", "Sorting ....",
                                      "Embbeding....", "Sorting....", "Display new picture...", "Finished.."}));
  // 2 source rows, 1 watermark row, 3 pass-through lines, 2 rows built; from 99
  // the bar goes to 100, wraps to 1 and ends at 7.
  EXPECT_EQ(busy.steps, 8);
  EXPECT_EQ(busy.progress.Position, 7);
  ASSERT_EQ(busy.shown.size(), 1u);
  EXPECT_EQ(PixelAt(busy.shown[0], 2, 1), (Rgb{30, 22, 12}));
}

TEST_F(EncryptTest, RunningTwiceGivesTheSameListsAndPixels) {
  LoadWorkedExample();
  engine.Encrypt();
  const auto first = std::make_tuple(Lines(unsort), Lines(sort), Lines(newPicture));
  const std::vector<std::uint8_t> firstPicture = engine.Embedded()->SaveToMemory();
  // The second pass has to empty the lists itself; lines left over from the first would add to the
  // six expected in each.
  engine.Encrypt();
  EXPECT_EQ(std::make_tuple(Lines(unsort), Lines(sort), Lines(newPicture)), first);
  EXPECT_EQ(engine.Embedded()->SaveToMemory(), firstPicture);
  // The indicator is not reset between the passes, so it has one picture from each.
  EXPECT_EQ(busy.shown.size(), 2u);
}

// The digits are taken from the left, so a ninth or tenth digit is dropped at the low end. 300 is
// 100101100, whose first eight digits make 150; 1000 is 1111101000, which leaves 250. 1024 stores
// 0 because IntToBinStr already gives eight zeros for it.
TEST_F(EncryptTest, HeaderValuesPastOneByteKeepTheirFirstEightDigits) {
  engine.SetSource(RandomBitmap24(4, 1, 5));
  engine.SetWatermark(MakeGrey8(1, 1, [](int, int) { return 0; }));
  // Calling the stages by hand goes around Encrypt, so the lists must be reset and filled here
  // before EmbedBits has carriers to write to.
  engine.ResetValueLists();
  engine.CollectSourceValues();
  const struct { int value, stored; } cases[] = {{300, 150}, {1000, 250}, {1024, 0}, {255, 255}};
  for (int i = 0; i < 4; ++i) {
    engine.EmbedBits(i, IntToBinStr(cases[i].value));
    const IndexFirstRecord carrier = newPicture.IndexFirstAt(i);
    // Puts the byte together again: red's two low bits on top, green's three in the middle, blue's
    // three at the bottom.
    const int payload = ((carrier.Red & 3) << 6) | ((carrier.Green & 7) << 3) | (carrier.Blue & 7);
    EXPECT_EQ(payload, cases[i].stored) << cases[i].value;
  }
}

TEST_F(EncryptTest, LookedUpEmbeddingMatchesTheDigitStrings) {
  // Every red, green and blue value once, against every payload byte.
  std::vector<Rgb> pixels;
  // v, 255 - v and v ^ 0x5A each take 256 different values as v runs, so 256 pixels cover every
  // channel completely.
  for (int v = 0; v < 256; ++v)
    pixels.push_back(
        {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v ^ 0x5A)});
  engine.SetSource(MakeBitmap24(256, 1, pixels));
  engine.ResetValueLists();
  engine.CollectSourceValues();
  for (int payload = 0; payload < 256; ++payload) {
    newPicture.Clear();
    for (int carrier = 0; carrier < 256; ++carrier) {
      engine.EmbedBits(carrier, IntToBinStr(payload));
      engine.EmbedByte(carrier, payload);
      ASSERT_EQ(newPicture.IndexFirstAt(2 * carrier + 1), newPicture.IndexFirstAt(2 * carrier))
          << "payload " << payload << ", carrier " << carrier;
    }
  }
}

TEST_F(EncryptTest, OnlyCarriersChangeAndOnlyInTheirLowBits) {
  engine.SetSource(RandomBitmap24(37, 23, 11));
  engine.SetWatermark(MakeGrey8(9, 7, [](int x, int y) { return x * 31 + y * 7; }));
  engine.Encrypt();
  int changed = 0;
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) {
      const Rgb a = PixelAt(*engine.Source(), x, y), b = PixelAt(*engine.Embedded(), x, y);
      if (a == b) continue;
      ++changed;
      // Red gives up two bits and green and blue three each; the masks keep what lies above them.
      EXPECT_EQ(a.r & 0xFC, b.r & 0xFC);
      EXPECT_EQ(a.g & 0xF8, b.g & 0xF8);
      EXPECT_EQ(a.b & 0xF8, b.b & 0xF8);
    }
  // Of 851 pixels, 2 + 63 = 65 are carriers. This is an upper bound, because a carrier whose low
  // bits already equal its byte comes out the same.
  EXPECT_LE(changed, 2 + 9 * 7);
  EXPECT_GT(changed, 0);
}

// Whatever depth the source comes in, the engine holds it at 24 bits, so the
// marked picture is written three bytes a pixel within its own rows.
TEST_F(EncryptTest, SourceOfAnyDepthIsHeldAtTwentyFourBits) {
  for (TPixelFormat f : {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf16bit,
                         TPixelFormat::pf32bit}) {
    TBitmap source = RandomBitmap24(9, 5, 3);
    source.SetPixelFormat(f);
    engine.SetSource(source);
    engine.SetWatermark(MakeGrey8(2, 2, [](int x, int y) { return 40 * x + 90 * y; }));
    engine.Encrypt();
    EXPECT_EQ(engine.Source()->PixelFormat(), TPixelFormat::pf24bit);
    EXPECT_EQ(engine.Embedded()->PixelFormat(), TPixelFormat::pf24bit);
    engine.SetEmbedded(*engine.Embedded());
    engine.Decrypt();
    // The grey level at column 1, row 1 is 40 + 90 = 130.
    EXPECT_EQ(PixelAt(*engine.Extracted(), 1, 1), (Rgb{130, 130, 130})) << BitsPerPixel(f);
  }
}

TEST_F(EncryptTest, ColourWatermarkIsCarriedAsGreyLevels) {
  engine.SetSource(RandomBitmap24(3, 3, 2));
  engine.SetWatermark(MakeBitmap24(3, 1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  EXPECT_FALSE(engine.WatermarkIsGrey());
  engine.Encrypt();
  engine.SetEmbedded(*engine.Embedded());
  engine.Decrypt();
  // (299 R + 587 G + 114 B + 500) div 1000 of each pixel, after the header.
  const std::vector<std::string> payload = Lines(newPicture);
  // After Decrypt the list holds one three-digit byte a line in the order read: height 1, width 3,
  // then the pixels. (1, 2, 3) gives (299 + 1174 + 342 + 500) div 1000 = 2.
  EXPECT_EQ((std::vector<std::string>(payload.begin(), payload.begin() + 5)),
            (std::vector<std::string>{"001", "003", "002", "005", "008"}));
}

// A source with fewer than 2 + W x H pixels cannot carry the watermark:
// refused with the numbers, before anything changes.
TEST_F(EncryptTest, SourceTooSmallForTheWatermarkIsRefused) {
  LoadWorkedExample();
  engine.Encrypt();
  const auto before = std::make_tuple(Lines(unsort), Lines(sort), Lines(newPicture));
  // Comparing the address later shows that the engine still holds this very picture, not an equal
  // one built anew.
  const TBitmap* marked = engine.Embedded();
  const struct {
    int sw, sh, ww, wh;
    const char* message;
  } cases[] = {
      {0, 0, 1, 1,
       "The source image has 0 pixels, too few for a watermark of 1 \u00d7 1 pixels: it needs 3 (2 + 1 \u00d7 1)."},
      {1, 1, 1, 1,
       "The source image has 1 pixels, too few for a watermark of 1 \u00d7 1 pixels: it needs 3 (2 + 1 \u00d7 1)."},
      {2, 2, 2, 2,
       "The source image has 4 pixels, too few for a watermark of 2 \u00d7 2 pixels: it needs 6 (2 + 2 \u00d7 2)."},
      {5, 1, 2, 2,
       "The source image has 5 pixels, too few for a watermark of 2 \u00d7 2 pixels: it needs 6 (2 + 2 \u00d7 2)."},
  };
  for (const auto& c : cases) {
    engine.SetSource(RandomBitmap24(c.sw, c.sh, 1));
    engine.SetWatermark(MakeGrey8(c.ww, c.wh, [](int, int) { return 7; }));
    // EncryptRefusal gives the reason without running anything; Encrypt itself throws for the same
    // inputs. The 5 x 1 source is the closest case, one pixel short of 6.
    EXPECT_EQ(engine.EncryptRefusal(), c.message);
    EXPECT_THROW(engine.Encrypt(), ERefused);
    EXPECT_EQ(std::make_tuple(Lines(unsort), Lines(sort), Lines(newPicture)), before);
    EXPECT_EQ(engine.Embedded(), marked);
  }
}

TEST_F(EncryptTest, OversizedWatermarkIsRefusedBeforeAnythingChanges) {
  LoadWorkedExample();
  engine.Encrypt();
  const auto before = std::make_tuple(Lines(unsort), Lines(sort), Lines(newPicture));
  const TBitmap* marked = engine.Embedded();
  // Each size breaks the limit in one direction only. The six-pixel source is also too small for
  // both, which need 258 and 302 pixels, so the message expected below shows that the limit of 255
  // is tested before the capacity.
  for (auto [w, h] : {std::pair{256, 1}, std::pair{1, 300}}) {
    engine.SetWatermark(MakeGrey8(w, h, [](int, int) { return 0; }));
    try {
      engine.Encrypt();
      ADD_FAILURE();
    } catch (const ERefused& e) {
      EXPECT_EQ(e.Message(), "The watermarking image is " + std::to_string(w) + " \u00d7 " + std::to_string(h) +
                                 " pixels; a watermark can be at most 255 \u00d7 255 pixels.");
    }
    EXPECT_EQ(std::make_tuple(Lines(unsort), Lines(sort), Lines(newPicture)), before);
    EXPECT_EQ(engine.Embedded(), marked);
  }
}

TEST_F(EncryptTest, MissingPicturesAreRefused) {
  // With neither picture loaded the source is asked for first; the watermark is named only once a
  // source is there.
  EXPECT_EQ(engine.EncryptRefusal(), "Load a source image before you encrypt.");
  engine.SetSource(RandomBitmap24(2, 2, 1));
  EXPECT_EQ(engine.EncryptRefusal(), "Load a watermarking image before you encrypt.");
  EXPECT_EQ(engine.DecryptRefusal(), "Load an embbed image before you decrypt.");
  EXPECT_THROW(engine.Encrypt(), ERefused);
}
