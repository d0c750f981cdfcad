// analyze, bitplane, the estimates of encrypt --report, info's orientation
// and note, batch's new actions and its default output format.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "../TestSupport.h"
#include "../pictures/PictureWriters.h"
#include "CliRun.h"
#include "operations/BatchInputs.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Runs the command-line program through Cli() and checks exit statuses, printed text and written
// pictures of the analysis commands. The fixture writes its pictures into a new temporary folder
// for each test, so the tests share no files. Throughout, status 2 stands for wrong arguments and
// 1 for a file that cannot be used. The output format rule is tested by calling OutputExtension()
// directly, without a run of the program.
class AnalysisCli : public ::testing::Test {
 protected:
  void SetUp() override {
    RandomBitmap24(16, 12, 2).SaveToFile(File("source.bmp"));
    MakeGrey8(3, 3, [](int x, int y) { return 30 * x + y; }).SaveToFile(File("mark.bmp"));
    // Red 1, 2, 3, 128; green 255 - red; blue 0.
    MakeBitmap24(2, 2, {{1, 254, 0}, {2, 253, 0}, {3, 252, 0}, {128, 127, 0}}).SaveToFile(File("small.bmp"));
  }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  TempDir dir_;
};

TEST_F(AnalysisCli, AnalyzeJsonAndText) {
  CliRun r = Cli({"analyze", File("source.bmp"), "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(JsonKeys(r.out), (std::set<std::string>{"file", "width", "height", "channels", "r", "g", "b", "chi2P", "rs",
                                                    "spa", "ws", "histogram"}));
  // The set above says nothing about order, so the text up to the channels is compared exactly as
  // well.
  EXPECT_EQ(r.out.substr(0, r.out.find("\"channels\"")),
            "{\"file\": \"" + File("source.bmp") + "\", \"width\": 16, \"height\": 12, ");
  r = Cli({"analyze", File("source.bmp")});
  // regex_match takes in the whole output: the size line, then exactly three channel lines and
  // nothing after them.
  EXPECT_TRUE(std::regex_match(r.out, std::regex("Size +16 x 12\n(\\w+ +chi2P [^\n]+, rs [^\n]+, spa [^\n]+, ws "
                                                 "[^\n]+\n){3}")))
      << r.out;
  EXPECT_EQ(Cli({"analyze", File("nothing.bmp")}).status, 1);
}

