// The engine's lists shown as views over its pictures against the same passes
// storing every line: the lists, the pictures, the errors and the busy
// indicator come out the same, also when a pass stops halfway.
#include <random>

#include "EngineFixture.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Few distinct colours, so that many pixels tie on value, red, green and blue.
TBitmap FewColours(int w, int h, unsigned seed) {
  // The seed fixes the picture, so the stored run and the view run work on equal pixels.
  std::mt19937 rng(seed);
  std::vector<Rgb> px(static_cast<std::size_t>(w) * h);
  for (auto& p : px) {
    // Each channel is 7, 107 or 207, which makes at most 27 colours.
    const auto c = [&] { return static_cast<std::uint8_t>(rng() % 3 * 100 + 7); };
    p = {c(), c(), c()};
  }
  return MakeBitmap24(w, h, px);
}

TBitmap Grey(int w, int h, int seed) {
  return MakeGrey8(w, h, [seed](int x, int y) { return (x * 37 + y * 11 + seed) % 256; });
}

// One script of engine calls. The lists are passed along as well, so that a run can edit them
// between or after the passes.
struct Run {
  const char* name;
  // The full message of the expected platform error, or empty for a run that completes.
  const char* error;  // where the run stops
  std::function<void(TCryptEngine&, TRecordList& unsort, TRecordList& sort, TRecordList& newPicture)> steps;
};

const Run kRuns[] = {
    {"Encrypt", "",
     [](TCryptEngine& e, auto&, auto&, auto&) {
       e.SetSource(FewColours(23, 17, 1));
       e.SetWatermark(Grey(5, 4, 3));
       e.Encrypt();
     }},
    {"EncryptThenDecrypt", "",
     [](TCryptEngine& e, auto&, auto&, auto&) {
       e.SetSource(RandomBitmap24(31, 9, 2));
       e.SetWatermark(Grey(4, 3, 9));
       e.Encrypt();
       e.SetEmbedded(*e.Embedded());
       e.Decrypt();
     }},
    {"DecryptStopsAtAHeaderTooLarge", "List index out of bounds (12)",
     [](TCryptEngine& e, auto&, auto&, auto&) {
       // 7, 107 and 207 all end in the bits 11, and their last three bits are at least 011, so any
       // header byte read is at least 11 011 011 = 219. A watermark that large runs off the 12
       // pixels, and index 12 is the first one past them.
       e.SetSource(FewColours(4, 3, 5));
       e.SetEmbedded(FewColours(4, 3, 6));
       e.Decrypt();
     }},
    {"EmbeddingStopsPastTheLastPixel", "List index out of bounds (3)",
     [](TCryptEngine& e, auto&, auto&, auto&) {
       // The stages are called directly because Encrypt would refuse this source: 3 pixels where 2
       // + 2 x 2 = 6 are needed. Height, width and the first grey level use ranks 0 to 2, and the
       // second grey level asks for rank 3.
       e.SetSource(FewColours(3, 1, 4));
       e.SetWatermark(Grey(2, 2, 1));
       e.ResetValueLists();
       e.CollectSourceValues();
       e.EmbedWatermark();
     }},
    {"RetrievingStopsPastTheMarkedPicture", "List index out of bounds (17)",
     [](TCryptEngine& e, auto&, auto&, auto&) {
       // The source ranks 30 pixels but the marked picture has only 12, so index 17 is valid in
       // the one and past the end of the other.
       e.SetSource(FewColours(6, 5, 8));
       e.SetEmbedded(FewColours(6, 2, 8));
       e.ResetValueLists();
       e.CollectDecryptValues();
       e.RetrieveWatermark();
     }},
    {"SortingSwitchedAfterEncrypt", "",
     [](TCryptEngine& e, auto& unsort, auto& sort, auto& newPicture) {
       e.SetSource(FewColours(9, 8, 7));
       e.SetWatermark(Grey(3, 2, 5));
       e.Encrypt();
       // From here on the lists are edited by hand, so views must take added lines and changes of
       // sorting just as stored lines do.
       sort.SetSorted(false);
       sort.Items.Add("000 000 000 000 0000000099");
       newPicture.SetSorted(false);
       newPicture.SetSorted(true);
       unsort.SetSorted(true);
       newPicture.Items.Add("0000000003 001 002 003 004");
     }},
    {"StagesRunAgainWithoutReset", "",
     [](TCryptEngine& e, auto&, auto&, auto&) {
       e.SetSource(FewColours(5, 4, 2));
       e.SetWatermark(Grey(2, 1, 0));
       e.Encrypt();
       // ResetValueLists is not called, so the second round meets the lists as Encrypt left them.
       e.CollectSourceValues();
       e.EmbedWatermark();
     }},
    {"BuildingAfterDecryptLeavesTheListsAlone", "",
     [](TCryptEngine& e, auto&, auto&, auto&) {
       e.SetSource(FewColours(4, 4, 3));
       e.SetWatermark(Grey(1, 1, 0));
       e.Encrypt();
       e.SetEmbedded(*e.Embedded());
       e.Decrypt();
       // After Decrypt the new picture list holds payload bytes, not pixel lines; building from
       // that state must leave both kinds of run with equal results.
       e.BuildEmbeddedImage();
     }},
};

