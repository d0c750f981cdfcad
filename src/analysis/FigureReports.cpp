/*
 * Turns measured figures into reports that can be printed as labelled text or as one JSON object.
 * Each report function appends to a TFigureReport in output order, pairing a line of text with the
 * JSON members that carry the same figures, so both forms come from one pass. Write then picks the
 * form: the text skips entries added through AddJson, while the JSON takes the members of every
 * entry. The measuring itself is done by Compare, EncryptFigures, CapacityOf and EstimateChannels.
 * RobustReadingJson stands apart and builds its JSON members directly, with no text.
 */
#include "analysis/FigureReports.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "analysis/Figures.h"
#include "analysis/FiguresText.h"
#include "analysis/StegoReport.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

// The figures compare and the report share.
void AddDifferences(TFigureReport& r, const TComparison& c) {
  // DifferenceLines returns largest change, MSE, PSNR and SSIM in that order, and the indices
  // below rely on it. Reordering the lines there would put the wrong JSON members beside each
  // text.
  std::vector<TFigureLine> lines = DifferenceLines(c);
  r.Add(std::move(lines[0]), {{"maxChangeR", JsonNumber(c.MaxChange[0])},
                              {"maxChangeG", JsonNumber(c.MaxChange[1])},
                              {"maxChangeB", JsonNumber(c.MaxChange[2])}});
  r.Add(std::move(lines[1]), {{"mse", JsonNumber(c.Mse)}});
  // Psnr is empty when the pictures are identical, so the separate member tells that case apart
  // from a missing figure.
  r.Add(std::move(lines[2]), {{"psnr", JsonNumber(c.Psnr)}, {"identical", JsonBool(c.Identical())}});
  r.Add(std::move(lines[3]), {{"ssim", JsonNumber(c.Ssim)}});
}

// An empty figures means that the sizes differ. The report then ends after sameSize, and the
// members for pixels, differences and grey measures are left out of the JSON altogether.
void AddComparison(TFigureReport& r, int widthA, int heightA, int widthB, int heightB,
                   const std::optional<TComparison>& figures) {
  r.Add("A", SizeText(widthA, heightA), {{"widthA", JsonNumber(widthA)}, {"heightA", JsonNumber(heightA)}});
  r.Add("B", SizeText(widthB, heightB), {{"widthB", JsonNumber(widthB)}, {"heightB", JsonNumber(heightB)}});
  if (!figures) {
    r.Add("Sizes", "differ; nothing else compared", {{"sameSize", JsonBool(false)}});
    return;
  }
  const TComparison& c = *figures;
  r.Add("Pixels", std::to_string(c.Pixels), {{"sameSize", JsonBool(true)}, {"pixels", JsonNumber(c.Pixels)}});
  r.Add("Pixels differing", std::to_string(c.PixelsDiffering), {{"pixelsDiffering", JsonNumber(c.PixelsDiffering)}});
  AddDifferences(r, c);
  r.Add("Grey", c.Grey ? "yes" : "no", {{"grey", JsonBool(c.Grey)}});
  // Colour pictures get no text lines for the grey measures, but their keys stay in the JSON as
  // null, so pictures of one size give the same keys whether grey or not.
  if (!c.Grey) {
    r.AddJson({{"bitErrorRate", "null"}, {"nc", "null"}});
    return;
  }
  // Compare sets Grey only when there is at least one pixel, so BitErrorRate has a value here and
  // can be dereferenced. Nc can still be empty, when one of the pictures is all black, and is
  // tested first.
  r.Add("Bit error rate", FixedText(*c.BitErrorRate, 6), {{"bitErrorRate", JsonNumber(c.BitErrorRate)}});
  r.Add("NC", c.Nc ? FixedText(*c.Nc, 6) : "none (a picture is all black)", {{"nc", JsonNumber(c.Nc)}});
}

