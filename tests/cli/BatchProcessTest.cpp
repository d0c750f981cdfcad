// tessaly-cli batch as a process: interrupted and resumed, and the README's
// GNU Parallel recipe run as written.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../TestSupport.h"
#include "BatchSupport.h"
#include "CliRun.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Runs a shell command line in dir, with the tool's folder first on PATH.
int Shell(const std::string& commandLine, const TempDir& dir) {
  // The in-process runs and the shell runs must use the same build: putting this folder first
  // keeps another installed tessaly-cli from being found.
  const std::string tools = std::filesystem::path(TESSALY_CLI_PATH).parent_path();
  // A folder that cannot be entered ends the line with 99, so the command never runs in the wrong
  // place. Everything after the cd may use names relative to dir.
  const std::string full = "cd '" + dir.File("") + "' || exit 99; PATH='" + tools + "':\"$PATH\"; " + commandLine;
  const int raw = std::system(full.c_str());
  // Death by a signal is folded into the shell's own convention, 128 plus the signal number, so
  // both ways of ending compare as one int.
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}

std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// The index is the random seed, so each picture differs from its neighbours but is the same on
// every run. The watermark lies beside photos, not in it, or the batch would take it as an input.
void MakePictures(const TempDir& dir, int count, int width, int height) {
  std::filesystem::create_directory(dir.File("photos"));
  for (int i = 0; i < count; ++i)
    RandomBitmap24(width, height, static_cast<unsigned>(i))
        .SaveToFile(dir.File("photos/p" + std::to_string(i) + ".bmp"));
  MakeGrey8(16, 16, [](int x, int y) { return x * 16 + y; }).SaveToFile(dir.File("mark.bmp"));
}

}  // namespace

// Ended by a signal while it works, a batch leaves whole pictures only; the
// same command with --skip-existing then finishes the rest.
TEST(BatchProcess, InterruptedThenResumed) {
  TempDir dir;
  MakePictures(dir, 16, 300, 200);
  // The uninterrupted run gives the reference bytes that both halves of the test are compared
  // with.
  ASSERT_EQ(Cli({"batch", "encrypt", dir.File("photos"), "--watermark", dir.File("mark.bmp"), "-o", dir.File("whole")})
                .status,
            0);
  const std::string batch = "tessaly-cli batch encrypt photos --watermark mark.bmp -o marked --jobs 2";
  // A shell starts a background job with SIGINT ignored: SIGTERM, as a scheduler sends it.
  const int status =
      Shell(batch +
                " >/dev/null 2>&1 & pid=$!; "
                "until ls marked 2>/dev/null | grep -q 'bmp$' || ! kill -0 $pid 2>/dev/null; do sleep 0.01; done; "
                "kill -TERM $pid; wait $pid",
            dir);
  const std::set<std::string> before = Names(dir.File("marked"));
  // On a fast machine all 16 pictures may be done before the signal arrives, and the batch may
  // then end by itself. Only a shorter list proves an interruption: 128 + 15 (SIGTERM) = 143.
  if (before.size() < 16) {
    EXPECT_EQ(status, 143) << "ended by the signal";
  }
  // Every entry found is compared, so a half-written picture or a stray file under another name
  // fails here.
  for (const std::string& name : before)
    EXPECT_EQ(ReadFile(dir.File("marked/" + name)), ReadFile(dir.File("whole/" + name))) << name << " is not whole";

  ASSERT_EQ(Shell(batch + " --skip-existing >resumed.jsonl 2>/dev/null", dir), 0);
  EXPECT_EQ(Names(dir.File("marked")), Names(dir.File("whole")));
  for (const std::string& name : Names(dir.File("whole")))
    EXPECT_EQ(ReadFile(dir.File("marked/" + name)), ReadFile(dir.File("whole/" + name))) << name;
  const std::vector<std::uint8_t> lines = ReadFile(dir.File("resumed.jsonl"));
  // Each comparison adds 0 or 1. The status is matched with its quotes because records keep values
  // as written.
  std::size_t skipped = 0;
  for (const auto& [input, record] : RecordsByInput(std::string(lines.begin(), lines.end())))
    skipped += record.at("status") == "\"skipped\"";
  EXPECT_EQ(skipped, before.size());
}

TEST(BatchProcess, ReadmeParallelRecipe) {
  if (std::system("command -v parallel >/dev/null 2>&1") != 0) GTEST_SKIP() << "GNU Parallel is not installed";
  std::ifstream readme(TESSALY_SOURCE_DIR "/README.md");
  std::string line, block;
  // The recipe is found by this test's name in the README; the line after it must open the sh
  // block, which is then read up to its closing fence.
  while (std::getline(readme, line) && line.find("BatchProcess.ReadmeParallelRecipe") == std::string::npos) {
  }
  std::getline(readme, line);
  ASSERT_EQ(line, "```sh");
  while (std::getline(readme, line) && line != "```") block += line + "\n";
  TempDir dir;
  MakePictures(dir, 5, 20, 20);
  // The braces make the block one command, so the redirection covers all its lines and the status
  // is that of its last one.
  ASSERT_EQ(Shell("{\n" + block + "} >/dev/null 2>&1", dir), 0) << block;
  ASSERT_EQ(
      Cli({"batch", "encrypt", dir.File("photos"), "--watermark", dir.File("mark.bmp"), "-o", dir.File("one")}).status,
      0);
  EXPECT_EQ(Names(dir.File("marked")), Names(dir.File("one")));
  for (const std::string& name : Names(dir.File("one")))
    EXPECT_EQ(ReadFile(dir.File("marked/" + name)), ReadFile(dir.File("one/" + name))) << name;
  const std::vector<std::uint8_t> all = ReadFile(dir.File("all.jsonl"));
  // Records are keyed by input, so 5 means five different pictures were reported.
  EXPECT_EQ(RecordsByInput(std::string(all.begin(), all.end())).size(), 5u);
}
