/*
 * Checks the conversions under the engine: numbers to binary digit strings and back, a pixel's
 * ranking value, and a colour number's split into channels. They are tested mostly at the ends of
 * their ranges, where results change form.
 */
#include <gtest/gtest.h>

#include "engine/PixelValues.h"
#include "platform/Error.h"

using namespace tessaly;

// Eight digits are a minimum, not a fixed width: 256 gives nine. From 1024 on, and below zero, the
// result is eight zeros.
TEST(IntToBinStr, GivesBinaryDigitsReadAsDecimal) {
  const struct {
    std::int64_t n;
    const char* text;
  } cases[] = {{0, "00000000"},    {1, "00000001"},      {5, "00000101"},    {255, "11111111"},   {256, "100000000"},
               {300, "100101100"}, {1023, "1111111111"}, {1024, "00000000"}, {65535, "00000000"}, {-3, "00000000"}};
  for (const auto& c : cases) EXPECT_EQ(IntToBinStr(c.n), c.text) << c.n;
}

// Only a 1 adds to the sum, but other characters keep their place: 1x1 reads as 101, which is 5.
// Thirty-one ones are the largest sum that fits, 2147483647.
TEST(BinStrToInt, ReadsBinaryDigits) {
  const struct {
    const char* text;
    std::int32_t n;
  } cases[] = {{"00000101", 5},
               {"11111111", 255},
               {"00000000", 0},
               {"100101100", 300},
               {"", 0},
               {"1x1", 5},
               {"1111111111111111111111111111111", 2147483647}};
  for (const auto& c : cases) EXPECT_EQ(BinStrToInt(c.text), c.n) << c.text;
}

// The message needs the exact sum even past 64 bits: seventy ones make 2^70 - 1.
TEST(BinStrToInt, SumPastTheIntegerRangeNamesTheSum) {
  const struct {
    std::string text, sum;
  } cases[] = {{"1" + std::string(31, '0'), "2147483648"},
               {"1" + std::string(32, '0'), "4294967296"},
               {"1" + std::string(64, '0'), "18446744073709551616"},
               {std::string(70, '1'), "1180591620717411303423"}};
  for (const auto& c : cases) {
    try {
      BinStrToInt(c.text);
      ADD_FAILURE() << c.text;
    } catch (const EPlatformError& e) {
      EXPECT_EQ(e.Message(), "'" + c.sum + "' is not a valid integer value");
    }
  }
}

TEST(BinStrToInt, UndoesIntToBinStrUpTo1023) {
  for (int n = 0; n < 1100; ++n) EXPECT_EQ(BinStrToInt(IntToBinStr(n)), n < 1024 ? n : 0) << n;
}

// The middle channel does not count: 10, 200, 30 gives (200 + 10) / 2 = 105.
TEST(GetPixelValue, IsTheMeanOfLargestAndSmallestRoundedDown) {
  const struct {
    std::uint8_t r, g, b;
    int value;
  } cases[] = {{10, 200, 30, 105}, {255, 0, 0, 127}, {1, 2, 2, 1}, {0, 0, 0, 0}, {255, 255, 255, 255}};
  for (const auto& c : cases) {
    // The triple lists blue first.
    EXPECT_EQ(GetPixelValue(TRGBTriple{c.b, c.g, c.r}), c.value);
    EXPECT_EQ(GetPixelValue(c.r, c.g, c.b), c.value);
  }
}

TEST(ColorToRGBTriple, TakesRedGreenBlueFromTheLowBytesAndIgnoresTheTop) {
  EXPECT_EQ(ColorToRGBTriple(0x00123456), (TRGBTriple{0x12, 0x34, 0x56}));
  EXPECT_EQ(ColorToRGBTriple(0xFF123456), (TRGBTriple{0x12, 0x34, 0x56}));
  // This is 0x123456 again, read by field name to pin red to the lowest byte.
  const TRGBTriple t = ColorToRGBTriple((18u << 16) | (52u << 8) | 86u);
  EXPECT_EQ(t.rgbtRed, 86);
  EXPECT_EQ(t.rgbtGreen, 52);
  EXPECT_EQ(t.rgbtBlue, 18);
}
