// Progress and cancel of a long operation, one small interface for every
// front end: the command line's progress bar, the program's job runner and
// the Python module (Ctrl-C) each implement it once; the operations report
// through it and poll it.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <string>

#include "engine/BusyIndicator.h"

namespace tessaly {

class IProgress {
 public:
  virtual ~IProgress() = default;
  // The text of the stage that starts now ("Sorting..").
  virtual void Status(const std::string& text) { (void)text; }
  // done of all steps are done; all is 0 when the count is not known.
  // Called from the operation's threads, one at a time.
  virtual void Progress(std::size_t done, std::size_t all) {
    (void)done;
    (void)all;
  }
  // A remark for the user found along the way, said before the operation
  // goes on (the marked picture given to the attack bench is not whole).
  virtual void Note(const std::string& text) { (void)text; }
  // True once whoever started the operation wants it stopped. Polled from
  // any of the operation's threads: an implementation answers quickly.
  virtual bool Cancelled() const { return false; }
};

// An operation stopped because IProgress::Cancelled said so. Nothing it would
// have written is left behind.
class ECancelled : public std::exception {
 public:
  const char* what() const noexcept override { return "cancelled"; }
};

// Throws ECancelled when progress (may be null) asks to stop.
void StopIfCancelled(const IProgress* progress);

// A progress that shows nothing and is cancelled by Cancel(), from any
// thread: for a caller that only needs to stop an operation.
class TCancelFlag : public IProgress {
 public:
  void Cancel() { cancelled_.store(true, std::memory_order_relaxed); }
  bool Cancelled() const override { return cancelled_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> cancelled_{false};
};

// The engine's passes report to an IBusyIndicator; this one passes their
// stages and steps on to an IProgress (null: to nothing) and ends the pass
// with ECancelled when it asks to stop. The engine calls ProcessMessages
// once per row or record: only every 4096th call reaches the progress.
class TBusyProgress final : public IBusyIndicator {
 public:
  explicit TBusyProgress(IProgress* progress) : progress_(progress) {}
  void SetStatus(const std::string& text) override;
  void StepProgress() override;
  void ProcessMessages() override;
  void ResultReady(const TBitmap&) override {}

 private:
  IProgress* const progress_;
  TProgressPosition position_;
  unsigned calls_ = 0;
};

}  // namespace tessaly
