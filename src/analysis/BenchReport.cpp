#include "analysis/BenchReport.h"

#include <charconv>
#include <cstdio>
#include <optional>

namespace tessaly {

namespace {


std::string Json(const std::optional<double>& v) { return JsonNumber(v); }
std::string Json(const std::optional<std::uint64_t>& v) { return v ? std::to_string(*v) : "null"; }
const char* Json(bool v) { return v ? "true" : "false"; }
std::string Csv(const std::optional<double>& v) { return v ? JsonNumber(*v) : ""; }

const char* const kColumns[] = {"attack", "strength", "psnr", "ssim", "bitErrorRate", "nc", "ncc", "header", "exact"};

// The row's fields in column order, as JSON values or CSV fields.
std::vector<std::string> Fields(const TAttackOutcome& r, bool json) {
  const auto f = json ? [](const std::optional<double>& v) { return Json(v); }
                      : [](const std::optional<double>& v) { return Csv(v); };
  const std::string name = FamilyOf(r.Attack.Kind).Name;
  return {json ? JsonString(name) : name, f(r.Attack.Strength), f(r.Psnr), f(r.Ssim), f(r.BitErrorRate),
          f(r.Nc), f(r.Ncc), Json(r.Header), Json(r.Exact)};
}

}  // namespace

void WriteBenchJson(std::ostream& out, const std::string& source, const std::string& watermark, std::uint64_t seed,
                    const std::vector<TAttackOutcome>& rows) {
  out << "{\"source\": " << JsonString(source) << ", \"watermark\": " << JsonString(watermark)
      << ", \"seed\": " << seed << ", \"attacks\": [";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> fields = Fields(rows[i], true);
    out << (i ? ",\n  {" : "\n  {");
    for (std::size_t c = 0; c < fields.size(); ++c) out << (c ? ", \"" : "\"") << kColumns[c] << "\": " << fields[c];
    out << '}';
  }
  out << (rows.empty() ? "]}\n" : "\n]}\n");
}

void WriteBenchCsv(std::ostream& out, const std::vector<TAttackOutcome>& rows) {
  for (std::size_t c = 0; c < std::size(kColumns); ++c) out << (c ? "," : "") << kColumns[c];
  out << '\n';
  for (const TAttackOutcome& r : rows) {
    const std::vector<std::string> fields = Fields(r, false);
    for (std::size_t c = 0; c < fields.size(); ++c) out << (c ? "," : "") << fields[c];
    out << '\n';
  }
}

void WriteWholenessJson(std::ostream& out, const std::string& source, const std::string& marked, const TWholeness& w) {
  out << "{\"source\": " << JsonString(source) << ", \"marked\": " << JsonString(marked)
      << ", \"sameSize\": " << Json(w.SameSize) << ", \"whole\": " << Json(w.Whole())
      << ", \"tamperedPixels\": " << Json(w.TamperedPixels) << ", \"box\": ";
  if (w.Box)
    out << "{\"x\": " << w.Box->X << ", \"y\": " << w.Box->Y << ", \"width\": " << w.Box->Width
        << ", \"height\": " << w.Box->Height << '}';
  else
    out << "null";
  out << ", \"tamperedCarriers\": " << Json(w.TamperedCarriers) << "}\n";
}

}  // namespace tessaly
