// What the engine's passes need of whoever runs them: a status text, a
// progress step, a checkpoint between steps, and the result.
#pragma once

#include <string>

#include "pictures/Bitmap.h"

namespace tessaly {

class IBusyIndicator {
 public:
  virtual ~IBusyIndicator() = default;
  // The status text of the stage that starts now.
  virtual void SetStatus(const std::string& text) = 0;
  // One step of the progress bar (see TProgressPosition), then ProcessMessages.
  virtual void StepProgress() = 0;
  // A checkpoint of the pass, on the thread that runs it: the runner may stop
  // the pass here (by throwing), or let the windows take in the record lists
  // so far. Called once per row or record: an implementation decides how
  // often that really does work.
  virtual void ProcessMessages() = 0;
  // The picture a pass made (the marked picture, or the watermark got back),
  // once it is complete; it stays the engine's.
  virtual void ResultReady(const TBitmap& bitmap) = 0;
};

// The progress bar's position: at Max it starts over at 0, then advances by 1,
// so it runs through 1 .. Max and is never reset between commands.
struct TProgressPosition {
  int Position = 0;
  int Max = 100;
  void Step() {
    if (Position == Max) Position = 0;
    ++Position;
  }
};

// For headless runs: keeps the position and the texts, shows nothing.
class TSilentBusyIndicator : public IBusyIndicator {
 public:
  void SetStatus(const std::string& text) override { Status = text; }
  void StepProgress() override { Progress.Step(); }
  void ProcessMessages() override {}
  void ResultReady(const TBitmap&) override {}

  std::string Status;
  TProgressPosition Progress;
};

}  // namespace tessaly
