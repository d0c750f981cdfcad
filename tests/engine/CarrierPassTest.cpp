// The head of the ranking against the whole ranking, and Encrypt and Decrypt
// without the record lists against the same commands with them.
#include <algorithm>
#include <functional>
#include <numeric>

#include "EngineFixture.h"
#include "engine/PixelRanking.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

using PixelMaker = std::function<Rgb(std::size_t pos, std::size_t n, std::mt19937& rng)>;

// pixel makes the colour at pos, counted row by row from the top left, in a picture of n pixels.
struct HeadCase {
  const char* name;
  int width, height;
  PixelMaker pixel;
};
void PrintTo(const HeadCase& c, std::ostream* os) { *os << c.name; }

// below may be at most 256, or the cast would cut the value.
std::uint8_t Byte(std::mt19937& rng, unsigned below = 256) { return static_cast<std::uint8_t>(rng() % below); }

TBitmap MakePicture(int width, int height, const PixelMaker& pixel) {
  // The fixed seed makes every call with the same arguments give the same picture. The comparison
  // of the roads relies on this, since each run builds its source anew.
  std::mt19937 rng(17);
  const std::size_t n = static_cast<std::size_t>(width) * height;
  std::vector<Rgb> pixels(n);
  for (std::size_t i = 0; i < n; ++i) pixels[i] = pixel(i, n, rng);
  return MakeBitmap24(width, height, pixels);
}

// Every value from 0 to 63 on four pixels, in scattered places.
std::vector<std::uint8_t> FourOfEachValue() {
  std::vector<std::uint8_t> values(256);
  // Integer division puts 0 at places 0 to 3, 1 at 4 to 7 and so on up to 63 at 252 to 255, before
  // the shuffle scatters them.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint8_t>(i / 4);
  std::shuffle(values.begin(), values.end(), std::mt19937(3));
  return values;
}

// Most of these pictures are full of ties, where a head is hardest to cut at the right pixel.
// kPassCases also uses entry 5, FewColours, by its index, so a new case put before it would change
// that test's source.
const HeadCase kHeadCases[] = {
    {"OneColour", 13, 7,
     [](std::size_t, std::size_t, std::mt19937&) {
       return Rgb{40, 40, 40};
     }},
    {"OneValueManyColours", 9, 9,
     [](std::size_t, std::size_t, std::mt19937& rng) {
       const std::uint8_t d = Byte(rng, 101);  // min 100 - d, max 100 + d: value 100
       return Rgb{static_cast<std::uint8_t>(100 - d), static_cast<std::uint8_t>(100 + d),
                  Byte(rng, 2) ? std::uint8_t{100} : d};
     }},
    {"EveryValueTiedFourTimes", 16, 16,
     [](std::size_t pos, std::size_t, std::mt19937&) {
       static const std::vector<std::uint8_t> values = FourOfEachValue();
       // The list has 256 entries, so this case must stay at 16 x 16.
       const std::uint8_t v = values[pos];
       return Rgb{v, v, v};
     }},
    {"OnePixel", 1, 1,
     [](std::size_t, std::size_t, std::mt19937&) {
       return Rgb{1, 2, 3};
     }},
    {"DarkerDownThePicture", 20, 15,
     [](std::size_t pos, std::size_t n, std::mt19937&) {
       // Falls from 255 at the first pixel to 1 at the last: 299 * 255 / 300 is 254. The darkest
       // pixels come last, so the ranking runs against the order of the pixels.
       const auto v = static_cast<std::uint8_t>(255 - pos * 255 / n);
       return Rgb{v, v, v};
     }},
    {"FewColours", 30, 20,
     [](std::size_t, std::size_t, std::mt19937& rng) {
       // Four levels a channel make at most 64 colours for 600 pixels, so whole colours repeat and
       // not just their values.
       return Rgb{Byte(rng, 4), Byte(rng, 4), Byte(rng, 4)};
     }},
    {"Random", 64, 48,
     [](std::size_t, std::size_t, std::mt19937& rng) {
       return Rgb{Byte(rng), Byte(rng), Byte(rng)};
     }},
};

}  // namespace

class RankHeadTest : public ::testing::TestWithParam<HeadCase> {};

