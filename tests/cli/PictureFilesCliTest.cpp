// tessaly-cli with PNG pictures: info, writing by the output's name, lossy
// names refused before any work.
#include <gtest/gtest.h>

#include <filesystem>

#include "../TestSupport.h"
#include "CliRun.h"
#include "pictures/PictureFile.h"

using namespace tessaly;
using namespace tessaly::test;

TEST(CliPictures, InfoDescribesTheFile) {
  // The wanted pieces are looked for one by one, so info may say more than this. For pal8.bmp, 127
  // x 64 = 8128 pixels leave 8126 for the watermark, and 90 x 90 = 8100 is the largest square
  // within that.
  const struct {
    std::string file;
    bool json;
    std::vector<std::string> wanted;
  } cases[] = {
      {DataPath("bmpsuite/good/pal8.bmp"),
       false,
       {"BMP, info header", "8 bits, compression none, 252 palette entries", "127 x 64, 8128 pixels",
        "8126 watermark pixels, largest square 90 x 90"}},
      {DataPath("bmpsuite/good/pal8topdown.bmp"),
       true,
       {"\"format\": \"BMP\"", "\"rowOrder\": \"top-down\"", "\"bitsPerPixel\": 8", "\"capacity\": 8126"}},
      {DataPath("png/c0_d1_i.png"), true, {"\"format\": \"PNG\"", "\"header\": \"grey\"", "\"interlaced\": true"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"info", c.file};
    if (c.json) args.push_back("--json");
    const CliRun r = Cli(args);
    ASSERT_EQ(r.status, 0) << c.file << r.err;
    for (const std::string& w : c.wanted)
      EXPECT_NE(r.out.find(w), std::string::npos) << c.file << ": " << w << "\n" << r.out;
  }
  EXPECT_EQ(Cli({"info", DataPath("png/no-such-file.png")}).status, 1);
}

// A PNG source and a grey PNG watermark give a PNG marked picture; Decrypt
// gives the watermark back as a grey PNG, pixel for pixel.
TEST(CliPictures, PngRoundTrip) {
  TempDir dir;
  RandomBitmap24(40, 30, 3).SaveToFile(dir.File("source.png"));
  // The 63 values all differ, as y * 3 stays at 18 or less and x steps by 25, and the largest is
  // 218. A pixel that is moved or swapped therefore shows.
  MakeGrey8(9, 7, [](int x, int y) { return x * 25 + y * 3; }).SaveToFile(dir.File("mark.png"));
  // The upper-case ending must select PNG just as the lower-case one does.
  ASSERT_EQ(Cli({"encrypt", dir.File("source.png"), dir.File("mark.png"), "-o", dir.File("marked.PNG")}).status, 0);
  ASSERT_EQ(Cli({"decrypt", dir.File("source.png"), dir.File("marked.PNG"), "-o", dir.File("out.png")}).status, 0);
  // The header kinds show that the marked picture stays in colour while the watermark comes back
  // as true grey, not as RGB with equal channels.
  EXPECT_EQ(DescribePictureFile(dir.File("marked.PNG")).headerKind, "RGB");
  EXPECT_EQ(DescribePictureFile(dir.File("out.png")).headerKind, "grey");
  TBitmap out;
  out.LoadFromFile(dir.File("out.png"));
  ASSERT_EQ(out.Width(), 9);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) {
      const auto v = static_cast<std::uint8_t>(x * 25 + y * 3);
      // Grey means the same value in all three colour bytes: at (2, 1) it is 2 * 25 + 3 = 53, so
      // the pixel must be 0x353535.
      ASSERT_EQ(out.Canvas().Pixels(x, y), TColor{v} | TColor{v} << 8 | TColor{v} << 16) << x << "," << y;
    }
}

