// seal and seal-check on files: exit statuses, JSON keys, refused outputs,
// the map and the rebuilt picture.
#include <gtest/gtest.h>

#include "../TestSupport.h"
#include "CliRun.h"
#include "pictures/Bitmap.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// A picture with smooth content, so that the rebuilt blocks are close.
TBitmap Smooth(int width, int height) {
  // Needs the 24-bit format, as the loop below writes three bytes a pixel.
  TBitmap b;
  b.Allocate(width, height, TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = b.ScanLine(y) + 3 * x;
      // The bytes lie in blue, green, red order. At 96 x 80 the largest values are 190, 158 and
      // 174, so no channel wraps past 255; a wrap would put a hard edge into the picture and spoil
      // its smoothness.
      p[0] = static_cast<std::uint8_t>(x * 2);
      p[1] = static_cast<std::uint8_t>(y * 2);
      p[2] = static_cast<std::uint8_t>((x + y) & 0xFF);
    }
  return b;
}

// Every test gets its own folder with three pictures: p.png without a seal, s.png sealed with the
// key k1, and t.png, which is s.png with one square changed. The tests only read these and write
// under other names, save for the refused attempt to seal p.png onto itself.
class SealCli : public ::testing::Test {
 protected:
  void SetUp() override {
    Smooth(96, 80).SaveToFile(File("p.png"));
    // A fatal failure here leaves SetUp and keeps the test body from running, so no test works on
    // a missing s.png.
    ASSERT_EQ(Cli({"seal", File("p.png"), "-o", File("s.png"), "--key", "k1"}).status, 0);
    TBitmap changed;
    changed.LoadFromFile(File("s.png"));
    // The square spans x 24 to 39 and y 16 to 31. On a grid of 8 pixels that is columns 3 and 4 of
    // rows 2 and 3, the four changed blocks that the JSON test expects. Moving it off the grid
    // would touch more blocks and change that count. Flipping the top bit moves the blue byte by
    // 128.
    for (int y = 16; y < 32; ++y)
      for (int x = 24; x < 40; ++x) changed.ScanLine(y)[3 * x] ^= 0x80;
    changed.SaveToFile(File("t.png"));
  }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  TempDir dir_;
};

TEST_F(SealCli, ExitStatusesAndJson) {
  // The same keys must come out in each case, also when no seal is found, so a reader of the JSON
  // need not test for a key's presence. Comparing sets leaves the order of the keys open.
  const std::set<std::string> keys = {
      "picture",          "sealed",  "whole",         "changedFraction", "changedBlocks", "blockSize", "restoredBlocks",
      "unrestoredBlocks", "cropped", "originalWidth", "originalHeight",  "offsetX",       "offsetY"};
  // Status 0 stands for a whole picture, 3 for no seal found under the given key, be it a wrong
  // key or an unsealed picture, and 4 for a seal with changed blocks. The comma in the last text
  // ends the number, so that 40 would not pass for 4.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string has;
  } cases[] = {
      {{"seal-check", File("s.png"), "--key", "k1", "--json"}, 0, "\"whole\": true"},
      {{"seal-check", File("s.png"), "--key", "k2", "--json"}, 3, "\"sealed\": false"},
      {{"seal-check", File("p.png"), "--key", "k1", "--json"}, 3, "\"sealed\": false"},
      {{"seal-check", File("t.png"), "--key", "k1", "--json"}, 4, "\"changedBlocks\": 4,"},
  };
  for (const auto& c : cases) {
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[1] << r.err;
    EXPECT_NE(r.out.find(c.has), std::string::npos) << r.out;
    EXPECT_EQ(JsonKeys(r.out), keys);
  }
}

TEST_F(SealCli, RefusesWithoutWriting) {
  // Refused option values give status 2, refused output files status 1. The output column names a
  // file that must not exist afterwards. Sealing p.png onto itself has no such file, since p.png
  // is there from SetUp, so that row names a file nobody writes and rests on its status alone.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string output;
  } cases[] = {
      {{"seal", File("p.png"), "-o", File("o.jpg")}, 1, "o.jpg"},
      {{"seal", File("p.png"), "-o", File("o.png"), "--block", "3"}, 2, "o.png"},
      {{"seal", File("p.png"), "-o", File("o.png"), "--block", "33"}, 2, "o.png"},
      {{"seal", File("p.png"), "-o", File("o.png"), "--key", ""}, 2, "o.png"},
      {{"seal", File("p.png"), "-o", File("p.png")}, 1, "none"},
  };
  for (const auto& c : cases) {
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
    EXPECT_FALSE(std::filesystem::exists(File(c.output))) << c.output;
  }
}

