/*
 * Runs compare and encrypt --report on small pictures and checks the figures they print, as text
 * and as JSON, along with exit status and error text. The fixture writes the pictures into a
 * temporary folder before each test, and the tests reach them through their paths. Two tests walk
 * a table of command lines and demand the exact output or error. The last one encrypts first,
 * since compare then needs the marked file, checks that both commands give the same quality
 * figures, and looks up the JSON keys of both in the help.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "../TestSupport.h"
#include "CliRun.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Grey 2 x 2 pictures: 255 -> 254 and 1 -> 3 (one bit each of 32), squared
// errors (1 + 4) x 3 channels over 12 samples; NC and PSNR from
// (255 x 254 + 16 x 16 + 1 x 3) / sqrt(65282 x 64781) and 10 log10(65025 / 1.25).
class CompareCommand : public ::testing::Test {
 protected:
  // gtest makes a new fixture for each test, so these files are written afresh and a test may add
  // to the folder without touching another's. The colour picture is 12 x 11 because SSIM needs at
  // least 11 x 11, while the 2 x 2 pair shows the case without it. text.bmp has the right name but
  // no bitmap inside.
  void SetUp() override {
    // The list is read row by row through y * 2 + x: 0 and 255 on top, 16 and 1 below.
    MakeGrey8(2, 2, [](int x, int y) { return std::vector{0, 255, 16, 1}[y * 2 + x]; }).SaveToFile(File("a.bmp"));
    MakeGrey8(2, 2, [](int x, int y) { return std::vector{0, 254, 16, 3}[y * 2 + x]; }).SaveToFile(File("b.bmp"));
    RandomBitmap24(12, 11, 5).SaveToFile(File("colour.bmp"));
    WriteFile(File("text.bmp"), {'h', 'i'});
  }
  std::string File(const std::string& name) const { return dir_.File(name); }

 private:
  TempDir dir_;
};

TEST_F(CompareCommand, TextAndJson) {
  // Built inside the test because the paths come from the fixture's folder. A figure that does not
  // apply is left out of the text or given in words, but stays in the JSON as null: the colour
  // pair has no bit error rate or NC line, yet both keys. With sizes that differ, the JSON stops
  // after sameSize.
  const struct {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"compare", File("a.bmp"), File("b.bmp")},
       "A                 2 x 2\n"
       "B                 2 x 2\n"
       "Pixels            4\n"
       "Pixels differing  2\n"
       "Largest change    R 2, G 2, B 2\n"
       "MSE               1.250000\n"
       "PSNR              47.16 dB\n"
       "SSIM              none (smaller than 11 x 11)\n"
       "Grey              yes\n"
       "Bit error rate    0.062500\n"
       "NC                0.999969\n"},
      {{"compare", File("a.bmp"), File("b.bmp"), "--json"},
       "{\"widthA\": 2, \"heightA\": 2, \"widthB\": 2, \"heightB\": 2, \"sameSize\": true, \"pixels\": 4, "
       "\"pixelsDiffering\": 2, \"maxChangeR\": 2, \"maxChangeG\": 2, \"maxChangeB\": 2, \"mse\": 1.25, "
       "\"psnr\": 47.16170347859854, \"identical\": false, \"ssim\": null, \"grey\": true, \"bitErrorRate\": 0.0625, "
       "\"nc\": 0.9999689757616643}\n"},
      {{"compare", File("colour.bmp"), File("colour.bmp")},
       "A                 12 x 11\n"
       "B                 12 x 11\n"
       "Pixels            132\n"
       "Pixels differing  0\n"
       "Largest change    R 0, G 0, B 0\n"
       "MSE               0.000000\n"
       "PSNR              infinite (identical pictures)\n"
       "SSIM              1.000000\n"
       "Grey              no\n"},
      {{"--json", "compare", File("colour.bmp"), File("colour.bmp")},
       "{\"widthA\": 12, \"heightA\": 11, \"widthB\": 12, \"heightB\": 11, \"sameSize\": true, \"pixels\": 132, "
       "\"pixelsDiffering\": 0, \"maxChangeR\": 0, \"maxChangeG\": 0, \"maxChangeB\": 0, \"mse\": 0, \"psnr\": null, "
       "\"identical\": true, \"ssim\": 1, \"grey\": false, \"bitErrorRate\": null, \"nc\": null}\n"},
      {{"compare", File("a.bmp"), File("colour.bmp")},
       "A                 2 x 2\n"
       "B                 12 x 11\n"
       "Sizes             differ; nothing else compared\n"},
      {{"compare", File("a.bmp"), File("colour.bmp"), "--json"},
       "{\"widthA\": 2, \"heightA\": 2, \"widthB\": 12, \"heightB\": 11, \"sameSize\": false}\n"},
  };
  for (const auto& c : cases) {
    const CliRun r = Cli(c.args);
    // Pictures that differ, even in size, are a result and not a failure, so the status is 0
    // throughout.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CompareCommand, ExitStatus) {
  // Status 1 is for files that cannot be read, 2 for a wrong command line, which also points to
  // --help. The names a, b and c in the status 2 cases are not files made here, so the command
  // line has to be judged before a picture is opened.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"compare", File("a.bmp"), File("none.bmp")},
       1,
       "tessaly-cli: Cannot open file " + File("none.bmp") + ".\nNo such file or directory\n"},
      {{"compare", File("text.bmp"), File("a.bmp")}, 1, "tessaly-cli: Bitmap image is not valid.\n"},
      {{"compare", File("a.bmp")}, 2, "tessaly-cli: compare takes two pictures, got 1\nTry 'tessaly-cli --help'.\n"},
      {{"compare", "a", "b", "-o", "c"}, 2, "tessaly-cli: compare writes no picture\nTry 'tessaly-cli --help'.\n"},
      {{"compare", "a", "b", "--lists", "d"},
       2,
       "tessaly-cli: --lists goes with encrypt and decrypt\nTry 'tessaly-cli --help'.\n"},
      {{"compare", "a", "b", "--report"}, 2, "tessaly-cli: --report goes with encrypt\nTry 'tessaly-cli --help'.\n"},
      {{"decrypt", "a", "b", "-o", "c", "--report"},
       2,
       "tessaly-cli: --report goes with encrypt\nTry 'tessaly-cli --help'.\n"},
      {{"encrypt", "a", "b", "-o", "c", "--json"},
       2,
       "tessaly-cli: --json goes with compare, info, verify, attack, analyze, robust-mark, robust-read, seal, "
       "seal-check "
       "and "
       "--report\nTry 'tessaly-cli --help'.\n"},
  };
  for (const auto& c : cases) {
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
}

// 40 x 30 = 1200 pixels carry 1198 watermark pixels; 12 x 10 takes 122 carriers.
TEST_F(CompareCommand, EncryptReportsItsFiguresAndHelpDocumentsEveryKey) {
  // The two pixels beyond the watermark's own account for the figures below: 12 x 10 + 2 = 122,
  // and 122 / 1200 = 10.1667 %. The largest square is 34 because 34 x 34 = 1156 fits in 1198 and
  // 35 x 35 = 1225 does not.
  RandomBitmap24(40, 30, 9).SaveToFile(File("source.bmp"));
  MakeGrey8(12, 10, [](int x, int y) { return x * 20 + y; }).SaveToFile(File("mark.bmp"));
  const std::vector<std::string> encrypt = {"encrypt", File("source.bmp"), File("mark.bmp"),
                                            "-o",      File("marked.bmp"), "--report"};
  const CliRun text = Cli(encrypt);
  ASSERT_EQ(text.status, 0) << text.err;
  for (const char* line :
       {"Source            40 x 30, 1200 pixels\n", "Capacity          1198 watermark pixels, largest square 34 x 34\n",
        "Watermark         12 x 10, fits, uses 10.1667 % of the pixels\n", "Carriers used     122\n"})
    EXPECT_NE(text.out.find(line), std::string::npos) << line << text.out;

  // The second run writes marked.bmp again, and that is the file compare reads further down.
  std::vector<std::string> json = encrypt;
  json.push_back("--json");
  const CliRun report = Cli(json);
  ASSERT_EQ(report.status, 0) << report.err;
  EXPECT_NE(report.out.find("\"carriersUsed\": 122, "), std::string::npos) << report.out;
  // The report agrees with compare on the same two pictures.
  const CliRun compare = Cli({"compare", File("source.bmp"), File("marked.bmp"), "--json"});
  for (const char* key : {"\"mse\": ", "\"psnr\": ", "\"ssim\": "}) {
    // Cuts out the key with its value up to the next comma or brace, so the numbers are compared
    // as printed, digit for digit. A key that is not there makes substr throw instead of letting
    // two empty strings match.
    const auto at = [&](const std::string& s) {
      const std::size_t from = s.find(key);
      return s.substr(from, s.find_first_of(",}", from) - from);
    };
    EXPECT_EQ(at(report.out), at(compare.out));
  }

  std::set<std::string> keys = JsonKeys(report.out);
  // The union of both key sets; names they share, such as mse, count once.
  keys.merge(JsonKeys(compare.out));
  const std::string help = Cli({"--help"}).out;
  // Whole words only: without the \b, "nc" would be found inside "encrypt".
  for (const std::string& key : keys) EXPECT_TRUE(std::regex_search(help, std::regex("\\b" + key + "\\b"))) << key;
  // Guards against a loop over too few keys: compare alone gives 17, so the report has to add at
  // least nine of its own.
  EXPECT_GT(keys.size(), 25u);
}

}  // namespace
