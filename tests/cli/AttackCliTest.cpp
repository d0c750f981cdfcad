// attack and batch attack: the table, JSON and CSV of what survives.
#include <gtest/gtest.h>

#include <regex>

#include "../TestSupport.h"
#include "CliRun.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Runs the attack command on small pictures and checks its JSON, CSV and table output, exit
// statuses, saved files and repeatable seeds. Attack() puts the fixture's source and watermark in
// front of the options that a test gives; tests needing other pictures call Cli() directly. Values
// that must come out the same are compared as text, while measured ones are only matched by
// pattern. The robust scheme takes a payload in place of the watermark picture and has columns of
// its own.
class AttackCli : public ::testing::Test {
 protected:
  void SetUp() override {
    RandomBitmap24(24, 20, 5).SaveToFile(File("source.bmp"));
    MakeGrey8(4, 4, [](int x, int y) { return 16 * x + y; }).SaveToFile(File("mark.bmp"));
    RandomBitmap24(30, 30, 5).SaveToFile(File("big.bmp"));
    WriteFile(File("text.bmp"), {'h', 'i'});
  }
  std::string File(const std::string& name) const { return dir_.File(name); }
  CliRun Attack(std::vector<std::string> more) const {
    std::vector<std::string> args = {"attack", File("source.bmp"), File("mark.bmp")};
    args.insert(args.end(), more.begin(), more.end());
    return Cli(args);
  }

 private:
  TempDir dir_;
};

