// What the picture commands share: the checks before any work, and the
// progress bar of one run.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/BusyIndicator.h"
#include "robust/RobustMark.h"

namespace tessaly {

// A file a command reads or writes, with the role the user knows it by.
struct TRoleFile {
  std::string role;  // "source", "output", "list file"
  std::string path;
};

// Whether two names lead to one file: the same device and inode when both
// exist, the same resolved path when neither does yet.
bool SameFile(const std::string& a, const std::string& b);

// The first of written that is one of read or another of written, as the
// error to show ("the output X is the source Y; saving would replace the
// source"); empty when none is. A device or FIFO written is never a clash.
std::string WriteClash(const std::vector<TRoleFile>& read, const std::vector<TRoleFile>& written);

class TCliIo;
class TCliArgs;

// The robust mark's key: --key, the first line of --key-file, or the public
// default. EUsage for both options or an empty key; EPlatformError when the
// key file cannot be read.
std::string RobustKeyOf(const TCliArgs& args);
// The robust mark's payload: --text or --id, one of them. EUsage otherwise,
// or for a payload the mark cannot carry; command names the command.
TRobustPayload RobustPayloadOf(const TCliArgs& args, const std::string& command);

// Refuses, before any work, a write that would replace a file read or another
// file written, and a picture (the first written) in a format not written.
// Returns 1 when refused (said on io.err), else 0.
int RefuseWrites(const TCliIo& io, const std::vector<TRoleFile>& read, const std::vector<TRoleFile>& written);

// The three list files of --lists DIR, in the order they are written.
std::vector<TRoleFile> ListFiles(const std::string& dir);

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

// The progress of one Encrypt or Decrypt, redrawn at most every 50 ms.
class TTerminalProgress final : public IBusyIndicator {
 public:
  TTerminalProgress(std::ostream& err, bool enabled)
      : line_(err, enabled, std::chrono::milliseconds(50)), enabled_(enabled) {}
  void SetStatus(const std::string& text) override;
  void StepProgress() override;
  void ProcessMessages() override;
  void ResultReady(const TBitmap&) override {}
  void Finish() { line_.Clear(); }

 private:
  TProgressLine line_;
  const bool enabled_;
  std::string status_;
  TProgressPosition progress_;
  unsigned calls_ = 0;
};

}  // namespace tessaly