// Everything a run leaves behind. RunWith fills it by position, so a new field needs its value at
// the same place there; the defaulted comparison then includes it.
struct Outcome {
  std::string error;
  std::vector<std::string> unsort, sort, newPicture;
  std::vector<bool> sorted;
  std::vector<std::string> statuses;
  int steps;
  std::vector<std::uint8_t> embedded, extracted;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

class ListViewTest : public EngineTest, public ::testing::WithParamInterface<Run> {
 protected:
  // Each call makes its own lists, indicator and engine, so nothing carries over from the stored
  // run to the view run.
  Outcome RunWith(bool views) {
    TRecordList u, s, n;
    RecordingBusy b;
    TCryptEngine e(u, s, n, b);
    e.UseListViews(views);
    // The error is caught here so that the half-filled lists and pictures of a stopped run can
    // still be compared.
    const std::string error = ErrorOf([&] { GetParam().steps(e, u, s, n); });
    // A run that never builds a picture has a null pointer, which becomes an empty byte vector.
    const auto picture = [](const TBitmap* p) { return p ? p->SaveToMemory() : std::vector<std::uint8_t>{}; };
    return {error,
            Lines(u),
            Lines(s),
            Lines(n),
            {u.Sorted(), s.Sorted(), n.Sorted()},
            b.statuses,
            b.steps,
            picture(e.Embedded()),
            picture(e.Extracted())};
  }
};

TEST_P(ListViewTest, ViewsReadLikeStoredLines) {
  const auto stored = RunWith(false), shown = RunWith(true);
  // The separate checks tell which list or error differs; the whole comparison after them adds the
  // sorted flags, the statuses, the steps and the pictures.
  EXPECT_EQ(shown.error, stored.error);
  EXPECT_EQ(shown.unsort, stored.unsort);
  EXPECT_EQ(shown.sort, stored.sort);
  EXPECT_EQ(shown.newPicture, stored.newPicture);
  EXPECT_TRUE(shown == stored);
  // Two runs failing alike would pass the checks above, so the error is also held against the
  // expected one.
  EXPECT_EQ(shown.error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(Runs, ListViewTest, ::testing::ValuesIn(kRuns),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineTest, ListsOfAPassAreViews) {
  LoadWorkedExample();
  // Views must be asked for, since by default six pixels are stored as lines.
  engine.UseListViews(true);
  engine.Encrypt();
  EXPECT_TRUE(unsort.View() && sort.View() && newPicture.View());
  engine.SetEmbedded(*engine.Embedded());
  engine.Decrypt();
  EXPECT_TRUE(unsort.View() && sort.View() && newPicture.View());
}

// By default a small source's lines are stored and a large one's are views:
// below about a megapixel the ranking costs more than copying the lines.
TEST_F(EngineTest, ViewsAreUsedFromAMegapixelOn) {
  // The two sizes are one column apart, 1,047,552 and 1,048,576 pixels, so the switch must lie
  // between them. UseListViews is not called, which leaves the choice to the engine.
  for (auto [w, h, views] : {std::tuple{1023, 1024, false}, std::tuple{1024, 1024, true}}) {
    engine.SetSource(RandomBitmap24(w, h, 4));
    engine.SetWatermark(MakeGrey8(2, 2, [](int x, int y) { return x + y; }));
    engine.Encrypt();
    EXPECT_EQ(sort.View() != nullptr, views) << w << "x" << h;
  }
}

}  // namespace
