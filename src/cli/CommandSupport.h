// What the picture commands share: the checks before any work, and the
// progress bar of one run.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "engine/CryptEngine.h"
#include "operations/Progress.h"
#include "operations/Validation.h"
#include "robust/RobustMark.h"

namespace tessaly {

class TCliIo;
class TCliArgs;

// A value checked by the operations' rules (Validation.h), their refusal
// being a wrong command line: EUsage.
template <class F>
auto UsageOf(F&& check) {
  try {
    return check();
  } catch (const ERefused& e) {
    throw EUsage{e.Message()};
  }
}

// The robust mark's key: --key, the first line of --key-file, or the public
// default. EUsage for both options or an empty key; EPlatformError when the
// key file cannot be read.
std::string RobustKeyOf(const TCliArgs& args);
// The robust mark's payload: --text or --id, one of them. EUsage otherwise,
// or for a payload the mark cannot carry; command names the command.
TRobustPayload RobustPayloadOf(const TCliArgs& args, const std::string& command);

// The one progress bar of the command line: 20 cells and a text on one
// terminal line, drawn over itself, and wiped when done. Not for several
// threads at once: callers that share one hold their own lock.
class TProgressLine {
 public:
  TProgressLine(std::ostream& err, bool enabled, std::chrono::milliseconds every)
      : err_(err), enabled_(enabled), every_(every) {}
  ~TProgressLine() { Clear(); }
  TProgressLine(const TProgressLine&) = delete;
  TProgressLine& operator=(const TProgressLine&) = delete;
  // done of all cells' worth, then text; skipped when the last drawing is
  // less than `every` old, unless forced.
  void Show(std::size_t done, std::size_t all, const std::string& text, bool force = false);
  void Clear();

 private:
  std::ostream& err_;
  const bool enabled_;
  const std::chrono::milliseconds every_;
  bool drawn_ = false;
  std::chrono::steady_clock::time_point last_{};
};

// The progress of one operation on the terminal: the stage's text, redrawn
// at most every `every`; with a count, "DONE/ALL NOUN" instead ("3/12
// attacks"), redrawn at each step.
class TTerminalProgress final : public IProgress {
 public:
  TTerminalProgress(std::ostream& err, bool enabled, std::chrono::milliseconds every = std::chrono::milliseconds(50),
                    std::string counted = {})
      : line_(err, enabled, every), counted_(std::move(counted)) {}
  void Status(const std::string& text) override;
  void Progress(std::size_t done, std::size_t all) override;
  void Finish() { line_.Clear(); }

 private:
  TProgressLine line_;
  const std::string counted_;
  std::string status_;
  std::size_t done_ = 0, all_ = 1;
};

}  // namespace tessaly
