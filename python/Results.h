// The operations' results as the values of Python's result types: each a
// dict with the command line's JSON keys and the values its --json gives
// them, built from the result structs (tessaly/_results.py turns the keys
// into snake_case attributes). A name is the file as the caller named it,
// None for a picture given as an array. Need the GIL.
#pragma once

#include <pybind11/pybind11.h>

#include <optional>
#include <string>

#include "analysis/Figures.h"
#include "analysis/Steganalysis.h"
#include "operations/Operations.h"
#include "seal/Seal.h"

namespace tessaly::python {

// A text that names files: its bytes as os.fsdecode gives them.
pybind11::str Text(const std::string& text);
// The name of a picture: its path, or None for an array.
pybind11::object NameOf(const std::optional<std::string>& name);

pybind11::dict ComparisonValues(const TCompareResult& r);                                // compare --json
pybind11::dict InfoValues(const TPictureInfo& info);                                     // info --json
pybind11::dict AnalysisValues(const pybind11::object& file, const TPictureAnalysis& a);  // analyze --json
pybind11::dict WholenessValues(const pybind11::object& source, const pybind11::object& marked,
                               const TWholeness& w);        // verify --json
pybind11::dict AttackRowValues(const TAttackOutcome& row);  // a row of attack --json's "attacks"
pybind11::dict ReadingValues(const pybind11::object& picture, const TRobustReading& r);  // robust-read --json
pybind11::dict SealCheckValues(const pybind11::object& picture, const TSealCheck& c);    // seal-check --json
// What encrypt --report adds to a batch line: the figures, worked out
// without the GIL, then their keys added to the line.
struct TEncryptReportFigures {
  int Width = 0, Height = 0;
  TEncryptFigures Figures;
  TChannelEstimates Source, Marked;
};
TEncryptReportFigures EncryptReportFiguresOf(const TBitmap& source, const TBitmap& watermark, const TBitmap& marked);
void AddEncryptReport(pybind11::dict& line, const TEncryptReportFigures& f);

}  // namespace tessaly::python
