// What attack, verify, analyze and their batch actions share.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "analysis/AttackBench.h"
#include "analysis/Attacks.h"
#include "cli/Command.h"
#include "operations/Operations.h"

namespace tessaly {

struct TWholeness;

extern const TOptionSyntax kAttacksOption, kSeedOption;

// --attacks, or byDefault when not given; EUsage for a list that cannot be run.
std::vector<TAttackSpec> AttackListOf(const TCliArgs& args, std::vector<TAttackSpec> byDefault = StandardAttacks());
// --seed, 1 when not given: a whole number from 0 to 2^64 - 1; EUsage otherwise.
std::uint64_t SeedOf(const TCliArgs& args);
// --jobs, one per core when not given: 1 to 4096; EUsage otherwise.
unsigned JobsOf(const TCliArgs& args);

// The bench's rows as a table of text, one line per attacked picture, the
// scheme's columns.
void WriteBenchTable(std::ostream& out, const std::vector<TAttackOutcome>& rows,
                     TMarkScheme scheme = TMarkScheme::Hidden);

// analyze FILE: the four estimates per channel and the histograms (JSON
// only). Throws EPlatformError when the file cannot be read, before writing.
void WriteAnalysis(const std::string& file, bool json, std::ostream& out);

// The JSON object of attack for a source and watermark given as files,
// Encrypt run first: what batch attack adds to its lines.
TJsonMembers SourceBenchJson(const std::string& source, const std::string& watermark, const TBitmap& watermarkPicture,
                             const std::vector<TAttackSpec>& attacks, std::uint64_t seed);

}  // namespace tessaly
