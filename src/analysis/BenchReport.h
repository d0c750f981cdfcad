// The attack bench's rows and the wholeness check as JSON and CSV, the same
// for every caller. Numbers at their shortest exact (round-trip) text.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/AttackBench.h"
#include "analysis/Json.h"
#include "analysis/Wholeness.h"

namespace tessaly {

// {"source", "watermark", "seed", "attacks": [{"attack", "strength", "psnr",
// "ssim", "bitErrorRate", "nc", "ncc", "header", "exact"}, ...]}; strength
// null for attacks that take none, figures null where they do not exist.
void WriteBenchJson(std::ostream& out, const std::string& source, const std::string& watermark, std::uint64_t seed,
                    const std::vector<TAttackOutcome>& rows);
// A heading line, then one line per row: attack, strength, psnr, ssim,
// bitErrorRate, nc, ncc, header, exact; empty fields for null, booleans
// true and false.
void WriteBenchCsv(std::ostream& out, const std::vector<TAttackOutcome>& rows);
// {"source", "marked", "sameSize", "whole", "tamperedPixels", "box": {"x",
// "y", "width", "height"} or null, "tamperedCarriers": n or null}.
void WriteWholenessJson(std::ostream& out, const std::string& source, const std::string& marked, const TWholeness& w);

}  // namespace tessaly