TEST_F(SealCli, MapMarksTheChangedBlocksAndRestoreRebuildsThem) {
  const CliRun r =
      Cli({"seal-check", File("t.png"), "--key", "k1", "--map", File("m.png"), "--restore", File("r.png")});
  // Status 4 is the expected result here: both pictures are written although the check reports
  // changes.
  ASSERT_EQ(r.status, 4) << r.err;
  TBitmap map, restored, sealed;
  map.LoadFromFile(File("m.png"));
  restored.LoadFromFile(File("r.png"));
  sealed.LoadFromFile(File("s.png"));
  ASSERT_EQ(map.Width(), 96);
  ASSERT_EQ(map.Height(), 80);
  map.SetPixelFormat(TPixelFormat::pf24bit);
  // Pixel (30, 20) lies in the square changed by SetUp, the other two well outside it. A red value
  // other than 0 is what marks a block as changed.
  for (const auto& [x, y, changed] : {std::tuple{30, 20, true}, {2, 2, false}, {90, 70, false}})
    EXPECT_EQ(PixelAt(map, x, y).r != 0, changed) << x << "," << y;
  // Untouched pixels bit for bit; the rebuilt block near the sealed one.
  EXPECT_EQ(PixelAt(restored, 2, 2).r, PixelAt(sealed, 2, 2).r);
  EXPECT_NEAR(PixelAt(restored, 30, 20).r, PixelAt(sealed, 30, 20).r, 40);
}

TEST_F(SealCli, SealReportsFiguresAndBatchWritesJsonLines) {
  const CliRun r = Cli({"seal", File("p.png"), "-o", File("o.png"), "--block", "16", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(JsonKeys(r.out), (std::set<std::string>{"source", "output", "psnr", "ssim", "blockSize", "restorableShare",
                                                    "fullQualityShare"}));
  EXPECT_NE(r.out.find("\"blockSize\": 16"), std::string::npos);
  // Neither command names a key, so both must fall back on the same one. The block size is not
  // passed on either, and the check has to cope with 16 by itself.
  EXPECT_EQ(Cli({"seal-check", File("o.png")}).status, 0);

  // One JSON line a picture, with the command's keys after batch's own.
  std::filesystem::create_directory(File("in"));
  std::filesystem::copy_file(File("p.png"), File("in/a.png"));
  // The folder out is not created beforehand; batch has to make it. The same key must go to both
  // batch commands.
  const CliRun sealed = Cli({"batch", "seal", File("in"), "-o", File("out"), "--key", "k3"});
  ASSERT_EQ(sealed.status, 0) << sealed.err;
  EXPECT_NE(sealed.out.find("\"status\": \"ok\""), std::string::npos) << sealed.out;
  EXPECT_NE(sealed.out.find("\"restorableShare\": "), std::string::npos) << sealed.out;
  const CliRun checked = Cli({"batch", "seal-check", File("out"), "--key", "k3"});
  ASSERT_EQ(checked.status, 0) << checked.err;
  // The text spans two keys, so it also fixes their order and the spacing between them.
  EXPECT_NE(checked.out.find("\"sealed\": true, \"whole\": true"), std::string::npos) << checked.out;
}

TEST_F(SealCli, EncryptWarnsOfASealOfThePublicKeyOnly) {
  MakeGrey8(4, 4, [](int x, int y) { return 16 * x + y; }).SaveToFile(File("mark.bmp"));
  ASSERT_EQ(Cli({"seal", File("p.png"), "-o", File("public.png")}).status, 0);
  // Only a seal made without --key brings the warning. s.png is sealed too, but with k1, and
  // encrypt is given no key to find that seal with; p.png has none. The warning goes to the error
  // stream and leaves the status at 0.
  const struct {
    const char* source;
    bool warns;
  } cases[] = {{"public.png", true}, {"s.png", false}, {"p.png", false}};
  for (const auto& c : cases) {
    const CliRun r = Cli({"encrypt", File(c.source), File("mark.bmp"), "-o", File("e.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("tessaly-cli: warning: the source holds a seal") != std::string::npos, c.warns) << c.source;
  }
}

}  // namespace
