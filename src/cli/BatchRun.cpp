#include "cli/BatchRun.h"

#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <chrono>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <sstream>

#include "cli/CommandSupport.h"
#include "operations/Failure.h"
#include "pictures/Bitmap.h"
#include "platform/Error.h"
#include "platform/WorkPool.h"

namespace tessaly {

namespace {

using Clock = std::chrono::steady_clock;

// Each picture allocates the same few big buffers. glibc gives buffers this
// big back to the kernel when freed (own mappings, or trimming the heap's
// top), and the next picture then faults every page in anew: a third of a
// small picture's time. Kept in the heap they are reused; the heap never
// holds more than the batch's peak.
void KeepBigBuffers() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // glibc's largest
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

struct Outcome {
  const char* status = "ok";
  std::string error, members;
};

Outcome Attempt(const TBatchJob& job, const IBatchWork& work, const TBatchSettings& s) {
  Outcome o;
  struct stat st {};
  if (!job.fault.empty()) {
    o.error = job.fault;
  } else if (s.skipExisting && !job.output.empty() && ::stat(job.output.c_str(), &st) == 0) {
    o.status = "skipped";
    return o;
  } else {
    try {
      o.members = work.Run(job).Text();
      return o;
    } catch (...) {
      o.error = FailureText(std::current_exception());
    }
  }
  o.status = "failed";
  return o;
}

std::string Line(const TBatchJob& job, const TBatchSettings& s, const Outcome& o, long long ms) {
  TJsonMembers line;
  line.Add("input", JsonString(job.input));
  if (s.showInputB) line.Add("inputB", JsonString(job.inputB));
  line.Add("output", job.output.empty() ? "null" : JsonString(job.output));
  line.Add("status", JsonString(o.status));
  line.Add("error", o.error.empty() ? "null" : JsonString(o.error));
  line.Add("ms", JsonNumber(std::int64_t{ms}));
  if (!o.members.empty()) return "{" + line.Text() + ", " + o.members + "}\n";
  return line.Object() + "\n";
}

// The shared state of the workers: the next job, the tally, the output.
class TBatch {
 public:
  TBatch(const std::vector<TBatchJob>& jobs, const IBatchWork& work, const TBatchSettings& s, std::ostream& lines,
         std::ostream& err)
      : jobs_(jobs), work_(work), s_(s), lines_(lines), progress_(err, s.progress, std::chrono::milliseconds(100)) {}

  void Do(std::size_t i) {
    const auto start = Clock::now();
    const Outcome o = Attempt(jobs_[i], work_, s_);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    try {
      Report(Line(jobs_[i], s_, o, ms), o.status);
    } catch (const std::bad_alloc&) {
      const std::lock_guard lock(mutex_);  // no line without memory; the tally still counts it
      ++tally_.failed;
    }
  }
  TBatchTally Tally() {
    progress_.Clear();
    tally_.seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    return tally_;
  }

 private:
  void Report(const std::string& line, const char* status) {
    const std::lock_guard lock(mutex_);
    lines_ << line << std::flush;
    std::size_t& count = status[0] == 'o' ? tally_.done : status[0] == 's' ? tally_.skipped : tally_.failed;
    ++count;
    DrawProgress();
  }
  void DrawProgress();

  const std::vector<TBatchJob>& jobs_;
  const IBatchWork& work_;
  const TBatchSettings& s_;
  std::ostream& lines_;
  TProgressLine progress_;
  std::mutex mutex_;
  TBatchTally tally_;
  const Clock::time_point start_ = Clock::now();
};

void TBatch::DrawProgress() {
  const std::size_t ended = tally_.done + tally_.failed + tally_.skipped, all = jobs_.size();
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(ended) / seconds : 0;
  const long left = rate > 0 ? static_cast<long>(static_cast<double>(all - ended) / rate + 0.5) : 0;
  char text[96];
  std::snprintf(text, sizeof text, "%zu/%zu pictures, %.1f/s, %ld:%02ld left", ended, all, rate, left / 60, left % 60);
  progress_.Show(ended, all, text, ended == all);
}

}  // namespace

TBatchTally RunBatch(const std::vector<TBatchJob>& jobs, const IBatchWork& work, const TBatchSettings& settings,
                     std::ostream& lines, std::ostream& err) {
  KeepBigBuffers();
  TBatch batch(jobs, work, settings, lines, err);
  // At most settings.threads pictures at once; a helper thread that cannot
  // start leaves its share to the others.
  ShareItems(jobs.size(), {settings.threads}, [&batch](std::size_t i) { batch.Do(i); });
  return batch.Tally();
}

}  // namespace tessaly
