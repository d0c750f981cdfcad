// tessaly-cli batch: each picture's result is the single command's, whatever
// the threads; shards share a list out; a failed picture never stops the
// others; the JSON lines parse.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "../TestSupport.h"
#include "BatchSupport.h"
#include "CliRun.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// A folder of inputs: two good pictures, a damaged one, one too small for the
// watermark, and a file that is no picture by its name (passed over).
class Batch : public ::testing::Test {
 protected:
  // The watermark has 4 × 3 = 12 pixels and needs 14 in the source (2 + 4 × 3). a.bmp has 600 and
  // b.PNG 400, while small.bmp has only 6. The damaged file starts with the BM letters but ends
  // after five bytes, so it fails on reading, not by its name.
  void SetUp() override {
    std::filesystem::create_directory(File("in"));
    RandomBitmap24(30, 20, 1).SaveToFile(File("in/a.bmp"));
    RandomBitmap24(25, 16, 2).SaveToFile(File("in/b.PNG"));
    WriteFile(File("in/damaged.bmp"), {'B', 'M', 1, 2, 3});
    RandomBitmap24(3, 2, 3).SaveToFile(File("in/small.bmp"));
    WriteFile(File("in/notes.txt"), {'x'});
    MakeGrey8(4, 3, [](int x, int y) { return x * 40 + y; }).SaveToFile(File("mark.bmp"));
  }
  std::string File(const std::string& name) const { return dir_.File(name); }

  TempDir dir_;
};

// Pairs an input with the file name expected in the output folder. The stem stays and the
// extension comes out in lower case, as b.PNG to b.png shows; failed pictures have an output name
// in their record too.
struct SingleRun {
  const char* input;
  const char* output;  // the name the batch gives it
};
const SingleRun kRuns[] = {
    {"a.bmp", "a.bmp"}, {"b.PNG", "b.png"}, {"damaged.bmp", "damaged.bmp"}, {"small.bmp", "small.bmp"}};

}  // namespace

// The single encrypt command serves as the oracle: its status decides whether the batch record
// must say ok or failed, and its file or its message must then match the batch's.
TEST_F(Batch, EachResultIsTheSingleCommandsWhateverTheThreads) {
  for (const char* jobs : {"1", "3"}) {
    // Each thread count gets its own folder, so the second round cannot pass on files left by the
    // first.
    const std::string out = File(std::string("out") + jobs);
    const CliRun r = Cli({"batch", "encrypt", File("in"), "--watermark", File("mark.bmp"), "-o", out, "--jobs", jobs});
    // Two of the four pictures fail, which makes the whole status 1 although the other two are
    // written.
    EXPECT_EQ(r.status, 1) << r.err;
    const std::map<std::string, JsonRecord> records = RecordsByInput(r.out);
    // Four, not five: notes.txt is passed over when the folder is listed and gets no record at
    // all.
    ASSERT_EQ(records.size(), 4u) << r.out;
    for (const SingleRun& run : kRuns) {
      const std::string single = File(std::string("single-") + run.output);
      const CliRun s = Cli({"encrypt", File(std::string("in/") + run.input), File("mark.bmp"), "-o", single});
      const JsonRecord& record = records.at(File(std::string("in/") + run.input));
      EXPECT_EQ(record.at("output"), "\"" + out + "/" + run.output + "\"");
      if (s.status == 0) {
        EXPECT_EQ(record.at("status"), "\"ok\"");
        EXPECT_EQ(ReadFile(out + "/" + run.output), ReadFile(single)) << run.input;
        continue;
      }
      EXPECT_EQ(record.at("status"), "\"failed\"");
      // The record's error is the bare message. Adding the program name and the newline must give
      // exactly what the single command wrote to stderr, which also tests the unescaping.
      EXPECT_EQ("tessaly-cli: " + Unquoted(record.at("error")) + "\n", s.err) << run.input;
      EXPECT_FALSE(std::filesystem::exists(out + "/" + run.output));
    }
    EXPECT_NE(r.err.find("2 done, 2 failed, 0 skipped"), std::string::npos) << r.err;
  }
}

// The marked picture is b.png while its source is b.PNG, so pairing by full name would find
// nothing.
TEST_F(Batch, DecryptPairsBySourceStemAndCompareByName) {
  ASSERT_EQ(Cli({"batch", "encrypt", File("in/a.bmp"), File("in/b.PNG"), "--watermark", File("mark.bmp"), "-o",
                 File("marked")})
                .status,
            0);
  // The sources folder also holds the damaged and the small picture, which have no marked partner.
  // Status 0 shows that spare sources are no failure here, unlike in the compare below.
  const CliRun r = Cli({"batch", "decrypt", "--sources", File("in"), "-o", File("back"), File("marked")});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"a.bmp", "b.png"}) {
    const std::string single = File(std::string("single-") + name);
    ASSERT_EQ(Cli({"decrypt", File(std::string("in/") + (name[0] == 'a' ? "a.bmp" : "b.PNG")),
                   File(std::string("marked/") + name), "-o", single})
                  .status,
              0);
    EXPECT_EQ(ReadFile(File(std::string("back/") + name)), ReadFile(single)) << name;
  }
  const CliRun c = Cli({"batch", "compare", File("in"), File("marked")});
  EXPECT_EQ(c.status, 1) << "the damaged and the small picture have no partner";
  const auto records = RecordsByInput(c.out);
  // 14 is 2 + 4 × 3, the number of pixels this watermark needs: the rest of a.bmp's 600 pixels are
  // unchanged.
  EXPECT_EQ(records.at(File("in/a.bmp")).at("pixelsDiffering"), "14");
  EXPECT_EQ(records.at(File("in/small.bmp")).at("error"), "\"no picture named small in " + File("marked") + "\"");
}

