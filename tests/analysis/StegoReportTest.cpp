/*
 * Fixes the wording and layout of the steganalysis report, both as JSON and as labelled text
 * lines. Estimates are filled in by hand where only the formatting matters, while the full
 * analysis runs on a picture small enough to spell out its whole result.
 */
#include <gtest/gtest.h>

#include <string>

#include "StegoTestPictures.h"
#include "analysis/StegoReport.h"

namespace tessaly {
namespace {

// A 1 x 1 picture has no estimate at all, so its whole analysis can be
// written out here.
TEST(StegoJson, AnalysisHasTheDocumentedShape) {
  // The channels hold 1, 11 and 21, so a swap of channels would show in the histograms below.
  const TBitmap picture = PictureOf(1, 1, [](int, int, int c) { return 10 * c + 1; });
  const std::string nulls = R"({"chi2P": null, "rs": null, "spa": null, "ws": null})";
  // Builds the expected 256 bins, with a single 1 at index v for the one pixel.
  const auto counts = [](int v) {
    std::string text = "[";
    for (int i = 0; i < 256; ++i) text += std::string(i ? ", " : "") + (i == v ? "1" : "0");
    return text + "]";
  };
  const std::string want = R"({"file": "a\"b.png", "width": 1, "height": 1, "channels": {"r": )" + nulls +
                           R"(, "g": )" + nulls + R"(, "b": )" + nulls + R"(}, "histogram": {"r": )" + counts(1) +
                           R"(, "g": )" + counts(11) + R"(, "b": )" + counts(21) + "}}";
  EXPECT_EQ(AnalysisJson("a\"b.png", AnalyzePicture(picture)).Object(), want);
}

TEST(StegoJson, DetectMembersCarryBothPictures) {
  TChannelEstimates source, marked;
  source.g.Rs = 0.5;
  marked.b.Chi2P = 1;
  const auto members = DetectMembers(source, marked);
  ASSERT_EQ(members.size(), 2u);
  EXPECT_STREQ(members[0].first, "detectSource");
  EXPECT_STREQ(members[1].first, "detectMarked");
  // The fragment also fixes the order of the keys and shows that an unset estimate stays in the
  // text as null.
  EXPECT_NE(members[0].second.find(R"("g": {"chi2P": null, "rs": 0.5,)"), std::string::npos);
  EXPECT_NE(members[1].second.find(R"("b": {"chi2P": 1,)"), std::string::npos);
  EXPECT_EQ(members[0].second, EstimatesJson(source));
}

TEST(StegoText, LinesNameChannelsAndMissingEstimates) {
  TChannelEstimates source, marked;
  // The initialisers run in the order chi2P, rs, spa, ws.
  source.r = {0.5, -0.25, std::nullopt, 1};
  marked.r = {0, 0.125, 0.5, std::nullopt};
  const std::vector<TFigureLine> lines = EstimateLines(source);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Label, "Red");
  EXPECT_EQ(lines[0].Text, "chi2P 0.500000, rs -0.250000, spa none, ws 1.000000");
  const std::vector<TFigureLine> both = DetectLines(source, marked);
  // One line more than the three channels: the channels start at index 1, so Red is both[1] and
  // Blue both[3].
  ASSERT_EQ(both.size(), 4u);
  EXPECT_EQ(both[1].Text,
            "chi2P 0.500000 / 0.000000, rs -0.250000 / 0.125000, spa none / 0.500000, ws 1.000000 / none");
  EXPECT_EQ(both[3].Label, "Blue");
}

}  // namespace
}  // namespace tessaly
