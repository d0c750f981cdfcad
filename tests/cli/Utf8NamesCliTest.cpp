// A file name that is not UTF-8 (byte 0xFF): the JSON outputs carry U+FFFD in
// its place and stay valid UTF-8; the text outputs keep the name's bytes.
#include <gtest/gtest.h>

#include <string>

#include "../TestSupport.h"
#include "CliRun.h"
#include "analysis/Json.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// U+FFFD written out as its three UTF-8 bytes.
const std::string kReplacement = "\xEF\xBF\xBD";

// Well-formed UTF-8 throughout, as a JSON parser demands.
bool IsUtf8(const std::string& text) {
  // The loop header has no step, as i moves on by the length of the sequence just checked.
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the length. Bytes 80 to BF can only continue a sequence, C0 and C1 could
    // only begin an overlong one, and F5 and above lie past U+10FFFF, so these get 0.
    const std::size_t n = c < 0x80                 ? 1
                          : c >= 0xC2 && c <= 0xDF ? 2
                          : c >= 0xE0 && c <= 0xEF ? 3
                          : c >= 0xF0 && c <= 0xF4 ? 4
                                                   : 0;
    // Stops before the inner loop could read past the end: E2 82 announces three bytes but has two
    // left.
    if (n == 0 || i + n > text.size()) return false;
    for (std::size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    i += n;
  }
  return true;
}

// The order of the members matters, as each initialiser reads those above it: dir_ first, then
// stem_, then picture_. shown_ is the path as the JSON must spell it, with three bytes in place of
// the one byte FF. It is compared without JSON escaping, so the folder's path must hold nothing
// that would need it.
class Utf8Names : public ::testing::Test {
 protected:
  void SetUp() override { RandomBitmap24(300, 260, 4).SaveToFile(picture_); }
  TempDir dir_;
  const std::string stem_ = dir_.File("a\xFF");
  const std::string picture_ = stem_ + ".bmp";
  const std::string shown_ = dir_.File("a") + kReplacement + ".bmp";
};

TEST_F(Utf8Names, InfoJsonIsUtf8) {
  const CliRun json = Cli({"info", "--json", picture_});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_TRUE(IsUtf8(json.out)) << json.out;
}

TEST_F(Utf8Names, BatchLinesNameTheInputWithTheReplacement) {
  const CliRun r = Cli({"batch", "info", picture_});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(IsUtf8(r.out)) << r.out;
  EXPECT_NE(r.out.find("\"input\": \"" + shown_ + "\""), std::string::npos) << r.out;
}

TEST_F(Utf8Names, RobustMarkJsonNamesBothFilesWithTheReplacement) {
  // The output name carries the bad byte as well, so both paths in the JSON need the replacement.
  const std::string output = stem_ + "-marked.png";
  const CliRun r = Cli({"robust-mark", picture_, "--text", "hi", "-o", output, "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(IsUtf8(r.out)) << r.out;
  EXPECT_NE(r.out.find("\"source\": \"" + shown_ + "\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"output\": \"" + dir_.File("a") + kReplacement + "-marked.png\""), std::string::npos) << r.out;
  // The text output names the file as given.
  const CliRun text = Cli({"robust-mark", picture_, "--text", "hi", "-o", output});
  ASSERT_EQ(text.status, 0) << text.err;
  // Looks for the raw byte FF, so a replacement in the text output would fail here.
  EXPECT_NE(text.out.find(output), std::string::npos) << text.out;
}

struct Utf8Case {
  const char* name;
  std::string in, json;  // json: between the quotes
};

// GoogleTest calls this to print a parameter; the short name keeps the raw bytes out of the test
// listing.
void PrintTo(const Utf8Case& c, std::ostream* os) { *os << c.name; }

class JsonStringOf : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(JsonStringOf, IsValidUtf8) {
  const std::string out = JsonString(GetParam().in);
  // The comparison covers the whole result with its quotes, so the number of replacements counts
  // too.
  EXPECT_EQ(out, "\"" + GetParam().json + "\"");
  EXPECT_TRUE(IsUtf8(out));
}

// One U+FFFD stands for the longest beginning of a valid sequence, or else for a single byte. E2
// 82 could still have become a character and gives one; in ED A0 80 no A0 may follow ED, so each
// byte gives its own, three in all. A quote after a cut sequence is kept and escaped. The literal
// of LoneFF is split because the b would otherwise be read as a further hex digit.
INSTANTIATE_TEST_SUITE_P(
    Json, JsonStringOf,
    ::testing::Values(Utf8Case{"Ascii", "a.bmp", "a.bmp"}, Utf8Case{"TwoBytes", "\xC3\xA9", "\xC3\xA9"},
                      Utf8Case{"FourBytes", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                      Utf8Case{"LoneFF",
                               "a\xFF"
                               "b",
                               "a" + kReplacement + "b"},
                      Utf8Case{"Overlong", "\xC0\xAF", kReplacement + kReplacement},
                      Utf8Case{"Surrogate", "\xED\xA0\x80", kReplacement + kReplacement + kReplacement},
                      Utf8Case{"PastU10FFFF", "\xF4\x90\x80\x80",
                               kReplacement + kReplacement + kReplacement + kReplacement},
                      Utf8Case{"CutShort", "\xE2\x82", kReplacement},
                      Utf8Case{"CutBeforeQuote", "\xE2\"", kReplacement + "\\\""},
                      Utf8Case{"Latin1Name", "caf\xE9.png", "caf" + kReplacement + ".png"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
