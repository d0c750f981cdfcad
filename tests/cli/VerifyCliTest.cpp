// verify and the warning of decrypt: a marked picture made from the source
// differs from it only in the hidden bits of the carriers.
#include <gtest/gtest.h>

#include "../TestSupport.h"
#include "CliRun.h"
#include "analysis/Wholeness.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// SetUp builds one source and the pictures to hold against it: marked with mark.bmp, marked with
// other.bmp, marked and then changed in one pixel, one column too narrow, and a file that is no
// picture. The tests tell these apart by exit status and output.
class VerifyCli : public ::testing::Test {
 protected:
  void SetUp() override {
    RandomBitmap24(24, 20, 3).SaveToFile(File("source.bmp"));
    MakeGrey8(4, 4, [](int x, int y) { return 16 * x + y; }).SaveToFile(File("mark.bmp"));
    // The same size as mark.bmp with other greys, so the two marked pictures differ in the levels
    // they hide and not in the size.
    MakeGrey8(4, 4, [](int x, int y) { return 200 - 9 * y - x; }).SaveToFile(File("other.bmp"));
    ASSERT_EQ(Cli({"encrypt", File("source.bmp"), File("mark.bmp"), "-o", File("marked.bmp")}).status, 0);
    ASSERT_EQ(Cli({"encrypt", File("source.bmp"), File("other.bmp"), "-o", File("marked-other.bmp")}).status, 0);
    // A high bit is never a hidden one: pixel (2, 1) changed after marking.
    TBitmap changed;
    changed.LoadFromFile(File("marked.bmp"));
    // Byte 2 of a pixel is its red, here byte 8 of row 1. The single flipped bit is what the tests
    // later see as one tampered pixel in a box of 1 x 1 at (2, 1).
    changed.ScanLine(1)[3 * 2 + 2] ^= 0x80;
    changed.SaveToFile(File("changed.bmp"));
    RandomBitmap24(23, 20, 3).SaveToFile(File("narrow.bmp"));
    WriteFile(File("text.bmp"), {'h', 'i'});
  }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  TempDir dir_;
};

