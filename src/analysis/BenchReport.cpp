/*
 * Writes the bench's outcomes as JSON, CSV and cells for a text table, and the wholeness check as
 * JSON. BenchCells turns an outcome into one cell per column, and BenchColumnsOf says which
 * columns the scheme shows; the writers join the two by column index. Each JSON report comes in
 * two forms, members for a caller to build on and text written to a stream. The column table is
 * constant and nothing else is shared.
 */
#include "analysis/BenchReport.h"

#include <optional>

#include "analysis/FiguresText.h"

namespace tessaly {

// The order is fixed by BenchCells, which fills its cells by position and refers to psnr and ssim
// as 2 and 3. A new column needs its cell at the same place and a higher kBenchColumnCount. Only
// psnr has a none text of "inf": equal pictures have no finite figure.
const std::array<TBenchColumn, kBenchColumnCount> kBenchColumns = {{{"attack", -1, "-", true, true},
                                                                    {"strength", -1, "-", true, true},
                                                                    {"psnr", 2, "inf", true, true},
                                                                    {"ssim", 4, "-", true, true},
                                                                    {"bitErrorRate", 6, "-", true, true},
                                                                    {"nc", 4, "-", true, false},
                                                                    {"ncc", 4, "-", true, false},
                                                                    {"header", -1, "-", true, false},
                                                                    {"exact", -1, "-", true, false},
                                                                    {"read", -1, "-", false, true}}};

// The indices rise and start with 0, the attack column, for both schemes; WriteBenchCsv counts on
// that for its commas. Hidden gives 0 to 8, robust 0 to 4 and 9.
std::vector<std::size_t> BenchColumnsOf(TMarkScheme scheme) {
  std::vector<std::size_t> columns;
  for (std::size_t c = 0; c < kBenchColumnCount; ++c)
    if (scheme == TMarkScheme::Hidden ? kBenchColumns[c].hidden : kBenchColumns[c].robust) columns.push_back(c);
  return columns;
}

std::array<TBenchCell, kBenchColumnCount> BenchCells(const TAttackOutcome& r) {
  const auto number = [](const std::optional<double>& v) { return TBenchCell{{}, v, {}, false}; };
  const auto flag = [](bool v) { return TBenchCell{{}, {}, v, false}; };
  // A chain has a strength for each step, so no single number fits the strength column. Its whole
  // name goes in the attack column instead, as "resize:0.75+jpeg:75".
  const bool chain = !r.Attack.Then.empty();
  std::array<TBenchCell, kBenchColumnCount> cells = {
      TBenchCell{chain ? r.Attack.Name() : FamilyOf(r.Attack.Kind).Name, {}, {}, false},
      number(chain ? std::nullopt : r.Attack.Strength),
      number(r.Psnr),
      number(r.Ssim),
      number(r.BitErrorRate),
      number(r.Nc),
      number(r.Ncc),
      flag(r.Header),
      flag(r.Exact),
      flag(r.Read)};
  // Pictures of different sizes cannot be compared pixel by pixel. The mark tells this case from a
  // missing psnr that means infinity.
  cells[2].undefined = cells[3].undefined = !r.SameSize;
  // Cleared by the row's own scheme, so that a flag left at false in a hidden row does not show up
  // as a failed read.
  for (std::size_t c = 0; c < kBenchColumnCount; ++c)
    if (!(r.Scheme == TMarkScheme::Hidden ? kBenchColumns[c].hidden : kBenchColumns[c].robust)) cells[c] = {};
  return cells;
}

std::string BenchCellJson(const TBenchCell& cell) {
  // A flag is tested by its presence, not its value, so false is still written. A cell with
  // neither flag nor word passes its number on even when it is missing.
  if (cell.flag) return JsonBool(*cell.flag);
  if (!cell.word.empty()) return JsonString(cell.word);
  return JsonNumber(cell.number);
}

std::string BenchCellText(const TBenchColumn& column, const TBenchCell& cell) {
  if (cell.flag) return *cell.flag ? "yes" : "no";
  if (!cell.word.empty()) return cell.word;
  // This is where the two kinds of missing figure part: a psnr without a number shows "-" when the
  // sizes differ and "inf" when they agree. JSON and CSV write both alike.
  if (!cell.number) return cell.undefined ? "-" : column.none;
  // Negative decimals ask for the shortest exact text, as the strength column does: 0.75 stays
  // 0.75, while psnr is shown with 2 places.
  return column.decimals < 0 ? JsonNumber(*cell.number) : FixedText(*cell.number, column.decimals);
}

namespace {

std::string RowJson(const TAttackOutcome& row, const std::vector<std::size_t>& columns) {
  const std::array<TBenchCell, kBenchColumnCount> cells = BenchCells(row);
  TJsonMembers members;
  // Cells are indexed by column number, not by position in the list, so robust rows go from 4
  // straight to 9.
  for (const std::size_t c : columns) members.Add(kBenchColumns[c].key, BenchCellJson(cells[c]));
  return members.Object();
}

// The attacks array, each row after `separator`.
std::string AttacksJson(const std::vector<TAttackOutcome>& rows, TMarkScheme scheme, const char* separator,
                        const char* end) {
  const std::vector<std::size_t> columns = BenchColumnsOf(scheme);
  std::string text = "[";
  // The comma goes before the separator, so with a line break as separator it ends the previous
  // row's line.
  for (std::size_t i = 0; i < rows.size(); ++i)
    text += (i ? "," : "") + std::string(separator) + RowJson(rows[i], columns);
  // The end text is left out when there are no rows, so both layouts then give a plain "[]".
  return text + (rows.empty() ? "" : end) + "]";
}

// Returned as open members, so that the one-line and the row-a-line forms share the head and each
// adds its attacks last.
TJsonMembers BenchHead(const std::string& source, const std::string& watermark, std::uint64_t seed) {
  TJsonMembers members;
  members.Add("source", JsonString(source)).Add("watermark", JsonString(watermark)).Add("seed", JsonNumber(seed));
  return members;
}

// Unlike the hidden head, this one names its scheme, which lets a reader of the JSON tell the two
// reports apart.
TJsonMembers RobustHead(const std::string& source, const std::string& payload, std::uint64_t seed) {
  TJsonMembers members;
  members.Add("source", JsonString(source))
      .Add("scheme", JsonString("robust"))
      .Add("payload", JsonString(payload))
      .Add("seed", JsonNumber(seed));
  return members;
}

}  // namespace

TJsonMembers BenchJson(const std::string& source, const std::string& watermark, std::uint64_t seed,
                       const std::vector<TAttackOutcome>& rows) {
  return BenchHead(source, watermark, seed).Add("attacks", AttacksJson(rows, TMarkScheme::Hidden, " ", ""));
}

void WriteBenchJson(std::ostream& out, const std::string& source, const std::string& watermark, std::uint64_t seed,
                    const std::vector<TAttackOutcome>& rows) {
  out << BenchHead(source, watermark, seed)
             .Add("attacks", AttacksJson(rows, TMarkScheme::Hidden, "\n  ", "\n"))
             .Object()
      << "\n";
}

TJsonMembers RobustBenchJson(const std::string& source, const std::string& payload, std::uint64_t seed,
                             const std::vector<TAttackOutcome>& rows) {
  return RobustHead(source, payload, seed).Add("attacks", AttacksJson(rows, TMarkScheme::Robust, " ", ""));
}

void WriteRobustBenchJson(std::ostream& out, const std::string& source, const std::string& payload, std::uint64_t seed,
                          const std::vector<TAttackOutcome>& rows) {
  out << RobustHead(source, payload, seed).Add("attacks", AttacksJson(rows, TMarkScheme::Robust, "\n  ", "\n")).Object()
      << "\n";
}

void WriteBenchCsv(std::ostream& out, const std::vector<TAttackOutcome>& rows, TMarkScheme scheme) {
  // The heading follows the scheme argument while BenchCells follows each row's own, so the rows
  // must be of that scheme. A hidden row under the robust heading would have an empty read field.
  const std::vector<std::size_t> columns = BenchColumnsOf(scheme);
  // The comma hangs on the column index: only column 0, which comes first, goes without.
  for (const std::size_t c : columns) out << (c ? "," : "") << kBenchColumns[c].key;
  out << '\n';
  for (const TAttackOutcome& r : rows) {
    const std::array<TBenchCell, kBenchColumnCount> cells = BenchCells(r);
    for (const std::size_t c : columns) {
      const TBenchCell& cell = cells[c];
      // Words go out unquoted. They are attack names, built from family names, numbers, ':' and
      // '+', with no comma or quote among them.
      out << (c ? "," : "")
          << (cell.flag            ? JsonBool(*cell.flag)
              : !cell.word.empty() ? cell.word
              : cell.number        ? JsonNumber(*cell.number)
                                   : "");
    }
    out << '\n';
  }
}

TJsonMembers WholenessJson(const std::string& source, const std::string& marked, const TWholeness& w) {
  // A missing count becomes null and not 0, which would read as a check that found nothing
  // changed.
  const auto count = [](const std::optional<std::uint64_t>& v) { return v ? JsonNumber(*v) : std::string("null"); };
  TJsonMembers box;
  // Filled only when there is a box; without one the members stay empty and the key below gets
  // null instead of an empty object.
  if (w.Box)
    box.Add("x", JsonNumber(w.Box->X))
        .Add("y", JsonNumber(w.Box->Y))
        .Add("width", JsonNumber(w.Box->Width))
        .Add("height", JsonNumber(w.Box->Height));
  TJsonMembers members;
  members.Add("source", JsonString(source))
      .Add("marked", JsonString(marked))
      .Add("sameSize", JsonBool(w.SameSize))
      .Add("whole", JsonBool(w.Whole()))
      .Add("tamperedPixels", count(w.TamperedPixels))
      .Add("box", w.Box ? box.Object() : "null")
      .Add("tamperedCarriers", count(w.TamperedCarriers));
  return members;
}

void WriteWholenessJson(std::ostream& out, const std::string& source, const std::string& marked, const TWholeness& w) {
  // The whole object stands on one line, closed by a line break.
  out << WholenessJson(source, marked, w).Object() << "\n";
}

}  // namespace tessaly
