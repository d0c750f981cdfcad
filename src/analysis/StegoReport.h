// The estimates and histograms as the command line and the Report give them:
// JSON (numbers at round-trip precision, null where an estimate does not
// exist) and lines of text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/FiguresText.h"
#include "analysis/Histogram.h"
#include "analysis/Json.h"
#include "analysis/Steganalysis.h"

namespace tessaly {

// {"r": {"chi2P": …, "rs": …, "spa": …, "ws": …}, "g": {…}, "b": {…}}
std::string EstimatesJson(const TChannelEstimates& estimates);
// {"r": [256 counts], "g": […], "b": […]}
std::string HistogramJson(const TChannelHistograms& histograms);

struct TPictureAnalysis {
  int Width = 0, Height = 0;
  TChannelEstimates Estimates;
  TChannelHistograms Histograms;
};
TPictureAnalysis AnalyzePicture(const TBitmap& picture);

// {"file": …, "width": …, "height": …, "channels": {…}, "histogram": {…}},
// on one line.
TJsonMembers AnalysisJson(const std::string& file, const TPictureAnalysis& analysis);

// The members "detectSource" and "detectMarked" of a report on an Encrypt,
// each shaped like EstimatesJson.
std::vector<std::pair<const char*, std::string>> DetectMembers(const TChannelEstimates& source,
                                                               const TChannelEstimates& marked);

// "Red", "Green", "Blue", each "chi2P …, rs …, spa …, ws …" ("none" for a
// null estimate).
std::vector<TFigureLine> EstimateLines(const TChannelEstimates& estimates);
// A heading line, then per channel each estimate as "source / marked".
std::vector<TFigureLine> DetectLines(const TChannelEstimates& source, const TChannelEstimates& marked);

}  // namespace tessaly
