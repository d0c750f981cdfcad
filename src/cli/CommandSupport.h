// What the picture commands share: the checks before any work, and the
// progress bar of one run.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>
#include <vector>

#include "engine/BusyIndicator.h"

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

// Refuses, before any work, a write that would replace a file read or another
// file written, and a picture (the first written) in a format not written.
// Returns 1 when refused (said on io.err), else 0.
int RefuseWrites(const TCliIo& io, const std::vector<TRoleFile>& read, const std::vector<TRoleFile>& written);

// The three list files of --lists DIR, in the order they are written.
std::vector<TRoleFile> ListFiles(const std::string& dir);

// A progress bar on a terminal, redrawn at most every 50 ms.
class TTerminalProgress final : public IBusyIndicator {
 public:
  TTerminalProgress(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
  ~TTerminalProgress() override { Finish(); }
  void SetStatus(const std::string& text) override;
  void StepProgress() override;
  void ProcessMessages() override;
  void ResultReady(const TBitmap&) override {}
  void Finish();

 private:
  void Draw(bool force);

  std::ostream& err_;
  bool enabled_;
  bool drawn_ = false;
  std::string status_;
  TProgressPosition progress_;
  unsigned calls_ = 0;
  std::chrono::steady_clock::time_point last_{};
};

}  // namespace tessaly
