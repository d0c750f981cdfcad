/*
 * Checks that CountChannelValues tallies red, green and blue apart, agrees for 24-bit and 32-bit
 * copies of one picture, and counts nothing for an empty one.
 */
#include <gtest/gtest.h>

#include "analysis/Histogram.h"

namespace tessaly {
namespace {

TEST(Histogram, CountsEachChannelOfEveryFormat) {
  for (const TPixelFormat format : {TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    TBitmap picture;
    picture.Allocate(3, 2, TPixelFormat::pf24bit);
    picture.ScanLine(0)[2] = 7;  // red of (0, 0)
    picture.ScanLine(1)[4] = 9;  // green of (1, 1)
    picture.SetPixelFormat(format);
    const TChannelHistograms h = CountChannelValues(picture);
    EXPECT_EQ(h.r[7], 1u);
    // Six pixels less the one set to 7; this needs Allocate to hand out zeroed pixels.
    EXPECT_EQ(h.r[0], 5u);
    EXPECT_EQ(h.g[9], 1u);
    EXPECT_EQ(h.b[0], 6u);
  }
}

TEST(Histogram, EmptyPictureCountsNothing) {
  const TChannelHistograms h = CountChannelValues(TBitmap());
  for (int v = 0; v < 256; ++v) EXPECT_EQ(h.r[v] + h.g[v] + h.b[v], 0u);
}

}  // namespace
}  // namespace tessaly
