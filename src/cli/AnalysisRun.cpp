/*
 * Reads the options of the analysis commands and writes or builds their results. Each option
 * reader returns a default when its option is absent, and otherwise parses the value inside
 * UsageOf, so a bad value surfaces as a usage error. The output functions finish loading and
 * calculating before they write, and take their figures from the analysis code without changing
 * them.
 */
#include "cli/AnalysisRun.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <thread>

#include "analysis/BenchReport.h"
#include "analysis/FiguresText.h"
#include "analysis/StegoReport.h"
#include "analysis/Wholeness.h"
#include "cli/CommandSupport.h"
#include "pictures/PictureFile.h"

namespace tessaly {

const TOptionSyntax kAttacksOption{
    "--attacks",
    nullptr,
    "LIST",
    "attack: the attacks, comma-separated names with or\n"
    "without a strength (jpeg, jpeg:85, noise:2), chains\n"
    "joined by + (resize:0.75+jpeg:75), or standard (the\n"
    "default; all is the same) or sharing (the default\n"
    "of --scheme robust: what sharing a picture does to it)",
    TCompletion::Words,
    "standard all sharing resave jpeg noise saltpepper median blur sharpen brightness "
    "contrast gamma lowbits scale rotate crop erase flip cut resize height turn webp grey"};
const TOptionSyntax kSeedOption{"--seed", nullptr, "N",
                                "attack: the seed of the noise and saltpepper attacks\n"
                                "(default 1); the same seed gives the same pictures"};

std::vector<TAttackSpec> AttackListOf(const TCliArgs& args, std::vector<TAttackSpec> byDefault) {
  if (!args.Has(kAttacksOption)) return byDefault;
  return UsageOf([&] { return AttackListFrom(args.Value(kAttacksOption)); });
}

std::uint64_t SeedOf(const TCliArgs& args) {
  if (!args.Has(kSeedOption)) return 1;
  return UsageOf([&] { return SeedFrom(args.Value(kSeedOption)); });
}

unsigned JobsOf(const TCliArgs& args) {
  // hardware_concurrency may return 0 when the number is not known; the max then gives one job.
  if (!args.Has(kJobsOption)) return std::max(1u, std::thread::hardware_concurrency());
  return UsageOf([&] { return JobsFrom(args.Value(kJobsOption)); });
}

void WriteBenchTable(std::ostream& out, const std::vector<TAttackOutcome>& rows, TMarkScheme scheme) {
  // Column widths: the name's column left-aligned (as wide as the longest
  // chain's name), the others right-aligned.
  int widths[kBenchColumnCount] = {-11, 8, 7, 8, 12, 8, 8, 6, 5, 4};
  // min on negative numbers finds the longest name: one of 20 characters turns -11 into -20.
  for (const TAttackOutcome& r : rows) widths[0] = std::min(widths[0], -static_cast<int>(BenchCells(r)[0].word.size()));
  const std::vector<std::size_t> columns = BenchColumnsOf(scheme);
  // The heading and the rows go through this one function and so line up. c is the index in the
  // full table, not the position in the line, so widths stays right when a scheme leaves columns
  // out.
  const auto write = [&](const auto& text) {
    for (const std::size_t c : columns) {
      const std::string cell = text(c);
      const std::size_t width = static_cast<std::size_t>(std::abs(widths[c]));
      // A cell wider than its column gets no padding and is written whole, pushing the rest of its
      // line to the right.
      const std::string pad(cell.size() < width ? width - cell.size() : 0, ' ');
      out << (c ? " " : "") << (widths[c] < 0 ? cell + pad : pad + cell);
    }
    out << "\n";
  };
  write([](std::size_t c) { return std::string(kBenchColumns[c].key); });
  for (const TAttackOutcome& r : rows) {
    const auto cells = BenchCells(r);
    write([&cells](std::size_t c) { return BenchCellText(kBenchColumns[c], cells[c]); });
  }
}

void WriteAnalysis(const std::string& file, bool json, std::ostream& out) {
  const TPictureAnalysis analysis = RunAnalyze({LoadPictureFile(file)});
  if (json) {
    out << AnalysisJson(file, analysis).Object() << "\n";
    return;
  }
  out << LineText({"Size", SizeText(analysis.Width, analysis.Height)}) << "\n";
  for (const TFigureLine& line : EstimateLines(analysis.Estimates)) out << LineText(line) << "\n";
}

TJsonMembers SourceBenchJson(const std::string& source, const std::string& watermark, const TBitmap& watermarkPicture,
                             const std::vector<TAttackSpec>& attacks, std::uint64_t seed) {
  TAttackRequest request;
  request.Source = LoadPictureFile(source);
  // Only the source is read from disk here. The watermark comes already loaded, and its file name
  // is used just for the JSON.
  request.Watermark = watermarkPicture;
  request.Attacks = attacks;
  request.Seed = seed;
  // The caller's job count does not reach this function; each source's bench is given one job.
  request.Jobs = 1;
  return BenchJson(source, watermark, seed, RunAttackBench(std::move(request)).Rows);
}

}  // namespace tessaly
