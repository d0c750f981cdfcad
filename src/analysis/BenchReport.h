// The attack bench's rows and the wholeness check as JSON and CSV, the same
// for every caller. Numbers at their shortest exact (round-trip) text.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AttackBench.h"
#include "analysis/Json.h"
#include "analysis/Wholeness.h"

namespace tessaly {

// The columns of the bench's table, in order: the keys of its JSON rows and
// CSV heading, and how a table of text shows them. Each scheme's rows have
// the columns that mean something for it:
//   attack, strength   the attack's name and strength (a chain: its whole
//                      name, and no strength)
//   psnr, ssim         the attacked picture against the marked one
//   bitErrorRate       hidden: payload bits read back wrong / 8 w h;
//                      robust: raw coded bits read wrong (before decoding) / all
//   nc, ncc, header, exact   hidden only (TAttackOutcome)
//   read               robust only: the payload came back exactly
struct TBenchColumn {
  const char* key;      // "psnr"
  int decimals;         // in a table of text; -1: the shortest exact text
  const char* none;     // a table's text where the figure does not exist
  bool hidden, robust;  // a column of that scheme's rows
};
inline constexpr std::size_t kBenchColumnCount = 10;
extern const std::array<TBenchColumn, kBenchColumnCount> kBenchColumns;
// The columns of a scheme's rows, as indices into kBenchColumns.
std::vector<std::size_t> BenchColumnsOf(TMarkScheme scheme);

// One row's value in a column: a word (the attack), a number (none where it
// does not exist) or a flag.
struct TBenchCell {
  std::string word;
  std::optional<double> number;
  std::optional<bool> flag;
  bool undefined = false;  // no number because none can be measured (another size)
};
// Every column's cell; those of the other scheme's columns are empty.
std::array<TBenchCell, kBenchColumnCount> BenchCells(const TAttackOutcome& row);
std::string BenchCellJson(const TBenchCell& cell);
// As a table of text shows it: flags "yes" and "no"; "-" where undefined.
std::string BenchCellText(const TBenchColumn& column, const TBenchCell& cell);

// {"source", "watermark", "seed", "attacks": [{"attack", "strength", "psnr",
// "ssim", "bitErrorRate", "nc", "ncc", "header", "exact"}, ...]}; strength
// null for attacks that take none, figures null where they do not exist.
// BenchJson on one line; WriteBenchJson a row a line.
TJsonMembers BenchJson(const std::string& source, const std::string& watermark, std::uint64_t seed,
                       const std::vector<TAttackOutcome>& rows);
void WriteBenchJson(std::ostream& out, const std::string& source, const std::string& watermark, std::uint64_t seed,
                    const std::vector<TAttackOutcome>& rows);
// The robust mark's: {"source", "scheme": "robust", "payload", "seed",
// "attacks": [{"attack", "strength", "psnr", "ssim", "bitErrorRate",
// "read"}, ...]}; payload as the user gave it (text, or the number).
TJsonMembers RobustBenchJson(const std::string& source, const std::string& payload, std::uint64_t seed,
                             const std::vector<TAttackOutcome>& rows);
void WriteRobustBenchJson(std::ostream& out, const std::string& source, const std::string& payload, std::uint64_t seed,
                          const std::vector<TAttackOutcome>& rows);
// A heading line, then one line per row, the scheme's columns (hidden:
// attack, strength, psnr, ssim, bitErrorRate, nc, ncc, header, exact);
// empty fields for null, booleans true and false.
void WriteBenchCsv(std::ostream& out, const std::vector<TAttackOutcome>& rows,
                   TMarkScheme scheme = TMarkScheme::Hidden);
// {"source", "marked", "sameSize", "whole", "tamperedPixels", "box": {"x",
// "y", "width", "height"} or null, "tamperedCarriers": n or null}.
TJsonMembers WholenessJson(const std::string& source, const std::string& marked, const TWholeness& w);
void WriteWholenessJson(std::ostream& out, const std::string& source, const std::string& marked, const TWholeness& w);

}  // namespace tessaly