TEST_F(AnalysisCli, BitplaneOfASmallCase) {
  // The bits follow from the pixels written in SetUp(). Red 1, 2, 3, 128 has bit 0 set in the
  // first and third, bit 7 only in the last. Grey 149 is 128 + 16 + 4 + 1 and 113 is 64 + 32 + 16
  // + 1, so bit 2 tells them apart and bit 4 is set in both. The last case also shows that the
  // channel's name may be in capitals.
  const struct {
    const char* channel;
    const char* bit;
    std::vector<bool> white;  // raster order
  } cases[] = {{"r", "0", {true, false, true, false}},
               {"r", "7", {false, false, false, true}},
               {"g", "0", {false, true, false, true}},
               {"b", "3", {false, false, false, false}},
               // grey levels 149, 149, 149, 113
               {"grey", "2", {true, true, true, false}},
               {"GREY", "4", {true, true, true, true}}};
  for (const auto& c : cases) {
    const CliRun r = Cli({"bitplane", File("small.bmp"), "--channel", c.channel, "--bit", c.bit, "-o", File("p.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    TBitmap plane;
    plane.LoadFromFile(File("p.png"));
    // The plane may load with fewer bits per pixel; at 24 bits every pixel can be compared as a
    // colour.
    plane.SetPixelFormat(TPixelFormat::pf24bit);
    for (int i = 0; i < 4; ++i) {
      const std::uint8_t v = c.white[i] ? 255 : 0;
      // Raster order on a width of 2: pixel 3 is column 1, row 1.
      EXPECT_EQ(PixelAt(plane, i % 2, i / 2), (Rgb{v, v, v})) << c.channel << c.bit << " pixel " << i;
    }
  }
}

TEST_F(AnalysisCli, BitplaneRefusals) {
  const std::string in = File("small.bmp"), out = File("p.png");
  // Wrong or absent options give 2. The last two cases have valid options and give 1: an output
  // that would overwrite its own input, and an input that does not exist.
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {{{"bitplane", in, "--channel", "alpha", "--bit", "0", "-o", out}, 2},
               {{"bitplane", in, "--channel", "r", "--bit", "8", "-o", out}, 2},
               {{"bitplane", in, "--channel", "r", "--bit", "x", "-o", out}, 2},
               {{"bitplane", in, "--channel", "r", "-o", out}, 2},
               {{"bitplane", in, "--channel", "r", "--bit", "0", "-o", in}, 1},
               {{"bitplane", File("none.bmp"), "--channel", "r", "--bit", "0", "-o", out}, 1}};
  for (const auto& c : cases) EXPECT_EQ(Cli(c.args).status, c.status) << c.args[3] << " " << c.args.back();
}

TEST_F(AnalysisCli, EncryptReportGivesTheEstimatesOfBoth) {
  CliRun r = Cli({"encrypt", File("source.bmp"), File("mark.bmp"), "-o", File("m.bmp"), "--report", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Excluding the closing brace keeps each part inside its own channel, so the pattern holds only
  // if r, g and b come in this order and the marked picture follows the source.
  EXPECT_TRUE(std::regex_search(r.out, std::regex(R"("detectSource": \{"r": \{"chi2P": [^}]*\}, "g": \{[^}]*\}, )"
                                                  R"("b": \{[^}]*\}\}, "detectMarked": \{"r": )")))
      << r.out;
  r = Cli({"encrypt", File("source.bmp"), File("mark.bmp"), "-o", File("m.bmp"), "--report"});
  EXPECT_NE(r.out.find("\nDetectability     source / marked\nRed               chi2P "), std::string::npos) << r.out;
}

TEST_F(AnalysisCli, InfoGivesOrientationAndNote) {
  WriteFile(File("turned.webp"), WriteWebp(PatternSamples(5, 3, 3), true, ExifWithOrientation(6)));
  CliRun r = Cli({"info", File("turned.webp"), "--json"});
  EXPECT_NE(r.out.find("\"orientation\": 6, \"note\": null"), std::string::npos) << r.out;
  r = Cli({"info", File("turned.webp")});
  EXPECT_NE(r.out.find("\nOrientation       6 (applied on loading)\n"), std::string::npos) << r.out;
  // A bitmap carries no orientation, and 1, the upright one, is reported for it.
  r = Cli({"info", File("small.bmp"), "--json"});
  EXPECT_NE(r.out.find("\"orientation\": 1, \"note\": null"), std::string::npos) << r.out;
}

TEST_F(AnalysisCli, BatchAnalyzeLines) {
  const CliRun r = Cli({"batch", "analyze", File("source.bmp"), File("small.bmp")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Nothing in the pattern can cross a line end after the status, so each match is one complete
  // line, and the count below must equal the number of inputs.
  const std::regex line(R"(\{"input": "[^"]+", "output": null, "status": "ok", "error": null, "ms": \d+, )"
                        R"("file": "[^"]+", "width": \d+, "height": \d+, "channels": \{[^\n]*"histogram": [^\n]*\}\n)");
  EXPECT_EQ(std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), line), std::sregex_iterator()), 2) << r.out;
}

TEST_F(AnalysisCli, OutputFormatKeepsLosslessFiles) {
  const TSamples s = PatternSamples(5, 4, 3);
  WriteFile(File("lossless.webp"), WriteWebp(s, true));
  WriteFile(File("lossy.webp"), WriteWebp(s, false));
  WriteFile(File("lzw.tif"), WriteTiff(5, 4, s.data, {.compression = COMPRESSION_LZW}));
  WriteFile(File("photo.jpg"), WriteJpeg(s));
  WriteFile(File("broken.webp"), {'R', 'I', 'F', 'F'});
  // Files stored without loss keep their own format. Lossy WebP and JPEG go to PNG, since saving
  // them again in kind would alter pixels, and so does a file that ends after its first four
  // bytes.
  const struct {
    const char* input;
    const char* extension;
  } cases[] = {{"small.bmp", "bmp"}, {"lossless.webp", "webp"}, {"lossy.webp", "png"},
               {"lzw.tif", "tif"},   {"photo.jpg", "png"},      {"broken.webp", "png"}};
  for (const auto& c : cases) EXPECT_EQ(OutputExtension(File(c.input), ""), c.extension) << c.input;
}

TEST(NewCommandsHelp, EachCommandHasItsHelp) {
  for (const char* command : {"verify", "attack", "analyze", "bitplane"}) {
    const CliRun r = Cli({command, "--help"});
    EXPECT_EQ(r.status, 0);
    // rfind() from position 0 can match only at the very start, which makes this a test of the
    // prefix.
    EXPECT_EQ(r.out.rfind(std::string("Usage: tessaly-cli ") + command + " ", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("Example: tessaly-cli " + std::string(command)), std::string::npos);
  }
}

}  // namespace
