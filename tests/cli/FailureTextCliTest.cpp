// How the command line says a failure: a single command gives what failed
// and, on a line of its own, the system's reason; a batch line gives both as
// one sentence.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../TestSupport.h"
#include "CliRun.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// The paths in a case hold the placeholder because this table is built before the test has made
// its folder.
struct FailureCase {
  // Becomes part of the gtest name, so it takes letters, digits and underscores only and must be
  // unique in the table.
  const char* name;
  std::vector<std::string> args;  // "DIR" stands for the test's folder
  int status;
  std::string err;  // "DIR" as in args
};

// gtest finds this through the type's namespace and prints the name in its messages in place of
// the struct's raw bytes.
void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

std::string WithDir(std::string text, const std::string& dir) {
  // The search goes on behind the inserted path, so a folder whose own path holds "DIR" is not
  // replaced again and the loop ends.
  for (std::size_t at = text.find("DIR"); at != std::string::npos; at = text.find("DIR", at + dir.size()))
    text.replace(at, 3, dir);
  return text;
}

class CliFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(CliFailure, IsSaidOnce) {
  TempDir dir;
  // p.bmp is over 256 pixels both ways and s.bmp is under, so only the MarkTooSmall case meets the
  // size limit.
  RandomBitmap24(300, 260, 2).SaveToFile(dir.File("p.bmp"));
  RandomBitmap24(64, 48, 2).SaveToFile(dir.File("s.bmp"));
  std::vector<std::string> args;
  for (const std::string& a : GetParam().args) args.push_back(WithDir(a, dir.Path().string()));
  const CliRun r = Cli(args);
  EXPECT_EQ(r.status, GetParam().status);
  // The whole text is compared, so a reason said twice or a line too many fails.
  EXPECT_EQ(r.err, WithDir(GetParam().err, dir.Path().string()));
}

INSTANTIATE_TEST_SUITE_P(
    FailureText, CliFailure,
    ::testing::Values(
        FailureCase{"KeyFileIsAFolder",
                    {"robust-read", "DIR/p.bmp", "--key-file", "DIR"},
                    1,
                    "tessaly-cli: Cannot open file DIR.\nIs a directory\n"},
        FailureCase{"KeyFileMissing",
                    {"robust-read", "DIR/p.bmp", "--key-file", "DIR/none"},
                    1,
                    "tessaly-cli: Cannot open file DIR/none.\nNo such file or directory\n"},
        FailureCase{"PictureMissing",
                    {"compare", "DIR/none.bmp", "DIR/p.bmp"},
                    1,
                    "tessaly-cli: Cannot open file DIR/none.bmp.\nNo such file or directory\n"},
        FailureCase{"RefusedWrite",
                    {"convert", "DIR/p.bmp", "-o", "DIR/p.bmp"},
                    1,
                    "tessaly-cli: the output DIR/p.bmp is the source DIR/p.bmp; saving would replace the source.\n"},
        FailureCase{"MarkTooSmall",
                    {"robust-mark", "DIR/s.bmp", "--text", "a", "-o", "DIR/o.png"},
                    1,
                    "tessaly-cli: cannot mark DIR/s.bmp: the picture is 64 x 48 pixels: the robust mark needs at "
                    "least 256 x 256\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CliFailure, ABatchLineSaysItInOneSentence) {
  TempDir dir;
  WriteFile(dir.File("in/damaged.bmp"), {'B', 'M', 1});
  const CliRun r = Cli({"batch", "info", dir.File("in/damaged.bmp"), dir.File("in/none.bmp")});
  EXPECT_EQ(r.status, 1);
  // Batch gives a file's failure as a JSON entry in its output, hence out and not err.
  EXPECT_NE(r.out.find("\"error\": \"Cannot open file " + dir.File("in/none.bmp") + ": No such file or directory.\""),
            std::string::npos)
      << r.out;
  // Joining the two lines of a single command as they stand would give "none.bmp.: No such file or
  // directory", with a period in mid-sentence; this catches it.
  EXPECT_EQ(r.out.find(".: "), std::string::npos) << r.out;
}

}  // namespace
