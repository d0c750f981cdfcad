// The command line's JSON reports, as text, for the Python module, which
// reads them with json.loads so that its dictionaries have the command
// line's keys. Every call to the report writers is in Reports.cpp. A name
// is the file as the caller named it, "" for a picture given as an array.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/AttackBench.h"
#include "analysis/Wholeness.h"
#include "pictures/Bitmap.h"

namespace tessaly::python {

std::string ComparisonJson(TBitmap a, TBitmap b);     // compare --json
std::string InfoJson(const std::string& file);        // info --json
std::string AnalysisJsonOf(const std::string& file);  // analyze --json
std::string AnalysisJsonOf(const TBitmap& picture);
std::string WholenessJson(const std::string& source, const std::string& marked, const TWholeness& w);  // verify --json
std::string BenchJson(const std::string& source, const std::string& watermark, std::uint64_t seed,
                      const std::vector<TAttackOutcome>& rows);  // attack --json
std::string RobustBenchJson(const std::string& source, const std::string& payload, std::uint64_t seed,
                            const std::vector<TAttackOutcome>& rows);  // attack --scheme robust --json

// The JSON line batch encrypt writes for one picture, having written output.
std::string BatchEncryptLine(const std::string& source, const TBitmap& watermark, const std::string& output,
                             bool report);

}  // namespace tessaly::python
