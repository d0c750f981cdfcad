// Running a batch: the pictures on N threads, one JSON line each, a progress
// bar on a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "analysis/Attacks.h"

namespace tessaly {

class TBitmap;

enum class TBatchAction { Encrypt, Decrypt, Compare, Info, Analyze, Attack };

struct TBatchJob {
  std::string input;
  std::string inputB;  // decrypt: the source; compare: picture B
  std::string output;  // encrypt, decrypt
  std::string fault;   // why it cannot run, found while pairing
};

struct TBatchSettings {
  TBatchAction action = TBatchAction::Info;
  unsigned threads = 1;
  bool skipExisting = false;
  bool report = false;
  bool progress = false;
  const TBitmap* watermark = nullptr;  // encrypt, attack
  std::string watermarkFile;           // attack
  std::vector<TAttackSpec> attacks;    // attack
  std::uint64_t seed = 1;              // attack
};

struct TBatchTally {
  std::size_t done = 0, failed = 0, skipped = 0;
  double seconds = 0;
};

// A string as a JSON string literal.
std::string JsonText(const std::string& text);

// Every job, each on one of the threads with one picture at a time: at most
// settings.threads pictures are held at once. Each job's JSON line goes to
// lines as soon as it ends; the progress bar to err.
TBatchTally RunBatch(const std::vector<TBatchJob>& jobs, const TBatchSettings& settings, std::ostream& lines,
                     std::ostream& err);

}  // namespace tessaly
