// robust-mark and robust-read on the command line: exit statuses, the JSON
// keys, the key file, and that the key is never printed.
#include <gtest/gtest.h>

#include "../TestSupport.h"
#include "../cli/CliRun.h"
#include "RobustFixture.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

class RobustCli : public ::testing::Test {
 protected:
  // googletest builds a new fixture for each test, so these files are written anew every time and
  // a test must make its own marked.png. small.png is 200 wide, below the 256 the mark asks for;
  // text.png has a picture's name but holds two letters.
  void SetUp() override {
    Textured().ToBitmap().SaveToFile(File("source.png"));
    RandomBitmap24(200, 300, 9).SaveToFile(File("small.png"));
    // The second line, "x", must be ignored: the test that marks with this file also reads the
    // mark back with --key "secret key".
    WriteFile(File("key.txt"), {'s', 'e', 'c', 'r', 'e', 't', ' ', 'k', 'e', 'y', '\n', 'x'});
    WriteFile(File("empty.txt"), {});
    WriteFile(File("text.png"), {'h', 'i'});
  }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  TempDir dir_;
};

TEST_F(RobustCli, MarksAndReadsWithTheKeyFile) {
  const CliRun mark = Cli({"robust-mark", File("source.png"), "-o", File("marked.png"), "--text", "Ann 2026",
                           "--key-file", File("key.txt"), "--json"});
  ASSERT_EQ(mark.status, 0) << mark.err;
  EXPECT_EQ(JsonKeys(mark.out), (std::set<std::string>{"source", "output", "payloadBits", "psnr", "ssim", "strength"}));
  // "Ann 2026" is 8 bytes, and 8 x 8 = 64 bits, so this text fills the payload.
  EXPECT_NE(mark.out.find("\"payloadBits\": 64"), std::string::npos);

  const CliRun read = Cli({"robust-read", File("marked.png"), "--key-file", File("key.txt")});
  EXPECT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out, "Ann 2026\n");
  // The key file's first line is the key, as --key gives it.
  EXPECT_EQ(Cli({"robust-read", File("marked.png"), "--key", "secret key"}).out, "Ann 2026\n");

  const CliRun json = Cli({"robust-read", File("marked.png"), "--key", "secret key", "--json"});
  EXPECT_EQ(JsonKeys(json.out),
            (std::set<std::string>{"picture", "found", "text", "id", "confidence", "scale", "rotation", "offset"}));
  // The id is the text's bytes in order: 41 is "A", 6e 6e is "nn", 20 the space and 32 30 32 36
  // "2026".
  EXPECT_NE(json.out.find("\"id\": \"0x416e6e2032303236\""), std::string::npos) << json.out;
  // Searches for the key's first word only, so a key printed in part is caught too, in the output
  // as well as in the errors.
  for (const CliRun& r : {mark, read, json}) EXPECT_EQ((r.out + r.err).find("secret"), std::string::npos);
}

TEST_F(RobustCli, PrintsTheIdOfBitsThatAreNoText) {
  // The byte ff never occurs in UTF-8, so this id cannot come back as text. Neither command is
  // given a key, so both must fall back on the same one.
  ASSERT_EQ(Cli({"robust-mark", File("source.png"), "-o", File("marked.png"), "--id", "0xfffe000000000001"}).status, 0);
  const CliRun read = Cli({"robust-read", File("marked.png"), "--json"});
  EXPECT_EQ(read.status, 0);
  EXPECT_NE(read.out.find("\"text\": null, \"id\": \"0xfffe000000000001\""), std::string::npos) << read.out;
}

TEST_F(RobustCli, ExitStatuses) {
  ASSERT_EQ(Cli({"robust-mark", File("source.png"), "-o", File("marked.png"), "--id", "7"}).status, 0);
  // Expected statuses: 0 for a mark that was read, 3 for a readable picture with no mark under
  // that key, 2 for arguments that are missing, clash or hold a bad value, and 1 for files or
  // pictures that cannot be used. "123456789" is a bad value because its 9 bytes exceed the
  // payload's 8.
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"robust-read", File("marked.png")}, 0},
      {{"robust-read", File("marked.png"), "--key", "another"}, 3},
      {{"robust-read", File("source.png")}, 3},
      {{"robust-read", File("text.png")}, 1},
      {{"robust-read", File("missing.png")}, 1},
      {{"robust-read", File("marked.png"), "--key-file", File("missing.txt")}, 1},
      {{"robust-read", File("marked.png"), "--key", "a", "--key-file", File("key.txt")}, 2},
      {{"robust-read", File("marked.png"), "--key-file", File("empty.txt")}, 2},
      {{"robust-read"}, 2},
      {{"robust-mark", File("source.png"), "-o", File("m.png")}, 2},
      {{"robust-mark", File("source.png"), "-o", File("m.png"), "--text", "a", "--id", "1"}, 2},
      {{"robust-mark", File("source.png"), "-o", File("m.png"), "--text", ""}, 2},
      {{"robust-mark", File("source.png"), "-o", File("m.png"), "--text", "123456789"}, 2},
      {{"robust-mark", File("source.png"), "-o", File("m.png"), "--id", "0x1g"}, 2},
      {{"robust-mark", File("source.png"), "-o", File("m.png"), "--id", "1", "--strength", "9"}, 2},
      {{"robust-mark", File("source.png"), "--id", "1"}, 2},
      {{"robust-mark", File("small.png"), "-o", File("m.png"), "--id", "1"}, 1},
      {{"robust-mark", File("source.png"), "-o", File("m.jpg"), "--id", "1"}, 1},
      {{"robust-mark", File("source.png"), "-o", File("source.png"), "--id", "1"}, 1},
  };
  for (const auto& c : cases) {
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << testing::PrintToString(c.args) << "\n" << r.err;
  }
}

TEST_F(RobustCli, SaysWhyASmallPictureIsRefused) {
  const CliRun r = Cli({"robust-mark", File("small.png"), "-o", File("m.png"), "--id", "1"});
  // small.png is 200 x 300, so its width alone is too small; the message has to give the limit for
  // both sides.
  EXPECT_NE(r.err.find("256 x 256"), std::string::npos) << r.err;
}

TEST_F(RobustCli, NotFoundGivesNullsInJson) {
  const CliRun r = Cli({"robust-read", File("source.png"), "--json"});
  EXPECT_EQ(r.status, 3);
  // Compares the whole output, so the order of the keys and the spacing count too. The status is
  // 3, yet the JSON is still printed in full, with null for each value that only a found mark has.
  EXPECT_EQ(r.out, "{\"picture\": \"" + File("source.png") +
                       "\", \"found\": false, \"text\": null, \"id\": null, \"confidence\": null, \"scale\": null, "
                       "\"rotation\": null, \"offset\": null}\n");
}

TEST_F(RobustCli, HelpSaysToMarkBeforeEncrypt) {
  const CliRun r = Cli({"robust-mark", "--help"});
  EXPECT_NE(r.out.find("Mark with the robust mark first, then Encrypt; the other order\ndestroys the hidden bits"),
            std::string::npos)
      << r.out;
  EXPECT_NE(Cli({"--help"}).out.find("--key-file is"), std::string::npos);
}

}  // namespace
