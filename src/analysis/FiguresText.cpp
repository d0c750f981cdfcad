/*
 * Words the figures as label and text pairs, and lays such a pair out as one printed line. The
 * line functions take figures that are already worked out, apart from SourceLine, which gets its
 * pixel count from CapacityOf. LineText does the aligning last, so the labels themselves carry no
 * padding.
 */
#include "analysis/FiguresText.h"

#include <cstdio>

namespace tessaly {

namespace {

constexpr std::size_t kLabelColumn = 18;

}  // namespace

std::string FixedText(double v, int decimals) {
  // snprintf stops at 63 characters and a terminator, so a longer number is cut short instead of
  // overrunning the buffer.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string SizeText(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

TFigureLine SourceLine(int width, int height) {
  return {"Source", SizeText(width, height) + ", " + std::to_string(CapacityOf(width, height).Pixels) + " pixels"};
}

TFigureLine CapacityLine(const TCapacity& capacity) {
  return {"Capacity", std::to_string(capacity.PayloadPixels) + " watermark pixels, largest square " +
                          SizeText(capacity.LargestSquare, capacity.LargestSquare)};
}

TFigureLine WatermarkLine(const TCapacity& capacity, int width, int height) {
  // ShareUsed is scaled by 100 here: a share of 0.0123 reads "1.2300 %".
  return {"Watermark", SizeText(width, height) + (capacity.Fits(width, height) ? ", fits" : ", does not fit") +
                           ", uses " + FixedText(100 * capacity.ShareUsed(width, height), 4) + " % of the pixels"};
}

TFigureLine CarriersUsedLine(const TEncryptFigures& figures) {
  return {"Carriers used", std::to_string(figures.CarriersUsed)};
}

TFigureLine PixelsChangedLine(const TEncryptFigures& figures) {
  return {"Pixels changed", std::to_string(figures.PixelsChanged())};
}

std::vector<TFigureLine> DifferenceLines(const TComparison& c, std::string_view infinity) {
  // AddDifferences picks these lines by position. The infinity text is the caller's and is used
  // when Psnr is empty.
  return {
      {"Largest change", "R " + std::to_string(c.MaxChange[0]) + ", G " + std::to_string(c.MaxChange[1]) + ", B " +
                             std::to_string(c.MaxChange[2])},
      {"MSE", FixedText(c.Mse, 6)},
      {"PSNR", c.Psnr ? FixedText(*c.Psnr, 2) + " dB" : std::string(infinity) + " (identical pictures)"},
      {"SSIM", c.Ssim ? FixedText(*c.Ssim, 6) : "none (smaller than 11 x 11)"},
  };
}

TFigureLine ReadSizeLine(const TCapacity& source, int width, int height) {
  return {"Read size", SizeText(width, height) + (source.Fits(width, height) ? ", the source could hold it"
                                                                             : ", more than the source could hold")};
}

std::string LineText(const TFigureLine& line) {
  // "MSE" gets 15 spaces, so its text starts after 18 characters. A label that long or longer gets
  // one space; comparing first keeps the unsigned subtraction from wrapping.
  const std::size_t pad = line.Label.size() < kLabelColumn ? kLabelColumn - line.Label.size() : 1;
  return line.Label + std::string(pad, ' ') + line.Text;
}

}  // namespace tessaly
