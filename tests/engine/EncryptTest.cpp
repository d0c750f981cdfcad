#include "EngineFixture.h"
#include "engine/Utility.h"

using namespace tessaly;
using namespace tessaly::test;

using EncryptTest = EngineTest;

TEST_F(EncryptTest, WorkedExampleLineByLineAndPixelByPixel) {
  LoadWorkedExample();
  busy.progress.Position = 99;
  engine.Encrypt();

  EXPECT_EQ(Lines(unsort), (std::vector<std::string>{
                               "0000000001 200 200 200 200", "0000000002 020 010 020 030", "0000000003 050 100 050 000",
                               "0000000004 005 005 005 005", "0000000005 127 255 000 000", "0000000006 020 030 020 010"}));
  EXPECT_EQ(Lines(sort), (std::vector<std::string>{
                             "005 005 005 005 0000000004", "020 010 020 030 0000000002", "020 030 020 010 0000000006",
                             "050 100 050 000 0000000003", "127 255 000 000 0000000005", "200 200 200 200 0000000001"}));
  // Carriers keep the source's pixel value; the list ends in raster order.
  EXPECT_EQ(Lines(newPicture), (std::vector<std::string>{
                                   "0000000001 200 200 200 200", "0000000002 020 008 016 025", "0000000003 050 100 050 000",
                                   "0000000004 005 004 000 001", "0000000005 127 255 000 000", "0000000006 020 030 022 012"}));
  EXPECT_FALSE(unsort.Sorted());
  EXPECT_TRUE(sort.Sorted());
  EXPECT_TRUE(newPicture.Sorted());

  const TBitmap& marked = *engine.EmbeddedBitmap;
  EXPECT_EQ(marked.PixelFormat(), TPixelFormat::pf24bit);
  const std::vector<Rgb> expected = {{200, 200, 200}, {8, 16, 25}, {100, 50, 0}, {4, 0, 1}, {255, 0, 0}, {30, 22, 12}};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(PixelAt(marked, i % 3, i / 3), expected[static_cast<std::size_t>(i)]) << i;

  EXPECT_EQ(busy.statuses, (std::vector<std::string>{"Processing the information of Original Bitmap ....",
                                                     "Sorting ....", "Embbeding....", "Sorting....",
                                                     "Display new picture...", "Finished.."}));
  // 2 source rows, 1 watermark row, 3 pass-through lines, 2 rows built; from 99
  // the bar goes to 100, wraps to 1 and ends at 7.
  EXPECT_EQ(busy.steps, 8);
  EXPECT_EQ(busy.progress.Position, 7);
  ASSERT_EQ(busy.shown.size(), 1u);
  EXPECT_EQ(PixelAt(busy.shown[0], 2, 1), (Rgb{30, 22, 12}));
  EXPECT_FALSE(busy.hidden);
}

TEST_F(EncryptTest, RunningTwiceGivesTheSameListsAndPixels) {
  LoadWorkedExample();
  engine.Encrypt();
  const auto first = std::make_tuple(Lines(unsort), Lines(sort), Lines(newPicture));
  const std::vector<std::uint8_t> firstPicture = engine.EmbeddedBitmap->SaveToMemory();
  engine.Encrypt();
  EXPECT_EQ(std::make_tuple(Lines(unsort), Lines(sort), Lines(newPicture)), first);
  EXPECT_EQ(engine.EmbeddedBitmap->SaveToMemory(), firstPicture);
  EXPECT_EQ(busy.shown.size(), 2u);
}

TEST_F(EncryptTest, HeaderValuesPastOneByteKeepTheirFirstEightDigits) {
  engine.SourceBitmap = std::make_unique<TBitmap>(RandomBitmap24(4, 1, 5));
  engine.WatermarkBitmap = std::make_unique<TBitmap>(MakeGrey8(1, 1, [](int, int) { return 0; }));
  engine.ResetValueLists();
  engine.CollectSourceValues();
  const struct {
    int value, stored;
  } cases[] = {{300, 150}, {1000, 250}, {1024, 0}, {255, 255}};
  for (int i = 0; i < 4; ++i) {
    engine.EmbedBits(i, IntToBinStr(cases[i].value));
    const IndexFirstRecord carrier = newPicture.IndexFirstAt(i);
    const int payload = ((carrier.Red & 3) << 6) | ((carrier.Green & 7) << 3) | (carrier.Blue & 7);
    EXPECT_EQ(payload, cases[i].stored) << cases[i].value;
  }
}

