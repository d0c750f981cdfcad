/*
 * Runs the report builders for the Python module and hands their JSON back as text. Most functions
 * here take file names, pictures or finished results, let the analysis code build a JSON value and
 * return its string. BatchEncryptLine instead runs a whole batch of one job and returns what the
 * batch wrote to its line stream.
 */
#include "Reports.h"

#include <sstream>

#include "analysis/BenchReport.h"
#include "analysis/FigureReports.h"
#include "analysis/StegoReport.h"
#include "cli/BatchRun.h"
#include "cli/CryptRun.h"
#include "pictures/PictureFile.h"

namespace tessaly::python {

std::string ComparisonJson(TBitmap a, TBitmap b) { return ComparisonReport(a, b).Json().Object(); }

std::string InfoJson(const std::string& file) {
  return InfoReport(DescribePictureFile(file, TEmptyFile::Refused)).Json().Object();
}

std::string AnalysisJsonOf(const std::string& file) {
  return AnalysisJson(file, AnalyzePicture(LoadPictureFile(file))).Object();
}

std::string AnalysisJsonOf(const TBitmap& picture) { return AnalysisJson("", AnalyzePicture(picture)).Object(); }

std::string WholenessJson(const std::string& source, const std::string& marked, const TWholeness& w) {
  // The tessaly:: prefix selects the report writer; the bare name would also find this function,
  // which is called the same.
  return tessaly::WholenessJson(source, marked, w).Object();
}

std::string BenchJson(const std::string& source, const std::string& watermark, std::uint64_t seed,
                      const std::vector<TAttackOutcome>& rows) {
  return tessaly::BenchJson(source, watermark, seed, rows).Object();
}

std::string RobustBenchJson(const std::string& source, const std::string& payload, std::uint64_t seed,
                            const std::vector<TAttackOutcome>& rows) {
  return tessaly::RobustBenchJson(source, payload, seed, rows).Object();
}

std::string BatchEncryptLine(const std::string& source, const TBitmap& watermark, const std::string& output,
                             bool report) {
  // The command's own batch work, as `batch encrypt` runs it for one picture.
  const std::unique_ptr<IBatchWork> work = EncryptWork(watermark, report);
  // Two streams keep the outputs apart: line is returned, while progress is dropped when the
  // function ends.
  std::ostringstream line, progress;
  RunBatch({TBatchJob{source, {}, output, {}}}, *work, TBatchSettings{}, line, progress);
  return line.str();
}

}  // namespace tessaly::python
