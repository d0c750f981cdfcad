// The figures as lines of text, a label and its text, the same in the program's
// Report and on the command line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/Figures.h"

namespace tessaly {

struct TFigureLine {
  std::string Label;
  std::string Text;
};

// "%.*f" of v.
std::string FixedText(double v, int decimals);
// "W x H".
std::string SizeText(int width, int height);

TFigureLine SourceLine(int width, int height);
TFigureLine CapacityLine(const TCapacity& capacity);
// Whether the watermark fits and the share of the pixels it uses.
TFigureLine WatermarkLine(const TCapacity& capacity, int width, int height);
TFigureLine CarriersUsedLine(const TEncryptFigures& figures);
TFigureLine PixelsChangedLine(const TEncryptFigures& figures);
// Largest change per channel, MSE, PSNR and SSIM; infinity names the PSNR of
// identical pictures.
std::vector<TFigureLine> DifferenceLines(const TComparison& comparison, std::string_view infinity = "infinite");
// The size a Decrypt read from its first two carriers, and whether the source
// could hold a watermark of that size.
TFigureLine ReadSizeLine(const TCapacity& source, int width, int height);

// "Label" padded to a column, then the text.
std::string LineText(const TFigureLine& line);

}  // namespace tessaly
