/*
 * Writes the figures of a comparison, of a picture file and of an encrypt run, as lines of text or
 * as one JSON object. Each writer first collects its figures in a Report, in the order in which
 * they are to appear, and the Report then prints one of the two forms. Text and JSON members are
 * added together, so both forms come from the same numbers. The JSON values are encoded before
 * they are added; the Report puts them out as they are. The help texts for the JSON keys stand
 * here too.
 */
#include "cli/FiguresCommands.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

#include "analysis/StegoReport.h"
#include "cli/BatchRun.h"
#include "engine/Figures.h"
#include "engine/FiguresText.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"

namespace tessaly {

// The keys of compare, encrypt --report and info are also literals in the functions below, so a
// renamed key has to be changed in both places. The part on compare stands in the compare
// command's syntax as well.
const char* const kFiguresHelp =
    "\n"
    "JSON keys (numbers are plain JSON numbers; null where a figure does not exist):\n"
    "  compare:\n"
    "    widthA, heightA, widthB, heightB  the two sizes\n"
    "    sameSize           true when the sizes match; the keys below only then\n"
    "    pixels             pixels of one picture\n"
    "    pixelsDiffering    pixels whose colour differs\n"
    "    identical          true when no pixel differs\n"
    "    maxChangeR, maxChangeG, maxChangeB  largest change of a channel, 0-255\n"
    "    mse                mean squared error over R, G and B of all pixels\n"
    "    psnr               10 log10(255^2 / mse) in dB; null when identical\n"
    "    ssim               mean SSIM (Wang et al. 2004) of the grey levels\n"
    "                       (299 R + 587 G + 114 B + 500) div 1000, 11 x 11\n"
    "                       Gaussian window, sigma 1.5, K1 0.01, K2 0.03, over\n"
    "                       the positions where the window fits; null below 11 x 11\n"
    "    grey               true when every pixel of both has R = G = B\n"
    "    bitErrorRate       differing bits / (8 x pixels); null unless grey\n"
    "    nc                 sum ab / sqrt(sum a^2 x sum b^2); null unless grey,\n"
    "                       and when either picture is all black\n"
    "  encrypt --report:\n"
    "    width, height, pixels  the source\n"
    "    capacity           watermark pixels the source can carry (pixels - 2)\n"
    "    largestSquare      side of the largest square watermark it carries\n"
    "    watermarkWidth, watermarkHeight  the watermark\n"
    "    fits               true when the watermark fits the source\n"
    "    share              carriers used / pixels\n"
    "    carriersUsed       2 + watermark pixels (height, width, then its bytes)\n"
    "    pixelsChanged      pixels whose colour the Encrypt changed\n"
    "    maxChangeR, maxChangeG, maxChangeB, mse, psnr, identical, ssim\n"
    "                       as for compare, source against marked picture\n"
    "  info:\n"
    "    format             \"BMP\" or \"PNG\"\n"
    "    header             BMP: core, OS/2 2.x, info, V2 to V5; PNG: colour type\n"
    "    bitsPerPixel, compression, paletteSize  as the file stores its pixels\n"
    "    rowOrder           \"bottom-up\" or \"top-down\"\n"
    "    interlaced         true for an interlaced (Adam7) PNG\n"
    "    orientation        the EXIF orientation, 1 to 8, applied on loading\n"
    "                       (1 when the file has none)\n"
    "    note               what loading leaves out (later frames or pages);\n"
    "                       null when nothing\n"
    "    width, height, pixels, capacity, largestSquare  as for --report\n"
    "    iccProfile         {\"description\", \"bytes\"} of the colour profile, or null\n"
    "    exif, xmp          bytes of the EXIF and XMP blocks, or null\n"
    "  verify:\n"
    "    source, marked     the two pictures as named\n"
    "    sameSize           true when the sizes match; else the counts are null\n"
    "    whole              true when nothing differs beyond the hidden bits\n"
    "    tamperedPixels     pixels that differ beyond the hidden bits\n"
    "    box                {\"x\", \"y\", \"width\", \"height\"} around them; null when none\n"
    "    tamperedCarriers   carriers whose hidden bits differ from what Encrypt\n"
    "                       writes; null without --watermark\n"
    "  attack:\n"
    "    source, watermark, seed  as given\n"
    "    attacks            one object per attacked picture, in the list's order:\n"
    "      attack, strength the attack's name and strength (null for none)\n"
    "      psnr, ssim       the attacked picture against the marked one, as for\n"
    "                       compare (psnr null for identical pictures)\n"
    "      bitErrorRate     payload bits read back wrong / (8 x watermark pixels)\n"
    "      nc, ncc          NC of the payload bytes against the watermark's grey\n"
    "                       levels, and its zero-mean form (Pearson's); null\n"
    "                       where either is all 0 (nc) or constant (ncc)\n"
    "      header           true when carriers 0 and 1 still read the size\n"
    "      exact            header true and bitErrorRate 0\n";

// The entry for tamperedPixels is repeated in the batch syntax of decrypt; change both together.
const char* const kBatchJsonHelp =
    "  batch (each line; then the keys of the action's --json or --report):\n"
    "    input, inputB, output  the picture, its partner (compare), the file\n"
    "                       written (null unless encrypt or decrypt)\n"
    "    status             \"ok\", \"failed\" or \"skipped\"\n"
    "    error              the failure's message, as the single command gives it\n"
    "    ms                 the milliseconds the picture took\n"
    "    tamperedPixels     decrypt: as for verify (the warning of decrypt)\n";

namespace {

// Text must not be passed to these overloads: a char pointer would convert to bool and come out as
// true. Strings go through quoted, JsonString or JsonText instead.
std::string Json(bool v) { return v ? "true" : "false"; }
// An integer must have exactly this type or int. Another one, such as unsigned int, fits several
// overloads equally well and does not compile.
std::string Json(std::uint64_t v) { return std::to_string(v); }
std::string Json(int v) { return std::to_string(v); }
// to_chars gives the shortest text that reads back as the same double, with a point in any locale:
// 0.1 stays 0.1. That takes at most 24 characters, so 32 are enough. Infinity and NaN have no JSON
// form, so such a figure has to arrive as an empty optional.
std::string Json(double v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}
std::string Json(const std::optional<double>& v) { return v ? Json(*v) : "null"; }

// The figures in order: each a line of text and one or more JSON members.
class Report {
 public:
  // The values must already be valid JSON. The keys are kept as pointers, so they have to outlive
  // the report, as literals do.
  void Add(TFigureLine line, std::vector<std::pair<const char*, std::string>> members) {
    lines_.push_back({true, std::move(line), std::move(members)});
  }
  void Add(const char* label, std::string text, std::vector<std::pair<const char*, std::string>> members) {
    Add(TFigureLine{label, std::move(text)}, std::move(members));
  }
  // Members of the JSON object only, without a line of text.
  void AddJson(std::vector<std::pair<const char*, std::string>> members) {
    // The members keep their place among the others, so the order of the keys does not depend on
    // whether a line is shown.
    lines_.push_back({false, {}, std::move(members)});
  }
  void Write(std::ostream& out, bool json) const {
    // The opening brace is written with the first member and a comma before each later one, as in
    // {"a": 1, "b": 2}. A report therefore needs at least one member to give a valid object.
    const char* separator = "{";
    for (const Line& line : lines_) {
      if (!json) {
        if (line.shown) out << LineText(line.text) << "\n";
        continue;
      }
      for (const auto& [key, value] : line.members) {
        out << separator << "\"" << key << "\": " << value;
        separator = ", ";
      }
    }
    if (json) out << "}\n";
  }