// The folder gives four pictures, and the mark and notes.txt are named on their own: six inputs
// over three shards. Exit statuses are left unchecked, since some of the inputs cannot be read as
// pictures.
TEST_F(Batch, ShardsShareTheListOut) {
  std::set<std::string> seen;
  std::size_t lines = 0;
  for (const char* shard : {"0/3", "1/3", "2/3"}) {
    const CliRun r = Cli({"batch", "info", File("in"), File("mark.bmp"), File("in/notes.txt"), "--shard", shard});
    for (const auto& [input, record] : RecordsByInput(r.out)) {
      seen.insert(input);
      ++lines;
    }
  }
  // Both counts are needed. An input given to two shards would raise the lines but not the set,
  // and one given to none would lower both.
  EXPECT_EQ(lines, 6u);
  EXPECT_EQ(seen.size(), 6u) << "every input once, in exactly one shard";
  EXPECT_TRUE(seen.count(File("in/notes.txt"))) << "a file named on its own is always tried";
}

TEST_F(Batch, RefusalsAndExitStatuses) {
  // This a.png has the same stem as in/a.bmp, which makes the two collide when both folders are
  // encrypted into one.
  std::filesystem::create_directory(File("dup"));
  RandomBitmap24(4, 4, 1).SaveToFile(File("dup/a.png"));
  const std::string m = File("mark.bmp"), in = File("in"), o = File("o");
  const struct {
    std::vector<std::string> args;
    int status;
    // The message without the program name and the help hint. It is compared only for status 2, so
    // the empty text in the last two cases claims nothing about stderr.
    std::string err;
  } cases[] = {
      {{"batch", "encrypt", in, File("dup"), "--watermark", m, "-o", o},
       2,
       "two inputs have one name stem, and so one output: " + in + "/a.bmp and " + File("dup/a.png")},
      {{"batch", "encrypt", in, "--watermark", m, "-o", in},
       2,
       "the output " + in + "/a.bmp is a file the batch reads; a batch never replaces what it reads"},
      {{"batch", "encrypt", File("dup"), "--watermark", File("dup/a.png"), "-o", File("dup"), "--format", "png"},
       2,
       "the output " + File("dup") + "/a.png is a file the batch reads; a batch never replaces what it reads"},
      {{"batch", "frobnicate"}, 2, "unknown batch action frobnicate"},
      {{"batch", "encrypt", in, "-o", o}, 2, "batch encrypt needs --watermark FILE"},
      {{"batch", "decrypt", in, "--sources", in}, 2, "batch decrypt needs -o DIR"},
      {{"batch", "info", in, "--report"}, 2, "batch info takes no --report"},
      {{"batch", "compare", in}, 2, "batch compare takes two folders, A_DIR B_DIR"},
      {{"batch", "info", in, "--shard", "3/3"}, 2, "--shard takes I/N with 0 <= I < N, not 3/3"},
      {{"batch", "info", in, "--jobs", "0"}, 2, "--jobs takes a number from 1 to 4096, not 0"},
      {{"batch", "encrypt", in, "--watermark", m, "-o", o, "--format", "jpg"},
       2,
       "--format jpg is not a format written here"},
      {{"batch", "info", File("in/a.bmp"), File("in/b.PNG")}, 0, ""},
      {{"batch", "info", File("none")}, 1, ""},
  };
  for (const auto& c : cases) {
    const CliRun r = Cli(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 2) {
      EXPECT_EQ(r.err, "tessaly-cli: " + c.err + "\nTry 'tessaly-cli --help'.\n");
    }
  }
  // Several cases name this folder as output, so its absence shows that arguments are checked
  // before the folder is made.
  EXPECT_FALSE(std::filesystem::exists(o)) << "nothing written before the refusals";
}

TEST_F(Batch, TheLinesParseWhateverTheNames) {
  // The name holds a quote, a backslash, a newline and the byte 1, each of which JSON must escape.
  // A raw newline would cut the record in two, and neither half would parse.
  RandomBitmap24(4, 4, 1).SaveToFile(File("in/qu\"o\\te\n\x01.bmp"));
  // An empty list is accepted and adds no input.
  WriteFile(File("list.txt"), {});
  const CliRun r = Cli({"batch", "info", File("in"), "--files-from", File("list.txt"), "--log", File("log.jsonl")});
  // With --log the records go to the file, and nothing is left on standard output.
  EXPECT_EQ(r.out, "");
  const std::vector<std::uint8_t> log = ReadFile(File("log.jsonl"));
  const std::string text(log.begin(), log.end());
  std::size_t lines = 0;
  for (std::size_t from = 0; from < text.size(); ++lines) {
    const std::size_t end = text.find('\n', from);
    JsonRecord record;
    EXPECT_TRUE(ParseJsonObject(text.substr(from, end - from), record)) << text.substr(from, end - from);
    from = end + 1;
  }
  // The four pictures of the fixture and the oddly named one; notes.txt is again passed over.
  EXPECT_EQ(lines, 5u);
}