TEST(CliPictures, LossyOutputIsRefusedBeforeAnyWork) {
  TempDir dir;
  // One watermark pixel fits easily into 4 x 4, so the output's name is the only thing left to
  // refuse.
  RandomBitmap24(4, 4, 1).SaveToFile(dir.File("s.bmp"));
  MakeGrey8(1, 1, [](int, int) { return 9; }).SaveToFile(dir.File("m.bmp"));
  for (const char* name : {"out.jpg", "out.JPEG", "out.heic", "out.gif"}) {
    const CliRun r =
        Cli({"encrypt", dir.File("s.bmp"), dir.File("m.bmp"), "-o", dir.File(name), "--lists", dir.File("lists")});
    EXPECT_EQ(r.status, 1) << name;
    // The reason is taken from WhyNotWritable, so this line checks the words around it; the check
    // after the loop pins the reason itself for JPEG.
    EXPECT_EQ(r.err, "tessaly-cli: cannot write " + dir.File(name) + ": " + *WhyNotWritable(name) + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.File(name)));
    // --lists asks for a second output, which must not appear either.
    EXPECT_FALSE(std::filesystem::exists(dir.File("lists"))) << "no work done";
  }
  EXPECT_NE(
      WhyNotWritable("x.jpg")->find("JPEG is lossy and would destroy the hidden bits; use .bmp, .png, .tif or .webp"),
      std::string::npos);
}

// An empty input is refused by its name, whichever command reads it and
// wherever it stands among the pictures; nothing is written.
TEST(CliPictures, EmptyInputsAreRefusedByName) {
  TempDir dir;
  const std::string empty = dir.File("empty.png"), good = dir.File("good.bmp"), mark = dir.File("mark.bmp"),
                    out = dir.File("out.png");
  WriteFile(empty, {});
  RandomBitmap24(8, 8, 1).SaveToFile(good);
  MakeGrey8(2, 2, [](int, int) { return 7; }).SaveToFile(mark);
  // The empty file stands first in some cases and second in others, with sound pictures beside it,
  // so the message has to pick out the right one.
  const std::vector<std::string> cases[] = {
      {"convert", empty, "-o", out},
      {"encrypt", empty, mark, "-o", out},
      {"encrypt", good, empty, "-o", out},
      {"decrypt", good, empty, "-o", out},
      {"info", empty},
      {"info", empty, "--json"},
      {"compare", good, empty},
      {"verify", empty, good},
      {"analyze", empty},
      {"bitplane", empty, "--channel", "r", "--bit", "0", "-o", out},
  };
  for (const auto& args : cases) {
    const CliRun r = Cli(args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.err, "tessaly-cli: " + empty + " is empty.\n") << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    // All cases share this output path, so a file written by one would fail the later ones as
    // well.
    EXPECT_FALSE(std::filesystem::exists(out)) << args[0];
  }
}

// When the input is at fault, convert says so and never blames the output:
// a file that does not decode, or a picture the output's format has no room
// for.
TEST(CliPictures, ConvertBlamesTheInputNotTheOutput) {
  TempDir dir;
  const std::string bad = dir.File("bad.jpg"), zero = dir.File("zero.bmp");
  WriteFile(bad, {0xFF, 0xD8, 0xFF, 0x1F, 0x00, 0x03, 0x00, 0xFF, 0xD9});  // no such marker
  TBitmap none;
  // A picture of no width still saves as a BMP with its headers, so the file is not empty and
  // loads; it is the other formats that cannot hold it.
  none.Allocate(0, 3, TPixelFormat::pf24bit);
  none.SaveToFile(zero);
  const struct {
    std::string input, output;
    std::string err;  // how it begins; "" when it converts
  } cases[] = {
      {bad, "out.png", "tessaly-cli: JPEG image is not valid.\n"},
      {zero, "out.png",
       "tessaly-cli: " + zero + " (0 x 3 pixels) cannot be saved as PNG.\nPNG has no picture of 0 pixels\n"},
      {zero, "out.tif",
       "tessaly-cli: " + zero + " (0 x 3 pixels) cannot be saved as TIFF.\nTIFF has no picture of 0 pixels\n"},
      {zero, "out.webp",
       "tessaly-cli: " + zero + " (0 x 3 pixels) cannot be saved as WebP.\nWebP has no picture of 0 pixels\n"},
      {zero, "out.bmp", ""},
  };
  // An empty err marks the one case that converts. Its comparison of the first zero characters
  // then always holds, and the status and the output file carry the check.
  for (const auto& c : cases) {
    const CliRun r = Cli({"convert", c.input, "-o", dir.File(c.output)});
    EXPECT_EQ(r.status, c.err.empty() ? 0 : 1) << c.output << r.err;
    EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.output;
    // This wording would put the fault on the output.
    EXPECT_EQ(r.err.find("Cannot create file"), std::string::npos) << r.err;
    // The output exists exactly when the conversion worked; a refused one leaves no file behind.
    EXPECT_EQ(std::filesystem::exists(dir.File(c.output)), c.err.empty()) << c.output;
  }
}
