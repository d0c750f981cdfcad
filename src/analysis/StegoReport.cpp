/*
 * Turns per-channel steganalysis estimates and value histograms into JSON text and into lines for
 * display. AnalyzePicture gathers a picture's figures and AnalysisJson writes them out as members,
 * while the Detect functions set a source's estimates beside those of its marked picture. The JSON
 * and the text paths both walk the channels by index 0 to 2 through Channel, and no state is kept
 * between calls.
 */
#include "analysis/StegoReport.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tessaly {

namespace {

// Indexed like Channel: 0 is red, 1 green, 2 blue. The three must keep the same order, or figures
// appear under the wrong colour.
const char* const kChannelKeys[] = {"r", "g", "b"};
const char* const kChannelNames[] = {"Red", "Green", "Blue"};

// An index other than 0 or 1 gives blue. The result refers into e, so e must outlive it.
const TStegoEstimates& Channel(const TChannelEstimates& e, int i) { return i == 0 ? e.r : i == 1 ? e.g : e.b; }

std::string ChannelJson(const TStegoEstimates& e) {
  return "{\"chi2P\": " + JsonNumber(e.Chi2P) + ", \"rs\": " + JsonNumber(e.Rs) + ", \"spa\": " + JsonNumber(e.Spa) +
         ", \"ws\": " + JsonNumber(e.Ws) + "}";
}

// The separator goes before every count but the first, so {5, 0, 2} gives "[5, 0, 2]".
std::string CountsJson(const TValueCounts& counts) {
  std::string text = "[";
  for (std::size_t v = 0; v < counts.size(); ++v) {
    if (v) text += ", ";
    text += std::to_string(counts[v]);
  }
  return text + "]";
}

std::string EstimateText(const std::optional<double>& v) { return v ? FixedText(*v, 6) : "none"; }

// "chi2P …, rs …, spa …, ws …" with each value given by text.
template <class Text>
std::string EstimatesText(Text text) {
  // text receives a pointer to member and decides what to print for it, which lets EstimateLines
  // and DetectLines share these labels and their order.
  return "chi2P " + text(&TStegoEstimates::Chi2P) + ", rs " + text(&TStegoEstimates::Rs) + ", spa " +
         text(&TStegoEstimates::Spa) + ", ws " + text(&TStegoEstimates::Ws);
}

}  // namespace

std::string EstimatesJson(const TChannelEstimates& estimates) {
  std::string text = "{";
  for (int i = 0; i < 3; ++i)
    text += std::string(i ? ", \"" : "\"") + kChannelKeys[i] + "\": " + ChannelJson(Channel(estimates, i));
  return text + "}";
}

std::string HistogramJson(const TChannelHistograms& h) {
  return "{\"r\": " + CountsJson(h.r) + ", \"g\": " + CountsJson(h.g) + ", \"b\": " + CountsJson(h.b) + "}";
}

TPictureAnalysis AnalyzePicture(const TBitmap& picture) {
  // The order follows the fields of TPictureAnalysis, since this is aggregate initialisation.
  return {picture.Width(), picture.Height(), EstimateChannels(picture), CountChannelValues(picture)};
}

TJsonMembers AnalysisJson(const std::string& file, const TPictureAnalysis& a) {
  TJsonMembers members;
  members.Add("file", JsonString(file))
      .Add("width", JsonNumber(a.Width))
      .Add("height", JsonNumber(a.Height))
      .Add("channels", EstimatesJson(a.Estimates))
      .Add("histogram", HistogramJson(a.Histograms));
  return members;
}

std::vector<std::pair<const char*, std::string>> DetectMembers(const TChannelEstimates& source,
                                                               const TChannelEstimates& marked) {
  return {{"detectSource", EstimatesJson(source)}, {"detectMarked", EstimatesJson(marked)}};
}

std::vector<TFigureLine> EstimateLines(const TChannelEstimates& estimates) {
  std::vector<TFigureLine> lines;
  for (int i = 0; i < 3; ++i) {
    const TStegoEstimates& e = Channel(estimates, i);
    lines.push_back({kChannelNames[i], EstimatesText([&](auto member) { return EstimateText(e.*member); })});
  }
  return lines;
}

std::vector<TFigureLine> DetectLines(const TChannelEstimates& source, const TChannelEstimates& marked) {
  std::vector<TFigureLine> lines{{"Detectability", "source / marked"}};
  for (int i = 0; i < 3; ++i) {
    const TStegoEstimates &s = Channel(source, i), &m = Channel(marked, i);
    // The same member is read from both pictures, giving for example "rs none / 0.250000" when the
    // source has no such estimate.
    lines.push_back({kChannelNames[i], EstimatesText([&](auto member) {
                       return EstimateText(s.*member) + " / " + EstimateText(m.*member);
                     })});
  }
  return lines;
}

}  // namespace tessaly
