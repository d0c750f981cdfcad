#include "Reports.h"

#include <sstream>

#include "analysis/BenchReport.h"
#include "analysis/StegoReport.h"
#include "cli/AnalysisRun.h"
#include "cli/BatchRun.h"
#include "cli/FiguresCommands.h"

namespace tessaly::python {

std::string ComparisonJson(TBitmap a, TBitmap b) {
  std::ostringstream out;
  WriteComparison(std::move(a), std::move(b), true, out);
  return out.str();
}

std::string InfoJson(const std::string& file) {
  std::ostringstream out;
  WriteInfo(file, true, out);
  return out.str();
}

std::string AnalysisJsonOf(const std::string& file) {
  std::ostringstream out;
  WriteAnalysis(file, true, out);
  return out.str();
}

std::string AnalysisJsonOf(const TBitmap& picture) { return AnalysisJson("", AnalyzePicture(picture)); }

std::string WholenessJson(const std::string& source, const std::string& marked, const TWholeness& w) {
  std::ostringstream out;
  WriteWholenessJson(out, source, marked, w);
  return out.str();
}

std::string BenchJson(const std::string& source, const std::string& watermark, std::uint64_t seed,
                      const std::vector<TAttackOutcome>& rows) {
  std::ostringstream out;
  WriteBenchJson(out, source, watermark, seed, rows);
  return out.str();
}

std::string BatchEncryptLine(const std::string& source, const TBitmap& watermark, const std::string& output,
                             bool report) {
  TBatchSettings settings;
  settings.action = TBatchAction::Encrypt;
  settings.report = report;
  settings.watermark = &watermark;
  std::ostringstream line, progress;
  RunBatch({TBatchJob{source, {}, output, {}}}, settings, line, progress);
  return line.str();
}

}  // namespace tessaly::python
