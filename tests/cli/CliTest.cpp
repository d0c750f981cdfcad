/*
 * Runs the tool's commands inside the test process and checks the exit status, the exact text on
 * stderr and the files left on disk. Each test that writes files builds its small inputs in a
 * temporary folder, calls Cli with an argument list, and reads the results back as pictures or as
 * lines of the list files. Status 1 stands for a run that failed and 2 for a command line that was
 * refused. Tables of cases share one folder, so the checks after their loops cover all the cases
 * together.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "../TestSupport.h"
#include "../data/BmpSuiteReference.h"
#include "CliRun.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// A file that cannot be opened gives an empty list, so a check on the number of lines also catches
// a missing file.
std::vector<std::string> FileLines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

TEST(Cli, ConvertGivesTheReferencePixelsForEveryGoodImage) {
  TempDir dir;
  for (const SuiteReference& ref : kGoodImages) {
    const CliRun r = Cli({"convert", DataPath(std::string("bmpsuite/good/") + ref.file), "-o", dir.File("out.bmp")});
    // Every round writes the same out.bmp. Going on after a failure would compare the picture of
    // the round before, so the test stops here.
    ASSERT_EQ(r.status, 0) << ref.file << r.err;
    TBitmap out;
    out.LoadFromFile(dir.File("out.bmp"));
    // The output is 24-bit whatever the depth of the input, and the hash is then taken over its
    // RGB values.
    EXPECT_EQ(out.PixelFormat(), TPixelFormat::pf24bit) << ref.file;
    EXPECT_EQ(RgbHash(out), ref.rgbHash) << ref.file;
  }
}

TEST(Cli, EncryptThenDecryptGivesTheWatermarkBack) {
  TempDir dir;
  // 40 × 30 = 1200 pixels, far more than the 122 that the 12 × 10 watermark needs (2 + 120).
  RandomBitmap24(40, 30, 9).SaveToFile(dir.File("source.bmp"));
  MakeGrey8(12, 10, [](int x, int y) { return x * 20 + y; }).SaveToFile(dir.File("mark.bmp"));
  std::filesystem::create_directory(dir.File("lists"));
  CliRun r = Cli({"encrypt", dir.File("source.bmp"), dir.File("mark.bmp"), "-o", dir.File("marked.bmp"), "--lists",
                  dir.File("lists")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const auto sortLines = FileLines(dir.File("lists/Sort.txt"));
  // One line for each pixel of the source: 40 × 30.
  ASSERT_EQ(sortLines.size(), 1200u);
  EXPECT_EQ(sortLines[0].size(), 26u);
  EXPECT_EQ(FileLines(dir.File("lists/NewPicture.txt"))[0].substr(0, 10), "0000000001");
  EXPECT_EQ(FileLines(dir.File("lists/Unsort.txt")).size(), 1200u);

  // Decrypt writes into the same lists folder and replaces encrypt's files, so encrypt's lists
  // have to be checked before this call.
  r = Cli({"decrypt", dir.File("source.bmp"), dir.File("marked.bmp"), "-o", dir.File("out.bmp"), "--lists",
           dir.File("lists")});
  ASSERT_EQ(r.status, 0) << r.err;
  const auto payload = FileLines(dir.File("lists/NewPicture.txt"));
  // The payload has a line for every pixel of the picture, not only for those that carry the
  // watermark.
  ASSERT_EQ(payload.size(), 1200u);
  // The first two payload lines are the watermark's size, height 10 and then width 12, each padded
  // to three digits. They are the 2 in the pixel count 2 + width × height.
  EXPECT_EQ(payload[0], "010");
  EXPECT_EQ(payload[1], "012");
  TBitmap out;
  out.LoadFromFile(dir.File("out.bmp"));
  ASSERT_EQ(out.Width(), 12);
  ASSERT_EQ(out.Height(), 10);
  // The grey made above at x = 3, y = 2 is 3 × 20 + 2 = 62, and a grey has the same value in all
  // three channels.
  EXPECT_EQ(PixelAt(out, 3, 2), (Rgb{62, 62, 62}));
}

TEST(Cli, FailedRunWritesNoPictureButTheListsSoFar) {
  TempDir dir;
  // The same file is given as source and as marked picture, which decrypt accepts; only its single
  // pixel makes the run fail.
  RandomBitmap24(1, 1, 9).SaveToFile(dir.File("tiny.bmp"));
  MakeGrey8(2, 2, [](int, int) { return 1; }).SaveToFile(dir.File("mark.bmp"));
  std::filesystem::create_directory(dir.File("lists"));
  // A one-pixel picture holds no watermark header: the run stops at payload line 1.
  const CliRun r = Cli({"decrypt", dir.File("tiny.bmp"), dir.File("tiny.bmp"), "-o", dir.File("marked.bmp"), "--lists",
                        dir.File("lists")});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tessaly-cli: List index out of bounds (1)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.File("marked.bmp")));
  // One pixel gives one line. The lists are written although the run failed, while the picture is
  // not.
  EXPECT_EQ(FileLines(dir.File("lists/Sort.txt")).size(), 1u);
  EXPECT_EQ(FileLines(dir.File("lists/NewPicture.txt")).size(), 1u);
}

TEST(Cli, ErrorsAndUsage) {
  TempDir dir;
  WriteFile(dir.File("text.bmp"), {'h', 'i', '!'});
  // Wrong in two ways, so it serves two cases: 300 is over the 255 allowed for a watermark's side,
  // and its 600 pixels are two short of the 602 that a 30 × 20 watermark needs.
  RandomBitmap24(300, 2, 1).SaveToFile(dir.File("wide.bmp"));
  MakeGrey8(30, 20, [](int, int) { return 1; }).SaveToFile(dir.File("mark.bmp"));
  const struct {
    // The usage cases name files that do not exist. Their errors speak of the arguments all the
    // same, so the command line is checked before any file is opened.
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"convert", dir.File("text.bmp"), "-o", dir.File("o.bmp")}, 1, "tessaly-cli: Bitmap image is not valid.\n"},
      {{"convert", dir.File("none.bmp"), "-o", dir.File("o.bmp")},
       1,
       "tessaly-cli: Cannot open file " + dir.File("none.bmp") + ".\nNo such file or directory\n"},
      {{"convert", dir.File("wide.bmp"), "-o", dir.File("no/dir/o.bmp")},
       1,
       "tessaly-cli: Cannot create file " + dir.File("no/dir/o.bmp") + ".\nNo such file or directory\n"},
      {{"encrypt", dir.File("wide.bmp"), dir.File("wide.bmp"), "-o", dir.File("o.bmp")},
       1,
       "tessaly-cli: The watermarking image is 300 \u00d7 2 pixels; a watermark can be at most 255 \u00d7 255 "
       "pixels.\n"},
      {{"encrypt", dir.File("wide.bmp"), dir.File("mark.bmp"), "-o", dir.File("o.bmp")},
       1,
       "tessaly-cli: The source image has 600 pixels, too few for a watermark of 30 \u00d7 20 pixels: it needs 602 "
       "(2 + 30 \u00d7 20).\n"},
      {{}, 2, "tessaly-cli: no command given\nTry 'tessaly-cli --help'.\n"},
      {{"frobnicate"}, 2, "tessaly-cli: unknown command frobnicate\nTry 'tessaly-cli --help'.\n"},
      {{"convert", "a.bmp"}, 2, "tessaly-cli: convert needs -o OUTPUT\nTry 'tessaly-cli --help'.\n"},
      {{"encrypt", "a.bmp", "-o", "x"},
       2,
       "tessaly-cli: encrypt takes two pictures, got 1\nTry 'tessaly-cli --help'.\n"},
      {{"convert", "a", "-o"}, 2, "tessaly-cli: option -o needs a value\nTry 'tessaly-cli --help'.\n"},
      {{"convert", "a", "--bogus"}, 2, "tessaly-cli: unknown option --bogus\nTry 'tessaly-cli --help'.\n"},
  };
  for (const auto& c : cases) {
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(r.err, c.err);
  }
  // The cases with valid arguments and a writable folder all name this output, so one check shows
  // that none of them left a file.
  EXPECT_FALSE(std::filesystem::exists(dir.File("o.bmp")));
}

TEST(Cli, HelpExplainsEveryCommandWithAnExample) {
  const CliRun r = Cli({"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* word : {"convert IN -o OUT", "encrypt SOURCE WATERMARK", "decrypt SOURCE MARKED", "--lists DIR",
                           "--quiet", "Example: tessaly-cli encrypt"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
}

// The second argument of Cli tells the tool whether it writes to a terminal. The bar goes to
// stderr, so the three runs cover terminal, terminal with --quiet, and no terminal. They also
// write the same o.bmp again, which is allowed because it is not an input.
TEST(Cli, ProgressBarOnlyOnATerminalAndNotWhenQuiet) {
  TempDir dir;
  RandomBitmap24(8, 8, 1).SaveToFile(dir.File("s.bmp"));
  MakeGrey8(2, 2, [](int, int) { return 1; }).SaveToFile(dir.File("m.bmp"));
  const std::vector<std::string> args = {"encrypt", dir.File("s.bmp"), dir.File("m.bmp"), "-o", dir.File("o.bmp")};
  EXPECT_NE(Cli(args, true).err.find("Finished.."), std::string::npos);
  std::vector<std::string> quiet = args;
  quiet.push_back("--quiet");
  EXPECT_EQ(Cli(quiet, true).err, "");
  EXPECT_EQ(Cli(args, false).err, "");
}

TEST(Cli, ListsFolderIsCreatedWithItsParents) {
  TempDir dir;
  RandomBitmap24(8, 8, 1).SaveToFile(dir.File("s.bmp"));
  MakeGrey8(2, 2, [](int, int) { return 1; }).SaveToFile(dir.File("m.bmp"));
  const CliRun r =
      Cli({"encrypt", dir.File("s.bmp"), dir.File("m.bmp"), "-o", dir.File("o.bmp"), "--lists", dir.File("a/b/lists")});
  ASSERT_EQ(r.status, 0) << r.err;
  // 8 × 8 pixels, so 64 lines; none of the three folders existed before the run.
  EXPECT_EQ(FileLines(dir.File("a/b/lists/Sort.txt")).size(), 64u);
}

TEST(Cli, RefusesBeforeAnyWork) {
  TempDir dir;
  RandomBitmap24(8, 8, 1).SaveToFile(dir.File("s.bmp"));
  MakeGrey8(2, 2, [](int, int) { return 1; }).SaveToFile(dir.File("m.bmp"));
  // The link's target is relative and is resolved from the link's own folder, so it leads to the
  // watermark.
  std::filesystem::create_symlink("m.bmp", dir.File("link.bmp"));
  // A hard link has a path of its own and nothing to resolve, so comparing names could not show
  // that it is the source's file.
  std::filesystem::create_hard_link(dir.File("s.bmp"), dir.File("hard.bmp"));
  WriteFile(dir.File("file"), {'x'});
  std::filesystem::create_directory(dir.File("ro"));
  // Read and enter, but not write: files cannot be created inside, and neither can the lists
  // folder.
  std::filesystem::permissions(dir.File("ro"), std::filesystem::perms(0555));
  const std::string s = dir.File("s.bmp"), m = dir.File("m.bmp"), o = dir.File("o.bmp");
  const struct {
    std::vector<std::string> args;
    std::string err;
    bool asUser = false;  // permissions do not hold back root
  } cases[] = {
      {{"convert", s, "-o", s}, "the output " + s + " is the source " + s + "; saving would replace the source."},
      {{"encrypt", s, m, "-o", dir.File("link.bmp"), "--lists", dir.File("new")},
       "the output " + dir.File("link.bmp") + " is the watermark " + m + "; saving would replace the watermark."},
      {{"decrypt", m, s, "-o", dir.File("hard.bmp"), "--lists", dir.File("new")},
       "the output " + dir.File("hard.bmp") + " is the marked picture " + s +
           "; saving would replace the marked picture."},
      {{"encrypt", s, m, "-o", o, "--lists", dir.File("file")},
       "Cannot create file " + dir.File("file") + "/Unsort.txt.\nNot a directory"},
      {{"encrypt", s, m, "-o", o, "--lists", dir.File("ro/lists")},
       "Cannot create file " + dir.File("ro/lists") + "/Unsort.txt.\nPermission denied",
       true},
      {{"decrypt", s, m, "-o", o, "--lists", dir.File("ro")},
       "Cannot create file " + dir.File("ro") + "/Unsort.txt.\nPermission denied",
       true},
  };
  // The bytes are kept because several cases aim their output at this very file; equal bytes
  // afterwards prove that no refusal came too late.
  const auto before = ReadFile(s);
  for (const auto& c : cases) {
    if (c.asUser && ::geteuid() == 0) continue;
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "tessaly-cli: " + c.err + "\n");
  }
  EXPECT_EQ(ReadFile(s), before);
  // The folder new is named only in cases refused for their output. Its absence shows that this
  // check comes before the lists folder is created.
  for (const char* absent : {"o.bmp", "new", "ro/lists"}) EXPECT_FALSE(std::filesystem::exists(dir.File(absent)));
  // The loop uses EXPECT, not ASSERT, so this line is reached after a failed case too and the
  // folder gets its write permission back.
  std::filesystem::permissions(dir.File("ro"), std::filesystem::perms::owner_all);
}

TEST(Cli, DevicesAsOutput) {
  const std::string in = DataPath("bmpsuite/good/pal8.bmp");
  CliRun r = Cli({"convert", in, "-o", "/dev/null"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Saving by putting a new file in the output's place would turn the device into a plain file; it
  // must still be a device.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
  // This device can be opened, but every write to it fails for lack of space, so the error must be
  // noticed while writing, not when opening.
  r = Cli({"convert", in, "-o", "/dev/full"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tessaly-cli: Cannot create file /dev/full.\nNo space left on device\n");
}
