/*
 * Tallies each pixel of a picture into counts for red, green, blue and grey. A 24-bit picture is
 * read straight from its scan lines, any other format pixel by pixel through the canvas. An empty
 * picture gives all zeros.
 */
#include "analysis/Histogram.h"

#include "engine/PixelValues.h"

namespace tessaly {

TChannelHistograms CountChannelValues(const TBitmap& picture) {
  TChannelHistograms counts;
  if (picture.Empty()) return counts;
  const auto add = [&counts](std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    ++counts.r[r];
    ++counts.g[g];
    ++counts.b[b];
    ++counts.grey[GreyLevel(r, g, b)];
  };
  if (picture.PixelFormat() == TPixelFormat::pf24bit) {
    for (int y = 0; y < picture.Height(); ++y) {
      const std::uint8_t* p = picture.ScanLine(y);
      // The bytes lie blue, green, red, so p[2] is red.
      for (int x = 0; x < picture.Width(); ++x, p += 3) add(p[2], p[1], p[0]);
    }
    return counts;
  }
  const TCanvas canvas = picture.Canvas();
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const TRGBTriple t = ColorToRGBTriple(canvas.Pixels(x, y));
      add(t.rgbtRed, t.rgbtGreen, t.rgbtBlue);
    }
  return counts;
}

}  // namespace tessaly