// What the file carries beside its pixels.
void AddMetadata(TFigureReport& r, const TPictureMetadata& m) {
  const std::string description = IccDescription(m.icc);
  const auto bytes = [](const std::vector<std::uint8_t>& b) {
    return b.empty() ? "none" : std::to_string(b.size()) + " bytes";
  };
  const auto jsonBytes = [](const std::vector<std::uint8_t>& b) {
    return b.empty() ? "null" : JsonNumber(std::uint64_t{b.size()});
  };
  // A profile described as "Wide" with 560 bytes reads "Wide, 560 bytes"; without a description
  // just "560 bytes". In the JSON a missing profile is null rather than an object with empty
  // fields.
  r.Add("Colour profile", m.icc.empty() ? "none" : (description.empty() ? "" : description + ", ") + bytes(m.icc),
        {{"iccProfile",
          m.icc.empty() ? "null"
                        : "{\"description\": " + JsonString(description) + ", \"bytes\": " + jsonBytes(m.icc) + "}"}});
  r.Add("EXIF", bytes(m.exif), {{"exif", jsonBytes(m.exif)}});
  r.Add("XMP", bytes(m.xmp), {{"xmp", jsonBytes(m.xmp)}});
}

}  // namespace

// Members may be an empty list: the line then shows in the text and adds nothing to the JSON.
// EncryptReport uses this for its later detection lines.
void TFigureReport::Add(TFigureLine line, std::vector<TMember> members) {
  lines_.push_back({true, std::move(line), std::move(members)});
}

void TFigureReport::AddJson(std::vector<TMember> members) { lines_.push_back({false, {}, std::move(members)}); }

// Flattens the members of all entries, in the order they were added. Keys are not checked for
// duplicates here, so each report has to use a key once.
TJsonMembers TFigureReport::Json() const {
  TJsonMembers json;
  for (const Line& line : lines_)
    for (const auto& [key, value] : line.members) json.Add(key, value);
  return json;
}

void TFigureReport::Write(std::ostream& out, bool json) const {
  if (json) {
    out << Json().Object() << "\n";
    return;
  }
  for (const Line& line : lines_)
    if (line.shown) out << LineText(line.text) << "\n";
}

// The copies are declared here so that they outlive a24 and b24, which may refer to them. Compare
// throws for pictures of different size, so it is called only when the sizes match; otherwise the
// empty optional reports the mismatch.
TFigureReport ComparisonReport(const TBitmap& a, const TBitmap& b) {
  TBitmap copyA, copyB;
  const TBitmap &a24 = As24Bit(a, copyA), &b24 = As24Bit(b, copyB);
  const bool sameSize = a.Width() == b.Width() && a.Height() == b.Height();
  return ComparisonReport(a.Width(), a.Height(), b.Width(), b.Height(),
                          sameSize ? std::optional<TComparison>(Compare(a24, b24)) : std::nullopt);
}

TFigureReport ComparisonReport(int widthA, int heightA, int widthB, int heightB,
                               const std::optional<TComparison>& figures) {
  TFigureReport r;
  AddComparison(r, widthA, heightA, widthB, heightB, figures);
  return r;
}

TFigureReport InfoReport(const TPictureInfo& info) {
  const auto quoted = [](const std::string& text) { return JsonString(text); };
  const std::string format = PictureFormatName(info.format);
  const std::string rowOrder = info.topDown ? "top-down" : "bottom-up";
  // Sizes past an int are refused by the reader; a description may still hold them.
  const int w = static_cast<int>(std::min<std::int64_t>(info.width, 0x7FFFFFFF));
  const int h = static_cast<int>(std::min<std::int64_t>(info.height, 0x7FFFFFFF));
  // The capacity comes from the clamped sizes, so a width of 3000000000 counts as 2147483647 here
  // and in the Size line below.
  const TCapacity cap = CapacityOf(w, h);
  TFigureReport r;
  // An empty header kind is spelled "empty" in the text, while the JSON keeps the empty string.
  r.Add("File", format + ", " + (info.headerKind.empty() ? "empty" : info.headerKind + " header"),
        {{"format", quoted(format)}, {"header", quoted(info.headerKind)}});
  r.Add("Pixels",
        std::to_string(info.bitsPerPixel) + " bits, compression " + info.compression + ", " +
            std::to_string(info.paletteSize) + " palette entries",
        {{"bitsPerPixel", JsonNumber(info.bitsPerPixel)},
         {"compression", quoted(info.compression)},
         {"paletteSize", JsonNumber(info.paletteSize)}});
  r.Add("Rows", rowOrder + (info.interlaced ? ", interlaced" : ""),
        {{"rowOrder", quoted(rowOrder)}, {"interlaced", JsonBool(info.interlaced)}});
  // Shown only when they say something; the JSON object always has them.
  const std::pair<const char*, std::string> orientation{"orientation", JsonNumber(info.orientation)};
  if (info.orientation != 1)
    r.Add("Orientation", JsonNumber(info.orientation) + " (applied on loading)", {orientation});
  else
    r.AddJson({orientation});
  if (!info.note.empty())
    r.Add("Note", info.note, {{"note", JsonString(info.note)}});
  else
    r.AddJson({{"note", "null"}});
  r.Add("Size", SizeText(w, h) + ", " + std::to_string(cap.Pixels) + " pixels",
        {{"width", JsonNumber(w)}, {"height", JsonNumber(h)}, {"pixels", JsonNumber(cap.Pixels)}});
  r.Add(CapacityLine(cap),
        {{"capacity", JsonNumber(cap.PayloadPixels)}, {"largestSquare", JsonNumber(cap.LargestSquare)}});
  AddMetadata(r, info.metadata);
  return r;
}