TEST_F(EncryptTest, LookedUpEmbeddingMatchesTheDigitStrings) {
  // Every red, green and blue value once, against every payload byte.
  std::vector<Rgb> pixels;
  for (int v = 0; v < 256; ++v)
    pixels.push_back({static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(255 - v), static_cast<std::uint8_t>(v ^ 0x5A)});
  engine.SourceBitmap = std::make_unique<TBitmap>(MakeBitmap24(256, 1, pixels));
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
  engine.SourceBitmap = std::make_unique<TBitmap>(RandomBitmap24(37, 23, 11));
  engine.WatermarkBitmap = std::make_unique<TBitmap>(MakeGrey8(9, 7, [](int x, int y) { return x * 31 + y * 7; }));
  engine.Encrypt();
  int changed = 0;
  for (int y = 0; y < 23; ++y)
    for (int x = 0; x < 37; ++x) {
      const Rgb a = PixelAt(*engine.SourceBitmap, x, y), b = PixelAt(*engine.EmbeddedBitmap, x, y);
      if (a == b) continue;
      ++changed;
      EXPECT_EQ(a.r & 0xFC, b.r & 0xFC);
      EXPECT_EQ(a.g & 0xF8, b.g & 0xF8);
      EXPECT_EQ(a.b & 0xF8, b.b & 0xF8);
    }
  EXPECT_LE(changed, 2 + 9 * 7);
  EXPECT_GT(changed, 0);
}

TEST_F(EncryptTest, TwentyFourBitWatermarkGivesItsRowBytes) {
  engine.SourceBitmap = std::make_unique<TBitmap>(RandomBitmap24(3, 3, 2));
  engine.WatermarkBitmap = std::make_unique<TBitmap>(MakeBitmap24(3, 1, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}));
  engine.Encrypt();
  // Decrypt it back: the payload after the header is blue, green, red of pixel 0.
  engine.Decrypt();
  const std::vector<std::string> payload = Lines(newPicture);
  EXPECT_EQ((std::vector<std::string>(payload.begin(), payload.begin() + 5)),
            (std::vector<std::string>{"001", "003", "003", "002", "001"}));
}

// A source too small for the payload stops at the first missing carrier.
TEST_F(EncryptTest, TooFewSourcePixelsStopAtTheMissingCarrier) {
  const struct {
    int sw, sh, ww, wh;
    std::int64_t stopsAt;
  } cases[] = {{0, 0, 1, 1, 0}, {1, 1, 1, 1, 1}, {2, 2, 2, 2, 4}, {5, 1, 2, 2, 5}};
  for (const auto& c : cases) {
    engine.SourceBitmap = std::make_unique<TBitmap>(RandomBitmap24(c.sw, c.sh, 1));
    engine.WatermarkBitmap = std::make_unique<TBitmap>(MakeGrey8(c.ww, c.wh, [](int, int) { return 7; }));
    busy.statuses.clear();
    busy.shown.clear();
    EXPECT_EQ(ErrorOf([&] { engine.Encrypt(); }), "List index out of bounds (" + std::to_string(c.stopsAt) + ")");
    const std::int64_t n = static_cast<std::int64_t>(c.sw) * c.sh;
    EXPECT_EQ(unsort.Items.Count(), n);
    EXPECT_EQ(sort.Items.Count(), n);
    EXPECT_TRUE(sort.Sorted());
    EXPECT_EQ(newPicture.Items.Count(), n) << "the carrier lines, in carrier order";
    EXPECT_FALSE(newPicture.Sorted());
    EXPECT_EQ(busy.statuses.back(), "Embbeding....");
    EXPECT_TRUE(busy.shown.empty());
    ASSERT_TRUE(engine.EmbeddedBitmap);
    EXPECT_EQ(engine.EmbeddedBitmap->Width(), c.sw);
  }
}

TEST_F(EncryptTest, OversizedWatermarkIsRefusedBeforeAnythingChanges) {
  LoadWorkedExample();
  engine.Encrypt();
  const auto before = std::make_tuple(Lines(unsort), Lines(sort), Lines(newPicture));
  const TBitmap* marked = engine.EmbeddedBitmap.get();
  for (auto [w, h] : {std::pair{256, 1}, std::pair{1, 300}}) {
    engine.WatermarkBitmap = std::make_unique<TBitmap>(MakeGrey8(w, h, [](int, int) { return 0; }));
    try {
      engine.Encrypt();
      ADD_FAILURE();
    } catch (const ERefused& e) {
      EXPECT_EQ(e.Message(), "The watermarking image is " + std::to_string(w) + " \u00d7 " + std::to_string(h) +
                                 " pixels; a watermark can be at most 255 \u00d7 255 pixels.");
    }
    EXPECT_EQ(std::make_tuple(Lines(unsort), Lines(sort), Lines(newPicture)), before);
    EXPECT_EQ(engine.EmbeddedBitmap.get(), marked);
  }
}

TEST_F(EncryptTest, MissingPicturesAreRefused) {
  EXPECT_EQ(engine.EncryptRefusal(), "Load a source image before you encrypt.");
  engine.SourceBitmap = std::make_unique<TBitmap>(RandomBitmap24(2, 2, 1));
  EXPECT_EQ(engine.EncryptRefusal(), "Load a watermarking image before you encrypt.");
  EXPECT_EQ(engine.DecryptRefusal(), "Load an embbed image before you decrypt.");
  EXPECT_THROW(engine.Encrypt(), ERefused);
}