TEST_F(AttackCli, JsonShape) {
  // The attacks are given as flip, resave, jpeg but come out as resave, jpeg, flip: the output has
  // its own order, whatever the order of the option.
  const CliRun r = Attack({"--attacks", "flip,resave,jpeg:50", "--seed", "9", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Resaving changes no pixel, so its row is known in full: similarity 1, no bit errors and an
  // exact watermark. Its psnr is infinite, which JSON cannot express as a number, hence null. The
  // jpeg row is compared only up to its first measured value.
  const std::string head = "{\"source\": \"" + File("source.bmp") + "\", \"watermark\": \"" + File("mark.bmp") +
                           "\", \"seed\": 9, \"attacks\": [\n"
                           "  {\"attack\": \"resave\", \"strength\": null, \"psnr\": null, \"ssim\": 1, "
                           "\"bitErrorRate\": 0, \"nc\": 1, \"ncc\": 1, \"header\": true, \"exact\": true},\n"
                           "  {\"attack\": \"jpeg\", \"strength\": 50, \"psnr\": ";
  EXPECT_EQ(r.out.substr(0, head.size()), head);
  const std::regex flip(R"(\n  \{"attack": "flip", "strength": null, "psnr": [0-9.e-]+, "ssim": [0-9.e-]+, )"
                        R"("bitErrorRate": [0-9.e-]+, "nc": [0-9.e-]+, "ncc": [0-9.e-]+, "header": (true|false), )"
                        R"("exact": false\}\n\]\}\n$)");
  EXPECT_TRUE(std::regex_search(r.out, flip)) << r.out;
}

TEST_F(AttackCli, CsvAndTable) {
  CliRun r = Attack({"--attacks", "resave,lowbits:2", "--csv"});
  ASSERT_EQ(r.status, 0) << r.err;
  // The infinite psnr is an empty field here, as is the strength of an attack that takes none.
  EXPECT_EQ(r.out.substr(0, r.out.find("lowbits")),
            "attack,strength,psnr,ssim,bitErrorRate,nc,ncc,header,exact\nresave,,,1,0,1,1,true,true\n");
  // The two correlation fields may be empty, hence the stars where the other measures need at
  // least one digit.
  EXPECT_TRUE(std::regex_search(r.out, std::regex("\nlowbits,2,[0-9.]+,[0-9.]+,[0-9.]+,[-0-9.e]*,[-0-9.e]*,"
                                                  "(true|false),false\n$")))
      << r.out;
  r = Attack({"--attacks", "resave"});
  EXPECT_EQ(r.out,
            "attack      strength    psnr     ssim bitErrorRate       nc      ncc header exact\n"
            "resave             -     inf   1.0000     0.000000   1.0000   1.0000    yes   yes\n");
}

// A seeded attack depends on the seed only: not on the threads or the list.
TEST_F(AttackCli, SeedsRepeat) {
  // Cuts the row of noise:2 out of the CSV, from the line end before it up to the one after it. An
  // absent row gives an empty string.
  const auto row = [this](std::vector<std::string> args) {
    args.push_back("--csv");
    const std::string out = Attack(args).out;
    const std::size_t at = out.find("\nnoise,2,");
    return at == std::string::npos ? std::string() : out.substr(at, out.find('\n', at + 1) - at);
  };
  const std::string once = row({"--attacks", "noise:2", "--seed", "7", "--jobs", "1"});
  // Without this, two runs that both lack the row would compare as equal.
  ASSERT_FALSE(once.empty());
  // Other attacks before and after it and three jobs instead of one must leave the row the same to
  // the last digit.
  EXPECT_EQ(row({"--attacks", "saltpepper,noise:2,blur", "--seed", "7", "--jobs", "3"}), once);
  EXPECT_NE(row({"--attacks", "noise:2", "--seed", "8"}), once);
}

TEST_F(AttackCli, ExitStatuses) {
  // Wrong options give 2. Pictures that cannot be used give 1, such as text in place of a bitmap,
  // or a marked picture of 30 x 30 for a source of 24 x 20. An empty err means that only the
  // status is checked.
  const struct {
    std::vector<std::string> more;
    int status;
    std::string err;
  } cases[] = {
      {{"--attacks", "melt"}, 2, ""},
      {{"--attacks", "jpeg:0"}, 2, ""},
      {{"--json", "--csv"}, 2, "tessaly-cli: attack takes --json or --csv, not both\n"},
      {{"--seed", "-1"}, 2, ""},
      {{"--jobs", "0"}, 2, ""},
      {{"--marked", File("text.bmp")}, 1, ""},
      {{"--marked", File("big.bmp"), "--attacks", "resave"}, 1, ""},
  };
  for (const auto& c : cases) {
    const CliRun r = Attack(c.more);
    // The failure text reads the first two options, so each case needs at least two.
    EXPECT_EQ(r.status, c.status) << c.more[0] << " " << c.more[1] << r.err;
    if (!c.err.empty()) {
      EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    }
  }
  EXPECT_EQ(Cli({"attack", File("text.bmp"), File("mark.bmp")}).status, 1);
  EXPECT_EQ(Cli({"attack", File("mark.bmp"), File("source.bmp")}).status, 1);  // does not fit
}

TEST_F(AttackCli, AMarkedPictureNotWholeIsSaidAndAttacked) {
  ASSERT_EQ(Cli({"encrypt", File("source.bmp"), File("mark.bmp"), "-o", File("marked.bmp")}).status, 0);
  // An intact marked picture must bring no remark at all.
  EXPECT_EQ(Attack({"--marked", File("marked.bmp"), "--attacks", "resave"}).err, "");
  TBitmap changed;
  changed.LoadFromFile(File("marked.bmp"));
  // Flipping one bit with exclusive or is sure to change the byte, whatever its value. It touches
  // a single pixel, which is the count expected in the remark below.
  changed.ScanLine(0)[0] ^= 0x40;
  changed.SaveToFile(File("changed.bmp"));
  const CliRun r = Attack({"--marked", File("changed.bmp"), "--attacks", "resave", "--csv"});
  // The damage is reported but is no failure: the attacks run all the same.
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.err.find("(1 pixels)"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("\nresave,"), std::string::npos);
}

TEST_F(AttackCli, SaveDirAndProgress) {
  // Neither out nor x exists yet, so the command has to create both levels.
  std::vector<std::string> args = {"attack",         File("source.bmp"), File("mark.bmp"), "--attacks",
                                   "resave,crop:25", "--save-dir",       File("out/x")};
  const CliRun r = Cli(args, true);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("] 2/2 attacks"), std::string::npos);
  // The file names come from the attacks, with the colon of crop:25 turned into a hyphen.
  for (const char* name : {"resave.png", "resave-watermark.png", "crop-25.png"})
    EXPECT_TRUE(std::filesystem::exists(File("out/x/") + name)) << name;
  TBitmap rebuilt;
  rebuilt.LoadFromFile(File("out/x/resave-watermark.png"));
  // The watermark is 4 pixels wide and the source 24, so the width shows that this file holds the
  // rebuilt watermark and not the attacked picture.
  EXPECT_EQ(rebuilt.Width(), 4);
}

// --scheme robust: SOURCE alone, a payload, the robust columns.
TEST_F(AttackCli, RobustScheme) {
  // Large enough to carry the robust mark; the 24 x 20 source is refused as too small in the last
  // case below.
  RandomBitmap24(300, 260, 2).SaveToFile(File("photo.bmp"));
  // Each list follows the word attack, so the pictures are part of it. The cases mix up the two
  // schemes: a robust run needs one picture and one payload, the hidden one two pictures and no
  // text.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{File("photo.bmp")}, 2, "tessaly-cli: attack takes two pictures, SOURCE and WATERMARK\n"},
      {{File("photo.bmp"), "--scheme", "robust"},
       2,
       "tessaly-cli: attack --scheme robust takes --text TEXT or --id N, one of them\n"},
      {{File("photo.bmp"), "--scheme", "robust", "--text", "a", "--id", "1"}, 2, ""},
      {{File("photo.bmp"), "--scheme", "robust", "--text", "nine bytes"}, 2, ""},
      {{File("photo.bmp"), "--scheme", "sturdy"},
       2,
       "tessaly-cli: unknown scheme 'sturdy': attack takes --scheme hidden or --scheme robust\n"},
      {{File("photo.bmp"), File("mark.bmp"), "--scheme", "robust", "--text", "a"},
       2,
       "tessaly-cli: attack --scheme robust takes one picture, SOURCE\n"},
      {{File("photo.bmp"), File("mark.bmp"), "--text", "a"}, 2, "tessaly-cli: --text is for attack --scheme robust\n"},
      {{File("photo.bmp"), "--scheme", "robust", "--text", "a", "--marked", File("photo.bmp")}, 2, ""},
      {{File("source.bmp"), "--scheme", "robust", "--text", "a"}, 1, ""},  // too small to mark
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"attack"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CliRun r = Cli(args);
    EXPECT_EQ(r.status, c.status) << args.back() << r.err;
    if (!c.err.empty()) EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
  }
  // The payload is echoed as it was given, in hexadecimal, and the seed is 1 when none is asked
  // for. Two attacks joined by a plus sign make one row under their full name, with no strength of
  // its own and no psnr or ssim.
  const CliRun r = Cli({"attack", File("photo.bmp"), "--scheme", "robust", "--id", "0x2a", "--key", "k", "--attacks",
                        "jpeg:90,cut:80+jpeg:90", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::regex json(R"(^\{"source": "[^"]+", "scheme": "robust", "payload": "0x2a", "seed": 1, "attacks": \[\n)"
                        R"(  \{"attack": "jpeg", "strength": 90, "psnr": [0-9.e]+, "ssim": [0-9.e]+, )"
                        R"("bitErrorRate": [0-9.e-]+, "read": (true|false)\},\n)"
                        R"(  \{"attack": "cut:80\+jpeg:90", "strength": null, "psnr": null, "ssim": null, )"
                        R"("bitErrorRate": [0-9.e-]+, "read": (true|false)\}\n\]\}\n$)");
  EXPECT_TRUE(std::regex_search(r.out, json)) << r.out;
  const CliRun table = Cli({"attack", File("photo.bmp"), "--scheme", "robust", "--text", "a", "--attacks", "grey"});
  // Only the heading is compared, as the figures below it are measured. It ends in a single read
  // column where the hidden scheme has nc, ncc, header and exact.
  EXPECT_EQ(table.out.substr(0, table.out.find('\n')), "attack      strength    psnr     ssim bitErrorRate read");
}

TEST_F(AttackCli, BatchAttackGivesOneLinePerSource) {
  const CliRun r = Cli({"batch", "attack", File("source.bmp"), File("big.bmp"), "--watermark", File("mark.bmp"),
                        "--attacks", "resave,noise:1"});
  ASSERT_EQ(r.status, 0) << r.err;
  // Without a line end inside the pattern, a match means that both attacks of one source stand on
  // the same line. The star after the bracket lets the list start with or without spaces.
  const std::regex line(R"(\{"input": "[^"]+", "output": null, "status": "ok", "error": null, "ms": \d+, )"
                        R"("source": "[^"]+", "watermark": "[^"]+", "seed": 1, "attacks": \[ *\{"attack": "resave", )"
                        R"([^\n]*"attack": "noise", [^\n]*\]\}\n)");
  EXPECT_EQ(std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), line), std::sregex_iterator()), 2) << r.out;
}

}  // namespace
