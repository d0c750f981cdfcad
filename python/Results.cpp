/*
 * Turns the engine's and the analysis code's result structs into Python dictionaries. The small
 * helpers at the top decide how a missing or non-finite figure, a count or a metadata block
 * appears, and the functions below share them so that the same figure looks the same in every
 * dictionary. Building these objects needs the GIL. The encrypt report is therefore split in two:
 * EncryptReportFiguresOf computes plain C++ figures without touching Python, and AddEncryptReport
 * then writes them into a dictionary.
 */
#include "Results.h"

#include <cmath>

#include "analysis/BenchReport.h"
#include "analysis/Figures.h"
#include "analysis/Steganalysis.h"
#include "engine/Capacity.h"
#include "pictures/PictureMetadata.h"

namespace py = pybind11;

namespace tessaly::python {

namespace {

// As JsonNumber writes them: none for NaN and infinities, 0 for -0.
py::object Number(const std::optional<double>& v) {
  // The empty optional is tested first, so the dereference after it is valid.
  if (!v || !std::isfinite(*v)) return py::none();
  // -0.0 compares equal to 0, so it takes the first arm and comes out as 0.0; 0.25 passes
  // unchanged.
  return py::float_(*v == 0 ? 0.0 : *v);
}
// Counts stay Python ints: going through Number would make them floats, which are not exact above
// 2^53.
py::object Count(const std::optional<std::uint64_t>& v) { return v ? py::object(py::int_(*v)) : py::none(); }

// Shared by the comparison and the encrypt report, so both use the same keys. MaxChange is indexed
// in R, G, B order.
void AddDifferences(py::dict& d, const TComparison& c) {
  d["maxChangeR"] = c.MaxChange[0];
  d["maxChangeG"] = c.MaxChange[1];
  d["maxChangeB"] = c.MaxChange[2];
  d["mse"] = Number(c.Mse);
  d["psnr"] = Number(c.Psnr);
  d["identical"] = c.Identical();
  d["ssim"] = Number(c.Ssim);
}

py::dict EstimatesValues(const TChannelEstimates& e) {
  py::dict channels;
  // The pairs hold pointers, so the estimates are read in place and not copied.
  for (const auto& [key, s] : {std::pair{"r", &e.r}, std::pair{"g", &e.g}, std::pair{"b", &e.b}}) {
    py::dict d;
    d["chi2P"] = Number(s->Chi2P);
    d["rs"] = Number(s->Rs);
    d["spa"] = Number(s->Spa);
    d["ws"] = Number(s->Ws);
    channels[key] = d;
  }
  return channels;
}

// Gives the block's length in bytes, not its content; an empty block counts as absent and gives
// None.
py::object BlockSize(const std::vector<std::uint8_t>& block) {
  return block.empty() ? py::none() : py::object(py::int_(block.size()));
}

}  // namespace

// Decodes with Python's file system encoding, as os.fsdecode does. A file name need not be valid
// UTF-8, and on POSIX its odd bytes survive the way to Python and back, where a plain py::str
// would throw.
py::str Text(const std::string& text) {
  PyObject* s = PyUnicode_DecodeFSDefaultAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  // On failure Python's error indicator is already set, and error_already_set carries that
  // exception on.
  if (!s) throw py::error_already_set();
  // The call returned a new reference; stealing it hands over that one count, while borrowing
  // would leak the string.
  return py::reinterpret_steal<py::str>(s);
}

py::object NameOf(const std::optional<std::string>& name) { return name ? py::object(Text(*name)) : py::none(); }

py::dict ComparisonValues(const TCompareResult& r) {
  py::dict d;
  d["widthA"] = r.WidthA;
  d["heightA"] = r.HeightA;
  d["widthB"] = r.WidthB;
  d["heightB"] = r.HeightB;
  d["sameSize"] = r.Figures.has_value();
  // With different sizes there are no figures, so the dictionary ends here with five keys. Callers
  // have to look at sameSize before reading any of the keys below.
  if (!r.Figures) return d;
  const TComparison& c = *r.Figures;
  d["pixels"] = c.Pixels;
  d["pixelsDiffering"] = c.PixelsDiffering;
  AddDifferences(d, c);
  d["grey"] = c.Grey;
  d["bitErrorRate"] = Number(c.BitErrorRate);
  d["nc"] = Number(c.Nc);
  return d;
}

py::dict InfoValues(const TPictureInfo& info) {
  // Sizes past an int are refused by the reader; a description may still hold them.
  const int w = static_cast<int>(std::min<std::int64_t>(info.width, 0x7FFFFFFF));
  // Clamped while still 64 bits wide: 3000000000 becomes 2147483647, where a bare cast would not
  // keep the value. The capacity and the reported sides below use the clamped numbers.
  const int h = static_cast<int>(std::min<std::int64_t>(info.height, 0x7FFFFFFF));
  const TCapacity cap = CapacityOf(w, h);
  py::dict d;
  d["format"] = PictureFormatName(info.format);
  d["header"] = info.headerKind;
  d["bitsPerPixel"] = info.bitsPerPixel;
  d["compression"] = info.compression;
  d["paletteSize"] = info.paletteSize;
  d["rowOrder"] = info.topDown ? "top-down" : "bottom-up";
  d["interlaced"] = info.interlaced;
  d["orientation"] = info.orientation;
  d["note"] = info.note.empty() ? py::object(py::none()) : py::object(py::str(info.note));
  d["width"] = w;
  d["height"] = h;
  d["pixels"] = cap.Pixels;
  d["capacity"] = cap.PayloadPixels;
  d["largestSquare"] = cap.LargestSquare;
  const TPictureMetadata& m = info.metadata;
  if (m.icc.empty()) {
    d["iccProfile"] = py::none();
  } else {
    py::dict icc;
    icc["description"] = IccDescription(m.icc);
    icc["bytes"] = m.icc.size();
    d["iccProfile"] = icc;
  }
  d["exif"] = BlockSize(m.exif);
  d["xmp"] = BlockSize(m.xmp);
  return d;
}

py::dict AnalysisValues(const py::object& file, const TPictureAnalysis& a) {
  const auto counts = [](const TValueCounts& c) {
    // The list is made at full length with unset slots, so the loop has to fill each one before
    // Python sees it; entry v is the count at index v.
    py::list list(c.size());
    for (std::size_t v = 0; v < c.size(); ++v) list[v] = py::int_(c[v]);
    return list;
  };
  py::dict d, histogram;
  d["file"] = file;
  d["width"] = a.Width;
  d["height"] = a.Height;
  d["channels"] = EstimatesValues(a.Estimates);
  histogram["r"] = counts(a.Histograms.r);
  histogram["g"] = counts(a.Histograms.g);
  histogram["b"] = counts(a.Histograms.b);
  d["histogram"] = histogram;
  return d;
}

py::dict WholenessValues(const py::object& source, const py::object& marked, const TWholeness& w) {
  py::dict d;
  d["source"] = source;
  d["marked"] = marked;
  d["sameSize"] = w.SameSize;
  d["whole"] = w.Whole();
  d["tamperedPixels"] = Count(w.TamperedPixels);
  // The box key is present either way, as None when there is no box.
  if (w.Box) {
    py::dict box;
    box["x"] = w.Box->X;
    box["y"] = w.Box->Y;
    box["width"] = w.Box->Width;
    box["height"] = w.Box->Height;
    d["box"] = box;
  } else {
    d["box"] = py::none();
  }
  d["tamperedCarriers"] = Count(w.TamperedCarriers);
  return d;
}

py::dict AttackRowValues(const TAttackOutcome& row) {
  // The bench's own cells and columns, as its JSON and table take them.
  const std::array<TBenchCell, kBenchColumnCount> cells = BenchCells(row);
  py::dict d;
  // Only the columns of this row's scheme become keys. The index c addresses both cells and
  // kBenchColumns, so the two have to keep the same order.
  for (const std::size_t c : BenchColumnsOf(row.Scheme)) {
    const TBenchCell& cell = cells[c];
    // The first test asks whether a flag is present, not whether it is true, so a flag holding
    // false gives False. A word comes next, and what remains goes through Number, which may give
    // None.
    d[kBenchColumns[c].key] = cell.flag            ? py::object(py::bool_(*cell.flag))
                              : !cell.word.empty() ? py::object(py::str(cell.word))
                                                   : Number(cell.number);
  }
  return d;
}

py::dict ReadingValues(const py::object& picture, const TRobustReading& r) {
  // Text() may be empty even for a found payload; text is then None while id is still filled in.
  // Without a find the payload is not read at all.
  const std::optional<std::string> text = r.Found ? r.Payload.Text() : std::nullopt;
  py::dict d;
  d["picture"] = picture;
  d["found"] = r.Found;
  d["text"] = text ? py::object(py::str(*text)) : py::none();
  d["id"] = r.Found ? py::object(py::str(r.Payload.IdText())) : py::none();
  d["confidence"] = r.Found ? Number(r.Confidence) : py::none();
  d["scale"] = r.Found ? Number(r.Scale) : py::none();
  d["rotation"] = r.Found ? Number(r.Rotation) : py::none();
  py::list offset;
  offset.append(Number(r.OffsetX));
  offset.append(Number(r.OffsetY));
  // The list is built in any case but used only for a find, so a failed reading gives None here
  // and not a pair of meaningless offsets.
  d["offset"] = r.Found ? py::object(offset) : py::none();
  return d;
}

py::dict SealCheckValues(const py::object& picture, const TSealCheck& c) {
  py::dict d;
  d["picture"] = picture;
  d["sealed"] = c.Sealed;
  d["whole"] = c.Whole;
  // Without a seal these figures say nothing, so they become None while their keys stay. A
  // ChangedBlocks of 0 thus reads as 0 only for a sealed picture. The argument is built before the
  // call either way.
  const auto known = [&](py::object value) { return c.Sealed ? value : py::none(); };
  d["changedFraction"] = known(Number(c.ChangedFraction));
  d["changedBlocks"] = known(py::int_(c.ChangedBlocks));
  d["blockSize"] = known(py::int_(c.BlockSize));
  d["restoredBlocks"] = known(py::int_(c.RestoredBlocks));
  d["unrestoredBlocks"] = known(py::int_(c.UnrestoredBlocks));
  d["cropped"] = known(py::bool_(c.Cropped));
  d["originalWidth"] = known(py::int_(c.OriginalWidth));
  d["originalHeight"] = known(py::int_(c.OriginalHeight));
  d["offsetX"] = known(py::int_(c.OffsetX));
  d["offsetY"] = known(py::int_(c.OffsetY));
  return d;
}

TEncryptReportFigures EncryptReportFiguresOf(const TBitmap& source, const TBitmap& watermark, const TBitmap& marked) {
  // The values are matched to the struct's members by position. The last two have the same type,
  // so swapping source and marked would compile and silently exchange detectSource and
  // detectMarked. Of the watermark only the sides are used.
  return {source.Width(), source.Height(), EncryptFigures(source, marked, watermark.Width(), watermark.Height()),
          EstimateChannels(source), EstimateChannels(marked)};
}

// Adds to the caller's dictionary: entries already there stay, unless they have one of the keys
// written here.
void AddEncryptReport(py::dict& d, const TEncryptReportFigures& r) {
  const TEncryptFigures& f = r.Figures;
  const TCapacity& cap = f.Capacity;
  const int w = f.WatermarkWidth, h = f.WatermarkHeight;
  d["width"] = r.Width;
  d["height"] = r.Height;
  d["pixels"] = cap.Pixels;
  d["capacity"] = cap.PayloadPixels;
  d["largestSquare"] = cap.LargestSquare;
  d["watermarkWidth"] = w;
  d["watermarkHeight"] = h;
  d["fits"] = cap.Fits(w, h);
  d["share"] = Number(cap.ShareUsed(w, h));
  d["carriersUsed"] = f.CarriersUsed;
  d["pixelsChanged"] = f.PixelsChanged();
  AddDifferences(d, f.Changes);
  d["detectSource"] = EstimatesValues(r.Source);
  d["detectMarked"] = EstimatesValues(r.Marked);
}

}  // namespace tessaly::python
