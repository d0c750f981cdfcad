#include "analysis/Histogram.h"

namespace tessaly {

TChannelHistograms CountChannelValues(const TBitmap& picture) {
  TChannelHistograms counts;
  if (picture.Empty()) return counts;
  if (picture.PixelFormat() == TPixelFormat::pf24bit) {
    for (int y = 0; y < picture.Height(); ++y) {
      const std::uint8_t* p = picture.ScanLine(y);
      for (int x = 0; x < picture.Width(); ++x, p += 3) {
        ++counts.b[p[0]];
        ++counts.g[p[1]];
        ++counts.r[p[2]];
      }
    }
    return counts;
  }
  const TCanvas canvas = picture.Canvas();
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const TColor c = canvas.Pixels(x, y);
      ++counts.r[c & 0xFF];
      ++counts.g[(c >> 8) & 0xFF];
      ++counts.b[(c >> 16) & 0xFF];
    }
  return counts;
}

}  // namespace tessaly