// Source and marked must both be 24-bit and of one size, or the Compare inside EncryptFigures
// throws std::invalid_argument. Of the watermark only the width and height are used.
TFigureReport EncryptReport(const TBitmap& source, const TBitmap& watermark, const TBitmap& marked) {
  const int w = watermark.Width(), h = watermark.Height();
  const TEncryptFigures f = EncryptFigures(source, marked, w, h);
  const TCapacity& cap = f.Capacity;
  TFigureReport r;
  r.Add(SourceLine(source.Width(), source.Height()), {{"width", JsonNumber(source.Width())},
                                                      {"height", JsonNumber(source.Height())},
                                                      {"pixels", JsonNumber(cap.Pixels)}});
  r.Add(CapacityLine(cap),
        {{"capacity", JsonNumber(cap.PayloadPixels)}, {"largestSquare", JsonNumber(cap.LargestSquare)}});
  r.Add(WatermarkLine(cap, w, h), {{"watermarkWidth", JsonNumber(w)},
                                   {"watermarkHeight", JsonNumber(h)},
                                   {"fits", JsonBool(cap.Fits(w, h))},
                                   {"share", JsonNumber(cap.ShareUsed(w, h))}});
  // This count follows from the watermark's size, while the changed pixels on the next line are
  // measured by comparing the pictures. The two can differ, because a carrier may be rewritten
  // with the colour it already had.
  r.Add(CarriersUsedLine(f), {{"carriersUsed", JsonNumber(f.CarriersUsed)}});
  r.Add(PixelsChangedLine(f), {{"pixelsChanged", JsonNumber(f.PixelsChanged())}});
  AddDifferences(r, f.Changes);
  const TChannelEstimates before = EstimateChannels(source), after = EstimateChannels(marked);
  std::vector<TFigureLine> detect = DetectLines(before, after);
  // All detection members hang on the first line and the others carry none, so the JSON does not
  // depend on how many lines DetectLines returns, as long as there is at least one.
  r.Add(std::move(detect[0]), DetectMembers(before, after));
  for (std::size_t i = 1; i < detect.size(); ++i) r.Add(std::move(detect[i]), {});
  return r;
}

TJsonMembers RobustReadingJson(const std::string& picture, const TRobustReading& r) {
  // Text can be empty even for a mark that was found, which gives a null text beside a real id.
  // The payload is read only when Found is set.
  const auto text = r.Found ? r.Payload.Text() : std::nullopt;
  TJsonMembers json;
  json.Add("picture", JsonString(picture))
      .Add("found", JsonBool(r.Found))
      .Add("text", text ? JsonString(*text) : "null")
      .Add("id", r.Found ? JsonString(r.Payload.IdText()) : "null");
  // Both branches add the same four keys, so a caller can look them up without testing found
  // first.
  if (!r.Found)
    return json.Add("confidence", "null").Add("scale", "null").Add("rotation", "null").Add("offset", "null");
  return json.Add("confidence", JsonNumber(r.Confidence))
      .Add("scale", JsonNumber(r.Scale))
      .Add("rotation", JsonNumber(r.Rotation))
      .Add("offset", "[" + JsonNumber(r.OffsetX) + ", " + JsonNumber(r.OffsetY) + "]");
}

}  // namespace tessaly
