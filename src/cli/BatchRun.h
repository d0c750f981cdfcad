// Running a batch: the pictures on N threads through one command's batch
// work, one JSON line each, a progress bar on a terminal.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/Command.h"

namespace tessaly {

class TBitmap;

struct TBatchSettings {
  unsigned threads = 1;
  bool skipExisting = false;
  bool progress = false;
  bool showInputB = false;  // each line names the partner as inputB
};

struct TBatchTally {
  std::size_t done = 0, failed = 0, skipped = 0;
  double seconds = 0;
};

// Every job, each on one of the threads with one picture at a time: at most
// settings.threads pictures are held at once. Each job's JSON line goes to
// lines as soon as it ends; the progress bar to err.
TBatchTally RunBatch(const std::vector<TBatchJob>& jobs, const IBatchWork& work, const TBatchSettings& settings,
                     std::ostream& lines, std::ostream& err);

}  // namespace tessaly