TEST_F(VerifyCli, VerifyJsonAndExitStatus) {
  const std::string s = File("source.bmp");
  const std::string head = "{\"source\": \"" + s + "\", \"marked\": \"";
  // The whole output is compared, so the order of the keys, the spacing and the final line break
  // are all fixed. tamperedCarriers is null without --watermark and a number with it. For a
  // picture of another size tamperedPixels is null and not 0, as 0 would read as a clean
  // comparison.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
  } cases[] = {
      {{s, File("marked.bmp")},
       0,
       head + File("marked.bmp") +
           "\", \"sameSize\": true, \"whole\": true, \"tamperedPixels\": 0, \"box\": null, \"tamperedCarriers\": "
           "null}\n"},
      {{s, File("marked.bmp"), "--watermark", File("mark.bmp")},
       0,
       head + File("marked.bmp") +
           "\", \"sameSize\": true, \"whole\": true, \"tamperedPixels\": 0, \"box\": null, \"tamperedCarriers\": 0}\n"},
      {{s, File("changed.bmp")},
       3,
       head + File("changed.bmp") +
           "\", \"sameSize\": true, \"whole\": false, \"tamperedPixels\": 1, \"box\": {\"x\": 2, \"y\": 1, \"width\": "
           "1, "
           "\"height\": 1}, \"tamperedCarriers\": null}\n"},
      {{s, File("narrow.bmp")},
       3,
       head + File("narrow.bmp") +
           "\", \"sameSize\": false, \"whole\": false, \"tamperedPixels\": null, \"box\": null, \"tamperedCarriers\": "
           "null}\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"verify", "--json"};
    // The cases list just the files and extra options; the command and --json go in front. So
    // c.args[1] below is the marked picture.
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun r = Cli(args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << r.err;
    EXPECT_EQ(r.out, c.out);
  }
}

// The hidden bits of another watermark are only seen against the watermark.
TEST_F(VerifyCli, VerifyWithTheWatermarkSeesOtherHiddenBits) {
  // Without the watermark this picture passes as whole, since it differs from the source in hidden
  // bits alone.
  EXPECT_EQ(Cli({"verify", File("source.bmp"), File("marked-other.bmp")}).status, 0);
  const CliRun r = Cli({"verify", File("source.bmp"), File("marked-other.bmp"), "--watermark", File("mark.bmp")});
  EXPECT_EQ(r.status, 3);
  // No pixel counts as changed, yet the picture is not whole: the verdict comes from the carriers,
  // whose count must then be other than 0.
  EXPECT_NE(r.out.find("Whole             no\nChanged pixels    0\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Changed carriers  0"), std::string::npos) << r.out;
}

TEST_F(VerifyCli, VerifyWritesTheTamperMap) {
  const CliRun r = Cli({"verify", File("source.bmp"), File("changed.bmp"), "--map", File("map.png")});
  ASSERT_EQ(r.status, 3) << r.err;
  TBitmap map, source;
  map.LoadFromFile(File("map.png"));
  source.LoadFromFile(File("source.bmp"));
  ASSERT_EQ(map.Width(), 24);
  // A changed pixel is pure red in the map.
  EXPECT_EQ(PixelAt(map, 2, 1), (Rgb{255, 0, 0}));
  const Rgb s = PixelAt(source, 5, 7);
  // The other pixels show the source as grey at half brightness, which keeps the red visible. The
  // grey is rounded first and then halved downwards: (100, 50, 0) gives 59750 / 1000 = 59 and then
  // 29.
  const auto grey = static_cast<std::uint8_t>((299 * s.r + 587 * s.g + 114 * s.b + 500) / 1000 / 2);
  EXPECT_EQ(PixelAt(map, 5, 7), (Rgb{grey, grey, grey}));
}

// An unreadable picture and a map that would overwrite the source give status 1, a missing
// argument gives 2. Neither is 3, which the other tests expect for a picture that is not whole.
TEST_F(VerifyCli, VerifyFailures) {
  EXPECT_EQ(Cli({"verify", File("source.bmp"), File("text.bmp")}).status, 1);
  EXPECT_EQ(Cli({"verify", File("source.bmp")}).status, 2);
  EXPECT_EQ(Cli({"verify", File("source.bmp"), File("marked.bmp"), "--map", File("source.bmp")}).status, 1);
}

TEST_F(VerifyCli, DecryptWarnsOfAChangedMarkedPicture) {
  // Decrypt still ends with 0 on a changed picture; it only warns. The expected text is built with
  // NotWholeWarning, so a new wording there needs no change here, and the empty text demands
  // complete silence for a whole picture.
  const struct {
    const char* marked;
    std::string err;
  } cases[] = {{"marked.bmp", ""}, {"changed.bmp", "tessaly-cli: warning: " + NotWholeWarning(1) + "\n"}};
  for (const auto& c : cases) {
    const CliRun r = Cli({"decrypt", File("source.bmp"), File(c.marked), "-o", File("out.bmp")});
    EXPECT_EQ(r.status, 0) << c.marked;
    EXPECT_EQ(r.err, c.err);
  }
}

TEST_F(VerifyCli, BatchDecryptGivesTheChangedPixels) {
  std::filesystem::create_directory(File("in"));
  // The changed picture takes the file name of its source, so that the folder given with
  // --sources, here the test's own, holds a file of the same name.
  std::filesystem::copy_file(File("changed.bmp"), File("in/source.bmp"));
  const CliRun r = Cli({"batch", "decrypt", File("in"), "--sources", File("."), "-o", File("out")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The closing brace and line break make tamperedPixels the last key of its line.
  EXPECT_NE(r.out.find("\"tamperedPixels\": 1}\n"), std::string::npos) << r.out;
}

}  // namespace