 private:
  struct Line {
    bool shown;  // false for members without text
    TFigureLine text;
    std::vector<std::pair<const char*, std::string>> members;
  };
  std::vector<Line> lines_;
};

// The figures compare and the report share.
void AddDifferences(Report& r, const TComparison& c) {
  // The lines are matched with their keys by position: largest change, MSE, PSNR, SSIM.
  // DifferenceLines has to return at least these four in this order, or text and keys no longer
  // belong together.
  std::vector<TFigureLine> lines = DifferenceLines(c);
  r.Add(std::move(lines[0]), {{"maxChangeR", Json(c.MaxChange[0])},
                              {"maxChangeG", Json(c.MaxChange[1])},
                              {"maxChangeB", Json(c.MaxChange[2])}});
  r.Add(std::move(lines[1]), {{"mse", Json(c.Mse)}});
  // identical goes with psnr because it explains the null: equal pictures have an MSE of 0, for
  // which the ratio has no finite value.
  r.Add(std::move(lines[2]), {{"psnr", Json(c.Psnr)}, {"identical", Json(c.Identical())}});
  r.Add(std::move(lines[3]), {{"ssim", Json(c.Ssim)}});
}

void AddComparison(Report& r, const TBitmap& a, const TBitmap& b) {
  r.Add("A", SizeText(a.Width(), a.Height()), {{"widthA", Json(a.Width())}, {"heightA", Json(a.Height())}});
  r.Add("B", SizeText(b.Width(), b.Height()), {{"widthB", Json(b.Width())}, {"heightB", Json(b.Height())}});
  // Width and height are compared one by one, as equal pixel counts are not enough: 2 x 3 and 3 x
  // 2 both have 6 pixels. The two sizes are already in the report at this point, so they appear
  // even when it ends here.
  const bool sameSize = a.Width() == b.Width() && a.Height() == b.Height();
  if (!sameSize) {
    r.Add("Sizes", "differ; nothing else compared", {{"sameSize", Json(false)}});
    return;
  }
  const TComparison c = Compare(a, b);
  r.Add("Pixels", std::to_string(c.Pixels), {{"sameSize", Json(true)}, {"pixels", Json(c.Pixels)}});
  r.Add("Pixels differing", std::to_string(c.PixelsDiffering), {{"pixelsDiffering", Json(c.PixelsDiffering)}});
  AddDifferences(r, c);
  r.Add("Grey", c.Grey ? "yes" : "no", {{"grey", Json(c.Grey)}});
  // The two keys are still written, as null, so pictures of equal size give the same set of keys
  // whether grey or not.
  if (!c.Grey) {
    r.AddJson({{"bitErrorRate", "null"}, {"nc", "null"}});
    return;
  }
  // Dereferenced without a check, which relies on Compare setting the rate whenever Grey is true.
  // The text is cut to 6 decimals, while the JSON value keeps the full precision.
  r.Add("Bit error rate", FixedText(*c.BitErrorRate, 6), {{"bitErrorRate", Json(c.BitErrorRate)}});
  // Nc gets its own check, because grey pictures can still lack it: with an all-black picture the
  // divisor would be 0.
  r.Add("NC", c.Nc ? FixedText(*c.Nc, 6) : "none (a picture is all black)", {{"nc", Json(c.Nc)}});
}

// What the file carries beside its pixels.
void AddMetadata(Report& r, const TPictureMetadata& m) {
  const std::string description = IccDescription(m.icc);
  const auto bytes = [](const std::vector<std::uint8_t>& b) { return b.empty() ? "none" : std::to_string(b.size()) + " bytes"; };
  // The size is turned into exactly std::uint64_t to select that overload, since std::size_t may
  // be another type on some platforms.
  const auto jsonBytes = [](const std::vector<std::uint8_t>& b) { return b.empty() ? "null" : Json(std::uint64_t{b.size()}); };
  // There are three cases: "none" without a profile, "560 bytes" for one without a description,
  // and "Name, 560 bytes" for one with it. No quotes are put around the result of JsonText, so it
  // has to bring its own.
  r.Add("Colour profile", m.icc.empty() ? "none" : (description.empty() ? "" : description + ", ") + bytes(m.icc),
        {{"iccProfile", m.icc.empty() ? "null"
                                      : "{\"description\": " + JsonText(description) +
                                            ", \"bytes\": " + jsonBytes(m.icc) + "}"}});
  r.Add("EXIF", bytes(m.exif), {{"exif", jsonBytes(m.exif)}});
  r.Add("XMP", bytes(m.xmp), {{"xmp", jsonBytes(m.xmp)}});
}

}  // namespace

void WriteComparison(const std::string& fileA, const std::string& fileB, bool json, std::ostream& out) {
  // A gets its own statement so that it is loaded first. As two arguments of one call, the files
  // could be loaded in either order, and so could their errors.
  TBitmap a = LoadPictureFile(fileA);
  WriteComparison(std::move(a), LoadPictureFile(fileB), json, out);
}

void WriteComparison(TBitmap a, TBitmap b, bool json, std::ostream& out) {
  // Both pictures are brought to the same pixel format before they are compared. They were taken
  // by value, so the caller's objects are not converted.
  a.SetPixelFormat(TPixelFormat::pf24bit);
  b.SetPixelFormat(TPixelFormat::pf24bit);
  Report r;
  AddComparison(r, a, b);
  r.Write(out, json);
}

void WriteInfo(const std::string& file, bool json, std::ostream& out) {
  const TPictureInfo info = DescribePictureFile(file, TEmptyFile::Refused);
  // Adds quotes but escapes nothing, so it suits only names without quotes or backslashes. The
  // free text of the note goes through JsonString instead.
  const auto quoted = [](const std::string& text) { return "\"" + text + "\""; };
  const std::string format = PictureFormatName(info.format);
  const std::string rowOrder = info.topDown ? "top-down" : "bottom-up";
  // Sizes past an int are refused by the reader; a description may still hold them.
  const int w = static_cast<int>(std::min<std::int64_t>(info.width, 0x7FFFFFFF));
  const int h = static_cast<int>(std::min<std::int64_t>(info.height, 0x7FFFFFFF));
  const TCapacity cap = CapacityOf(w, h);
  Report r;
  r.Add("File", format + ", " + (info.headerKind.empty() ? "empty" : info.headerKind + " header"),
        {{"format", quoted(format)}, {"header", quoted(info.headerKind)}});
  r.Add("Pixels", std::to_string(info.bitsPerPixel) + " bits, compression " + info.compression + ", " +
                      std::to_string(info.paletteSize) + " palette entries",
        {{"bitsPerPixel", Json(info.bitsPerPixel)},
         {"compression", quoted(info.compression)},
         {"paletteSize", Json(info.paletteSize)}});
  r.Add("Rows", rowOrder + (info.interlaced ? ", interlaced" : ""),
        {{"rowOrder", quoted(rowOrder)}, {"interlaced", Json(info.interlaced)}});
  // Shown only when they say something; the JSON object always has them.
  const std::pair<const char*, std::string> orientation{"orientation", Json(info.orientation)};
  // Both branches add the same member at the same place; only the line of text depends on the
  // value.
  if (info.orientation != 1) r.Add("Orientation", Json(info.orientation) + " (applied on loading)", {orientation});
  else r.AddJson({orientation});
  if (!info.note.empty()) r.Add("Note", info.note, {{"note", JsonString(info.note)}});
  else r.AddJson({{"note", "null"}});
  r.Add("Size", SizeText(w, h) + ", " + std::to_string(cap.Pixels) + " pixels",
        {{"width", Json(w)}, {"height", Json(h)}, {"pixels", Json(cap.Pixels)}});
  r.Add(CapacityLine(cap), {{"capacity", Json(cap.PayloadPixels)}, {"largestSquare", Json(cap.LargestSquare)}});
  AddMetadata(r, info.metadata);
  r.Write(out, json);
}

void WriteEncryptReport(const TBitmap& source, const TBitmap& watermark, const TBitmap& marked, bool json,
                        std::ostream& out) {
  const int w = watermark.Width(), h = watermark.Height();
  // The watermark is passed as its two sides only; its pixels are not needed for these figures.
  const TEncryptFigures f = EncryptFigures(source, marked, w, h);
  const TCapacity& cap = f.Capacity;
  Report r;
  r.Add(SourceLine(source.Width(), source.Height()),
        {{"width", Json(source.Width())}, {"height", Json(source.Height())}, {"pixels", Json(cap.Pixels)}});
  r.Add(CapacityLine(cap), {{"capacity", Json(cap.PayloadPixels)}, {"largestSquare", Json(cap.LargestSquare)}});
  // For a 100 x 100 source and a 50 x 50 watermark, 2502 carriers of 10000 pixels are used, so
  // share is 0.2502.
  r.Add(WatermarkLine(cap, w, h), {{"watermarkWidth", Json(w)},
                                   {"watermarkHeight", Json(h)},
                                   {"fits", Json(cap.Fits(w, h))},
                                   {"share", Json(cap.ShareUsed(w, h))}});
  r.Add(CarriersUsedLine(f), {{"carriersUsed", Json(f.CarriersUsed)}});
  r.Add(PixelsChangedLine(f), {{"pixelsChanged", Json(f.PixelsChanged())}});
  // The same function as for compare, so these keys mean the same in both reports, here with the
  // source as A and the marked picture as B.
  AddDifferences(r, f.Changes);
  const TChannelEstimates before = EstimateChannels(source), after = EstimateChannels(marked);
  std::vector<TFigureLine> detect = DetectLines(before, after);
  // The first line carries all the members for both pictures, and the lines after it are text
  // only. Otherwise the keys would be repeated in the JSON object. DetectLines must return at
  // least one line for this.
  r.Add(std::move(detect[0]), DetectMembers(before, after));
  for (std::size_t i = 1; i < detect.size(); ++i) r.Add(std::move(detect[i]), {});
  r.Write(out, json);
}

}  // namespace tessaly
