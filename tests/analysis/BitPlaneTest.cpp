/*
 * Checks that BitPlane turns one bit of one channel into a black and white picture of the same
 * size, and that channel names parse. The expected planes are worked out by hand from three known
 * pixels, and each of these cases runs for 24 and 32 bit input.
 */
#include <gtest/gtest.h>

#include <string>

#include "StegoTestPictures.h"
#include "analysis/BitPlane.h"
#include "platform/Error.h"

namespace tessaly {
namespace {

// Three pixels: R, G, B = (5, 200, 0), (2, 1, 255), (255, 128, 64), grey
// levels 119, 30 and 159 (0b01110111, 0b00011110, 0b10011111).
TBitmap ThreePixels() {
  static const int kValues[3][3] = {{5, 200, 0}, {2, 1, 255}, {255, 128, 64}};
  return PictureOf(3, 1, [](int x, int, int c) { return kValues[x][c]; });
}

// The string in whites runs left to right, one character per pixel: the red values 5, 2 and 255
// have bit 1 clear, set and set, so Red 1 gives "011".
struct PlaneCase {
  TPlaneChannel channel;
  int bit;
  const char* whites;  // per pixel, '1' white
};

class BitPlanes : public testing::TestWithParam<PlaneCase> {};

TEST_P(BitPlanes, ShowTheBitAsWhite) {
  const PlaneCase& p = GetParam();
  for (const TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    TBitmap picture = ThreePixels();
    picture.SetPixelFormat(format);
    const TBitmap plane = BitPlane(picture, p.channel, p.bit);
    ASSERT_EQ(plane.PixelFormat(), TPixelFormat::pf24bit);
    ASSERT_EQ(plane.Width(), 3);
    ASSERT_EQ(plane.Height(), 1);
    std::string whites;
    for (int x = 0; x < 3; ++x) {
      const int v = ValueAt(plane, x, 0, 0);
      // The string below takes anything but 0 for white, so a plane holding 1 instead of 255 must
      // be caught here.
      EXPECT_TRUE(v == 0 || v == 255);
      EXPECT_EQ(ValueAt(plane, x, 0, 1), v);
      EXPECT_EQ(ValueAt(plane, x, 0, 2), v);
      whites += v ? '1' : '0';
    }
    EXPECT_EQ(whites, p.whites) << PlaneName(p.channel, p.bit);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Planes, BitPlanes,
    testing::Values(PlaneCase{TPlaneChannel::Red, 0, "101"}, PlaneCase{TPlaneChannel::Red, 1, "011"},
                    PlaneCase{TPlaneChannel::Red, 7, "001"}, PlaneCase{TPlaneChannel::Green, 0, "010"},
                    PlaneCase{TPlaneChannel::Green, 7, "101"}, PlaneCase{TPlaneChannel::Blue, 0, "010"},
                    PlaneCase{TPlaneChannel::Blue, 6, "011"}, PlaneCase{TPlaneChannel::Grey, 0, "101"},
                    PlaneCase{TPlaneChannel::Grey, 1, "111"}, PlaneCase{TPlaneChannel::Grey, 5, "100"},
                    PlaneCase{TPlaneChannel::Grey, 7, "001"}));

TEST(BitPlane, RowsKeepTheirPlace) {
  // The picture is not symmetric: its one set pixel is at (1, 0), so rows turned over or columns
  // swapped would move the white.
  const TBitmap picture = PictureOf(2, 3, [](int x, int y, int) { return y == 0 && x == 1; });
  const TBitmap plane = BitPlane(picture, TPlaneChannel::Green, 0);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 2; ++x) EXPECT_EQ(ValueAt(plane, x, y, 0), y == 0 && x == 1 ? 255 : 0);
}

TEST(BitPlane, RefusesABitOutsideTheByte) {
  // -1 and 8 are the nearest values outside the valid range 0 to 7.
  for (const int bit : {-1, 8}) EXPECT_THROW(BitPlane(ThreePixels(), TPlaneChannel::Red, bit), EPlatformError);
}

TEST(BitPlane, EmptyPictureGivesAnEmptyPlane) { EXPECT_TRUE(BitPlane(TBitmap(), TPlaneChannel::Grey, 3).Empty()); }

TEST(BitPlane, ChannelNamesReadBack) {
  EXPECT_EQ(ParsePlaneChannel("r"), TPlaneChannel::Red);
  EXPECT_EQ(ParsePlaneChannel("G"), TPlaneChannel::Green);
  EXPECT_EQ(ParsePlaneChannel("b"), TPlaneChannel::Blue);
  EXPECT_EQ(ParsePlaneChannel("Grey"), TPlaneChannel::Grey);
  // The spelling gray and the empty string give no channel rather than a default one.
  EXPECT_FALSE(ParsePlaneChannel("gray"));
  EXPECT_FALSE(ParsePlaneChannel(""));
  EXPECT_EQ(PlaneName(TPlaneChannel::Blue, 7), "Blue bit 7");
}

}  // namespace
}  // namespace tessaly
