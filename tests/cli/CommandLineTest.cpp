// The command line itself: "--", options given twice, --version, a command's
// own help, the list files against the pictures, names that would break a
// message's line.
#include <gtest/gtest.h>

#include <filesystem>

#include "../TestSupport.h"
#include "CliRun.h"

using namespace tessaly;
using namespace tessaly::test;

TEST(CommandLine, OptionsAndTheirEnd) {
  TempDir dir;
  // A newline and an escape byte in the name: written raw, the first would split the message over
  // two lines and the second could control the terminal. The messages must show them as \n and
  // \x1b inside $'...'.
  const std::string odd = dir.File("a\nb\x1b.bmp");
  // After -- everything is a name: --json and -q are then files that cannot be opened. It may even
  // stand before the command, which is still recognised. The last case names an input that does
  // not exist, yet the error is about JPEG, so the output's format is checked before the input is
  // read.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out, err;
  } cases[] = {
      {{"--version"}, 0, "tessaly-cli " TESSALY_VERSION_TEXT "\n", ""},
      {{"info", "--", "--json"}, 1, "", "tessaly-cli: Cannot open file --json.\nNo such file or directory\n"},
      {{"--", "info", "-q"}, 1, "", "tessaly-cli: Cannot open file -q.\nNo such file or directory\n"},
      {{"convert", "a", "-o", "b", "-o", "c"},
       2,
       "",
       "tessaly-cli: option -o given twice\nTry 'tessaly-cli --help'.\n"},
      {{"encrypt", "a", "b", "-o", "c", "--lists", "d", "--lists", "d"},
       2,
       "",
       "tessaly-cli: option --lists given twice\nTry 'tessaly-cli --help'.\n"},
      {{"info", odd},
       1,
       "",
       "tessaly-cli: Cannot open file $'" + dir.File("") + "a\\nb\\x1b.bmp'.\nNo such file or directory\n"},
      {{"convert", odd, "-o", odd + ".jpg"},
       1,
       "",
       "tessaly-cli: cannot write $'" + dir.File("") +
           "a\\nb\\x1b.bmp'.jpg: JPEG is lossy and would destroy the hidden "
           "bits; use .bmp, .png, .tif or .webp\n"},
  };
  for (const auto& c : cases) {
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
  }
}

TEST(CommandLine, ACommandsOwnHelp) {
  const CliRun r = Cli({"encrypt", "--help"});
  EXPECT_EQ(r.status, 0);
  // Searching backwards from position 0 can match only at the start, so 0 means that the help
  // begins with this usage line.
  EXPECT_EQ(r.out.rfind("Usage: tessaly-cli encrypt SOURCE WATERMARK -o MARKED [--lists DIR] [--report [--json]]\n", 0),
            0u)
      << r.out;
  // Another command's usage must not be in it, or this would be the general help.
  EXPECT_EQ(r.out.find("compare A B"), std::string::npos);
}

// A list file is one of the pictures read or the output: refused before any
// work, whether the file exists yet or not.
TEST(CommandLine, ListFilesNeverReplaceAnotherFile) {
  TempDir dir;
  std::filesystem::create_directory(dir.File("L"));
  // A picture saved under the name of a list file, so that it can be the source and also the file
  // that --lists would write.
  RandomBitmap24(8, 8, 1).SaveToFile(dir.File("L/Unsort.txt"));
  MakeGrey8(2, 2, [](int, int) { return 1; }).SaveToFile(dir.File("m.bmp"));
  RandomBitmap24(8, 8, 2).SaveToFile(dir.File("s.bmp"));
  const std::string l = dir.File("L"), m = dir.File("m.bmp"), s = dir.File("s.bmp");
  // The second case names an output that does not exist yet, so the clash has to be found from the
  // path alone. The third spells the folder as L/../L, so the paths must be resolved before they
  // are compared, while the message keeps each spelling as given.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"encrypt", l + "/Unsort.txt", m, "-o", dir.File("o.bmp"), "--lists", l},
       "the list file " + l + "/Unsort.txt is the source " + l + "/Unsort.txt; saving would replace the source."},
      {{"encrypt", s, m, "-o", l + "/Sort.txt", "--lists", l},
       "the list file " + l + "/Sort.txt is the output " + l + "/Sort.txt; saving would replace the output."},
      {{"decrypt", s, m, "-o", l + "/../L/NewPicture.txt", "--lists", l},
       "the list file " + l + "/NewPicture.txt is the output " + l +
           "/../L/NewPicture.txt; saving would replace the output."},
  };
  const auto before = ReadFile(l + "/Unsort.txt");
  for (const auto& c : cases) {
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tessaly-cli: " + c.err + "\n");
  }
  // The source must keep its bytes, and Sort.txt below must not appear: the refusal comes before
  // any list file is opened for writing.
  EXPECT_EQ(ReadFile(l + "/Unsort.txt"), before);
  EXPECT_FALSE(std::filesystem::exists(dir.File("o.bmp")));
  EXPECT_FALSE(std::filesystem::exists(l + "/Sort.txt"));
}
