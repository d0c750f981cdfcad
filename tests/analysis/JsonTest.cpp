/*
 * Pins the exact text of the JSON helpers: numbers, strings, and objects whose members are added
 * one at a time.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "analysis/Json.h"

namespace tessaly {
namespace {

TEST(Json, NumbersReadBackAndNeverBreakTheText) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1e300, "1e+300"},
      {8.094263e-05, "8.094263e-05"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonNumber(c.value), c.text) << c.value;
  // Shortest text that reads back to the same double.
  for (const double v : {0.1, -0.0123456789012345678, 1.0 / 3, 1e-300, 12345678.5})
    EXPECT_EQ(std::strtod(JsonNumber(v).c_str(), nullptr), v) << JsonNumber(v);
  // An empty optional and a non-finite double both become null, and a negative zero inside an
  // optional loses its sign too.
  EXPECT_EQ(JsonNumber(std::optional<double>()), "null");
  EXPECT_EQ(JsonNumber(std::optional<double>(-0.0)), "0");
  // The largest 64-bit value; going through a double would round it up to 18446744073709551616.
  EXPECT_EQ(JsonNumber(std::uint64_t{18446744073709551615u}), "18446744073709551615");
}

TEST(Json, StringsEscapeQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(JsonString("a\"b\\c\n\x01\xc3\xa9"), "\"a\\\"b\\\\c\\u000a\\u0001\xc3\xa9\"");
}

TEST(Json, MembersJoinInOrder) {
  TJsonMembers inner;
  inner.Add("x", JsonNumber(1));
  TJsonMembers m;
  // Adding another set of members merges them into this object rather than nesting them, and an
  // empty set must leave no stray comma.
  m.Add("a", JsonBool(true)).Add("b\"", inner.Object()).Add(TJsonMembers()).Add(TJsonMembers().Add("c", "null"));
  EXPECT_EQ(m.Object(), "{\"a\": true, \"b\\\"\": {\"x\": 1}, \"c\": null}");
  EXPECT_EQ(TJsonMembers().Object(), "{}");
}

}  // namespace
}  // namespace tessaly