// Every count up to the whole picture and past it for small pictures, a
// spread of them for the large one.
TEST_P(RankHeadTest, IsTheHeadOfTheWholeRanking) {
  const HeadCase& c = GetParam();
  const TPixels pixels(std::make_shared<const TBitmap>(MakePicture(c.width, c.height, c.pixel)));
  const TRankOrder whole = RankPixels(pixels);
  const std::size_t n = whole.size();
  // Holds 0 to n + 1, so the last count asks for one pixel more than there are.
  std::vector<std::size_t> counts(n + 2);
  std::iota(counts.begin(), counts.end(), 0);
  if (n > 1000) counts = {0, 1, 2, 5, 100, n / 2, n - 1, n, n + 1};
  for (const std::size_t count : counts) {
    const TRankOrder head = RankHead(pixels, count);
    // The size has to be checked first and fatally: std::equal below reads as many entries from
    // whole as head has, and a head that is too long would take it past the end.
    ASSERT_EQ(head.size(), std::min(count, n)) << count;
    ASSERT_TRUE(std::equal(head.begin(), head.end(), whole.begin())) << count;
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, RankHeadTest, ::testing::ValuesIn(kHeadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RankHeadTest, EmptyPictureHasNoHead) {
  const TPixels pixels(std::make_shared<const TBitmap>());
  EXPECT_TRUE(RankHead(pixels, 5).empty());
}

namespace {

// How Encrypt and Decrypt run: lists of copied lines, lists of views, or no
// lists at all.
enum class Road { kCopies, kViews, kNoLists };

// What a command leaves: its picture as a BMP file (also one left half made
// by an error), the error, the status texts and how many results it showed.
struct Outcome {
  std::vector<std::uint8_t> picture;
  std::string error;
  std::vector<std::string> statuses;
  std::size_t shown = 0;
  // Compares all members, so a new one takes part in the comparison of the roads by itself.
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

// Which marked picture Decrypt gets.
enum class Marked { kEncrypted, kEncrypted32Bit, kEncryptedTaller, kSource };

// The pictures are made by functions and not stored, so every run starts from fresh ones.
// decryptError is empty where Decrypt must succeed; an error of Encrypt is not listed here but
// must be the same on all roads.
struct PassCase {
  const char* name;
  std::function<TBitmap()> source, watermark;
  Marked marked;
  const char* decryptError;  // what Decrypt says, on every road
};
void PrintTo(const PassCase& c, std::ostream* os) { *os << c.name; }

TBitmap Grey(int width, int height) {
  return MakeGrey8(width, height, [](int x, int y) { return (x * 53 + y * 29 + 7) & 0xFF; });
}

TBitmap Filled(int width, int height, Rgb colour) {
  return MakeBitmap24(width, height, std::vector<Rgb>(static_cast<std::size_t>(width) * height, colour));
}

// A watermark needs two carriers for its size and one for each of its pixels. WorkedExample uses 3
// of 6 pixels; EveryPixelACarrier needs 2 + 3 x 2 = 8 and has exactly 4 x 2; EmptyWatermark has no
// pixels and needs just the two.
const PassCase kPassCases[] = {
    {"WorkedExample",
     [] {
       return MakeBitmap24(3, 2, {{200, 200, 200}, {10, 20, 30}, {100, 50, 0}, {5, 5, 5}, {255, 0, 0}, {30, 20, 10}});
     },
     [] { return Grey(1, 1); }, Marked::kEncrypted, ""},
    {"OddWidthMarkedAt32Bits", [] { return RandomBitmap24(7, 5, 1); }, [] { return Grey(3, 2); },
     Marked::kEncrypted32Bit, ""},
    {"EveryPixelACarrier", [] { return RandomBitmap24(4, 2, 2); }, [] { return Grey(3, 2); }, Marked::kEncrypted, ""},
    {"EmptyWatermark", [] { return RandomBitmap24(5, 3, 3); }, [] { return Grey(0, 4); }, Marked::kEncrypted, ""},
    {"OneColourMarkedTaller",
     [] {
       // With one colour throughout, the values give no order at all, so the roads must agree on
       // how ties are broken.
       return Filled(6, 5, {9, 9, 9});
     },
     [] { return Grey(4, 3); }, Marked::kEncryptedTaller, ""},
    {"ColourWatermark", [] { return MakePicture(30, 20, kHeadCases[5].pixel); },
     [] { return RandomBitmap24(10, 8, 4); }, Marked::kEncrypted, ""},
    // White carries 255 x 255 in its low bits: the header asks for more
    // carriers than the 64 pixels.
    {"HeaderPastTheSource",
     [] {
       // The size read here asks for 2 + 255 x 255 = 65027 carriers. The pixels are numbered 0 to
       // 63, so the first missing one is 64, the index in the error.
       return Filled(8, 8, {255, 255, 255});
     },
     [] { return Grey(1, 1); }, Marked::kSource, "List index out of bounds (64)"},
    {"OnePixelSource",
     [] {
       // The single pixel serves the first half of the size; the second half asks for index 1.
       return Filled(1, 1, {1, 2, 3});
     },
     [] { return Grey(1, 1); }, Marked::kSource, "List index out of bounds (1)"},
    {"EmptySource", [] { return TBitmap(); }, [] { return Grey(1, 1); }, Marked::kSource,
     "List index out of bounds (0)"},
};

class CarrierPassTest : public ::testing::TestWithParam<PassCase> {
 protected:
  // An engine with the lists and the busy display it works on. These are declared before engine
  // because its initialiser takes them, and they are destroyed after it.
  struct Run {
    TRecordList unsort, sort, newPicture;
    RecordingBusy busy;
    TCryptEngine engine{unsort, sort, newPicture, busy};

    explicit Run(Road road) {
      engine.UseListViews(road == Road::kViews);
      // Without lists the setting for views is false as well, so kNoLists differs from kCopies in
      // this line alone.
      engine.KeepRecordLists(road != Road::kNoLists);
    }
    bool ListsEmpty() const {
      return unsort.Items.Count() == 0 && sort.Items.Count() == 0 && newPicture.Items.Count() == 0;
    }
  };

  static Outcome RunCommand(Run& run, bool encrypt) {
    Outcome o;
    // Clears what the previous command left, so that the outcome of Decrypt does not contain the
    // texts of Encrypt.
    run.busy.statuses.clear();
    run.busy.shown.clear();
    try {
      encrypt ? run.engine.Encrypt() : run.engine.Decrypt();
    } catch (const EPlatformError& e) {
      o.error = e.Message();
    } catch (const ERefused& e) {
      o.error = e.Message();
    }
    // Read after an error too, since a command that stops halfway may leave a picture and the
    // roads must agree on it. No picture at all is recorded as an empty one.
    const TBitmap* result = encrypt ? run.engine.Embedded() : run.engine.Extracted();
    if (result) o.picture = result->SaveToMemory();
    o.statuses = run.busy.statuses;
    o.shown = run.busy.shown.size();
    return o;
  }

  static TBitmap MarkedPicture(const PassCase& c, const TBitmap* encrypted) {
    // The source stands in when Encrypt left no picture, so that Decrypt still has something to
    // run on.
    TBitmap marked = c.marked == Marked::kSource || !encrypted ? c.source() : *encrypted;
    if (c.marked == Marked::kEncrypted32Bit) marked.SetPixelFormat(TPixelFormat::pf32bit);
    if (c.marked == Marked::kEncryptedTaller) marked.SetHeight(marked.Height() + 3);
    return marked;
  }

  // Encrypt, then Decrypt on the marked picture the case names.
  static std::pair<Outcome, Outcome> Commands(Road road, const PassCase& c) {
    // One engine runs both commands, so Decrypt starts with whatever Encrypt left behind.
    Run run(road);
    run.engine.SetSource(c.source());
    run.engine.SetWatermark(c.watermark());
    const Outcome encrypted = RunCommand(run, true);
    // Demands empty lists on the road without lists and nothing on the other two.
    EXPECT_TRUE(road != Road::kNoLists || run.ListsEmpty());
    // MarkedPicture returns a copy, so the engine's own picture is not altered while it is being
    // replaced.
    run.engine.SetEmbedded(MarkedPicture(c, run.engine.Embedded()));
    const Outcome decrypted = RunCommand(run, false);
    EXPECT_TRUE(road != Road::kNoLists || run.ListsEmpty());
    return {encrypted, decrypted};
  }
};

TEST_P(CarrierPassTest, WithoutListsGivesWhatTheListsGive) {
  const PassCase& c = GetParam();
  // The road with copied lines is the yardstick. Its error is checked against the case, and the
  // other roads are checked against it, so the expected error holds for all three.
  const auto [encrypted, decrypted] = Commands(Road::kCopies, c);
  EXPECT_EQ(decrypted.error, c.decryptError);
  for (const Road road : {Road::kViews, Road::kNoLists}) {
    const auto [e, d] = Commands(road, c);
    EXPECT_EQ(e, encrypted) << static_cast<int>(road);
    EXPECT_EQ(d, decrypted) << static_cast<int>(road);
  }
}

INSTANTIATE_TEST_SUITE_P(Pictures, CarrierPassTest, ::testing::ValuesIn(kPassCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
