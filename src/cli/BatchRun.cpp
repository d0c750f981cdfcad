#include "cli/BatchRun.h"

#include <sys/stat.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <ostream>
#include <semaphore>
#include <sstream>
#include <thread>

#include "analysis/Wholeness.h"
#include "cli/AnalysisRun.h"
#include "cli/CryptRun.h"
#include "cli/FiguresCommands.h"
#include "engine/CryptEngine.h"
#include "engine/Marking.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"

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

// Each save in progress takes a watch place of the interrupt guard, and a
// save without one could leave its temporary file behind when interrupted.
std::counting_semaphore<> gSaves(12);

void Save(const TBitmap& picture, const std::string& path) {
  gSaves.acquire();
  try {
    picture.SaveToFile(path);
  } catch (...) {
    gSaves.release();
    throw;
  }
  gSaves.release();
}

// The members of the single command's JSON object, without its braces, on
// one line (a line end can only stand between values: strings escape theirs).
std::string Members(const std::string& object) {
  const std::size_t open = object.find('{'), close = object.rfind('}');
  if (open == std::string::npos || close == std::string::npos || close <= open + 1) return {};
  std::string members = object.substr(open + 1, close - open - 1);
  std::erase(members, '\n');
  return members;
}

// Does one job; returns the JSON members the single command would print.
std::string Work(const TBatchJob& job, const TBatchSettings& s) {
  std::ostringstream json;
  if (s.action == TBatchAction::Compare) {
    WriteComparison(job.input, job.inputB, true, json);
  } else if (s.action == TBatchAction::Info) {
    WriteInfo(job.input, true, json);
  } else if (s.action == TBatchAction::Analyze) {
    WriteAnalysis(job.input, true, json);
  } else if (s.action == TBatchAction::Attack) {
    WriteSourceBench(job.input, s.watermarkFile, *s.watermark, s.attacks, s.seed, json);
  } else {
    const bool encrypt = s.action == TBatchAction::Encrypt;
    const TMarking m = encrypt ? MarkPicture(LoadPictureFile(job.input), *s.watermark)
                               : ExtractWatermark(LoadPictureFile(job.inputB), LoadPictureFile(job.input));
    Save(*(encrypt ? m.Embedded : m.Extracted), job.output);
    if (encrypt && s.report) WriteEncryptReport(*m.Source, *m.Watermark, *m.Embedded, true, json);
    if (!encrypt) {
      const auto changed = CheckWholeness(*m.Source, *m.Embedded).TamperedPixels;
      json << "{\"tamperedPixels\": " << (changed ? std::to_string(*changed) : "null") << "}";
    }
  }
  return Members(json.str());
}

struct Outcome {
  const char* status = "ok";
  std::string error, members;
};

Outcome Attempt(const TBatchJob& job, const TBatchSettings& s) {
  Outcome o;
  struct stat st {};
  if (!job.fault.empty()) {
    o.error = job.fault;
  } else if (s.skipExisting && !job.output.empty() && ::stat(job.output.c_str(), &st) == 0) {
    o.status = "skipped";
    return o;
  } else {
    try {
      o.members = Work(job, s);
      return o;
    } catch (const EPlatformError& e) {
      o.error = DisplayText(e.Message()) + (e.Reason().empty() ? "" : ": " + e.Reason());
    } catch (const ERefused& e) {
      o.error = e.Message();
    } catch (const std::bad_alloc&) {
      o.error = DisplayText(msg::kOutOfMemory);
    } catch (const std::exception& e) {
      o.error = e.what();
    }
  }
  o.status = "failed";
  return o;
}

std::string Line(const TBatchJob& job, const TBatchSettings& s, const Outcome& o, long long ms) {
  std::string line = "{\"input\": " + JsonText(job.input);
  if (s.action == TBatchAction::Compare) line += ", \"inputB\": " + JsonText(job.inputB);
  line += ", \"output\": " + (job.output.empty() ? std::string("null") : JsonText(job.output));
  line += ", \"status\": \"" + std::string(o.status) + "\", \"error\": ";
  line += o.error.empty() ? std::string("null") : JsonText(o.error);
  line += ", \"ms\": " + std::to_string(ms);
  if (!o.members.empty()) line += ", " + o.members;
  return line + "}\n";
}

// The shared state of the workers: the next job, the tally, the output.
class TBatch {
 public:
  TBatch(const std::vector<TBatchJob>& jobs, const TBatchSettings& s, std::ostream& lines, std::ostream& err)
      : jobs_(jobs), s_(s), lines_(lines), err_(err) {}

  void Work() {
    for (std::size_t i = next_++; i < jobs_.size(); i = next_++) {
      const auto start = Clock::now();
      const Outcome o = Attempt(jobs_[i], s_);
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
      try {
        Report(Line(jobs_[i], s_, o, ms), o.status);
      } catch (const std::bad_alloc&) {
        const std::lock_guard lock(mutex_);  // no line without memory; the tally still counts it
        ++tally_.failed;
      }
    }
  }
  TBatchTally Tally() {
    EndProgress();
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
  void EndProgress() {
    if (s_.progress && drawn_) err_ << "\r\033[K" << std::flush;
  }

  const std::vector<TBatchJob>& jobs_;
  const TBatchSettings& s_;
  std::ostream& lines_;
  std::ostream& err_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  TBatchTally tally_;
  const Clock::time_point start_ = Clock::now();
  Clock::time_point drawnAt_{};
  bool drawn_ = false;
};

void TBatch::DrawProgress() {
  const auto now = Clock::now();
  const std::size_t ended = tally_.done + tally_.failed + tally_.skipped, all = jobs_.size();
  if (!s_.progress || (ended < all && now - drawnAt_ < std::chrono::milliseconds(100))) return;
  drawnAt_ = now;
  const double seconds = std::chrono::duration<double>(now - start_).count();
  const double rate = seconds > 0 ? static_cast<double>(ended) / seconds : 0;
  const long left = rate > 0 ? static_cast<long>(static_cast<double>(all - ended) / rate + 0.5) : 0;
  constexpr std::size_t kCells = 20;
  const std::size_t filled = all ? ended * kCells / all : kCells;
  char text[96];
  std::snprintf(text, sizeof text, "] %zu/%zu pictures, %.1f/s, %ld:%02ld left", ended, all, rate, left / 60,
                left % 60);
  err_ << "\r\033[K[" << std::string(filled, '#') << std::string(kCells - filled, ' ') << text << std::flush;
  drawn_ = true;
}

}  // namespace

std::string JsonText(const std::string& text) {
  std::string json = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      json += '\\';
      json += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      json += escape;
    } else {
      json += static_cast<char>(c);
    }
  }
  return json + "\"";
}

TBatchTally RunBatch(const std::vector<TBatchJob>& jobs, const TBatchSettings& settings, std::ostream& lines,
                     std::ostream& err) {
  KeepBigBuffers();
  TBatch batch(jobs, settings, lines, err);
  std::vector<std::thread> helpers;
  // This thread is a worker too; a helper that cannot start leaves its share to the others.
  for (unsigned i = 1; i < settings.threads && i < jobs.size(); ++i) {
    try {
      helpers.emplace_back([&batch] { batch.Work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
  batch.Work();
  for (std::thread& t : helpers) t.join();
  return batch.Tally();
}

}  // namespace tessaly
