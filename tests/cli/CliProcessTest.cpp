// tessaly-cli as a process: what only the whole program shows (its exit
// status when output cannot be written, memory running out).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "../TestSupport.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

struct ProcessRun {
  int status;
  std::string err;
};

// Runs a shell command line with $CLI standing for the tool; stderr is kept.
ProcessRun Shell(const std::string& commandLine, const TempDir& dir) {
  const std::string errFile = dir.File("stderr.txt");
  const std::string full = "CLI='" TESSALY_CLI_PATH "'; " + commandLine + " 2>'" + errFile + "'";
  const int raw = std::system(full.c_str());
  const std::vector<std::uint8_t> err = ReadFile(errFile);
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw), std::string(err.begin(), err.end())};
}

// The address space the tool takes before any work (its libraries, mapped at
// start), to the megabyte: the limits below are this plus what the work needs.
int StartupKb(const TempDir& dir) {
  int low = 0, high = 512;  // MB: fails at low, runs at high
  while (high - low > 1) {
    const int mid = (low + high) / 2;
    const bool runs =
        Shell("ulimit -v " + std::to_string(mid * 1024) + "; exec \"$CLI\" --version >/dev/null", dir).status == 0;
    (runs ? high : low) = mid;
  }
  return high * 1024;
}

}  // namespace

TEST(CliProcess, OutputThatCannotBeWrittenIsAFailure) {
  TempDir dir;
  const struct {
    const char* commandLine;
    int status;
  } cases[] = {
      {"\"$CLI\" --help >/dev/null", 0},
      {"\"$CLI\" --help >/dev/full", 1},
      {"\"$CLI\" frobnicate 2>/dev/full", 2},  // the usage error is still the status
  };
  for (const auto& c : cases) EXPECT_EQ(Shell(c.commandLine, dir).status, c.status) << c.commandLine;
}

// A FIFO named as a picture is refused at once: opened for reading, it would
// wait for a writer that never comes (timeout ends the run if it does).
TEST(CliProcess, AFifoAsInputIsRefusedAtOnce) {
  TempDir dir;
  const std::string fifo = dir.File("f");
  ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
  for (const std::string& command : {"info '" + fifo + "'", "convert '" + fifo + "' -o '" + dir.File("o.bmp") + "'"}) {
    const ProcessRun r = Shell("timeout 60 \"$CLI\" " + command, dir);
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "tessaly-cli: Cannot open file " + fifo + ".\n") << command;
  }
}

#ifndef TESSALY_SANITIZED  // a sanitizer reserves more address space than any limit here
// Memory running out anywhere is an error and status 1, never an abort: "Out
// of memory" where a picture cannot be held or converted, "Unable to insert a
// line" where a record list cannot grow. A failed decrypt leaves no watermark
// written; the check after it only warns when it cannot run.
TEST(CliProcess, MemoryRunningOutIsAnError) {
  TempDir dir;
  RandomBitmap24(3000, 2000, 5).SaveToFile(dir.File("source.bmp"));
  TBitmap marked = RandomBitmap24(3000, 2000, 6);
  marked.SetPixelFormat(TPixelFormat::pf32bit);
  marked.SaveToFile(dir.File("marked.bmp"));
  const int startKb = StartupKb(dir);
  for (int workKb = 20000; workKb <= 100000; workKb += 10000) {
    std::filesystem::remove(dir.File("out.bmp"));
    const std::string limitKb = std::to_string(startKb + workKb);
    const ProcessRun r = Shell("ulimit -v " + limitKb + "; exec \"$CLI\" decrypt '" + dir.File("source.bmp") + "' '" +
                                   dir.File("marked.bmp") + "' -o '" + dir.File("out.bmp") + "'",
                               dir);
    if (workKb <= 35000) EXPECT_EQ(r.status, 1) << limitKb << ": " << r.err;
    if (r.status == 1) {
      EXPECT_TRUE(r.err == "tessaly-cli: Out of memory.\n" || r.err == "tessaly-cli: Unable to insert a line.\n")
          << limitKb << ": " << r.err;
      EXPECT_FALSE(std::filesystem::exists(dir.File("out.bmp"))) << limitKb;
    } else {
      EXPECT_EQ(r.status, 0) << limitKb << ": " << r.err;
      EXPECT_TRUE(std::filesystem::exists(dir.File("out.bmp"))) << limitKb;
    }
  }
}

// The list writer formats lines on a thread of its own: memory running out
// there (or no memory for the thread to start) is "Out of memory" too, never
// std::terminate, and no temporary file stays behind. The limits step
// through the few megabytes where the lists are written, for a source of
// this size; a thread's stack alone takes 8 of them.
TEST(CliProcess, MemoryRunningOutWhileListsAreWrittenIsAnError) {
  TempDir dir;
  RandomBitmap24(1200, 1000, 7).SaveToFile(dir.File("source.bmp"));
  RandomBitmap24(1200, 1000, 8).SaveToFile(dir.File("marked.bmp"));
  const int startKb = StartupKb(dir);
  for (int limitKb = startKb + 8000; limitKb <= startKb + 24000; limitKb += 2000) {
    std::filesystem::remove_all(dir.File("lists"));
    const ProcessRun r =
        Shell("ulimit -v " + std::to_string(limitKb) + "; exec \"$CLI\" decrypt '" + dir.File("source.bmp") + "' '" +
                  dir.File("marked.bmp") + "' -o '" + dir.File("out.bmp") + "' --lists '" + dir.File("lists") + "' -q",
              dir);
    EXPECT_TRUE(r.status == 0 || r.status == 1) << limitKb << ": " << r.status << " " << r.err;
    if (r.status == 1) {
      EXPECT_TRUE(r.err == "tessaly-cli: Out of memory.\n" || r.err == "tessaly-cli: Unable to insert a line.\n")
          << limitKb << ": " << r.err;
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.Path()))
      EXPECT_NE(e.path().filename().string()[0], '.') << limitKb << ": left behind: " << e.path();
  }
}
#endif
