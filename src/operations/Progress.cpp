/*
 * Relays an engine pass's stages and steps to an IProgress, and ends the pass by throwing
 * ECancelled out of the engine's own calls.
 */
#include "operations/Progress.h"

namespace tessaly {

void StopIfCancelled(const IProgress* progress) {
  if (progress && progress->Cancelled()) throw ECancelled();
}

void TBusyProgress::SetStatus(const std::string& text) {
  if (!progress_) return;
  progress_->Status(text);
  progress_->Progress(static_cast<std::size_t>(position_.Position), static_cast<std::size_t>(position_.Max));
  StopIfCancelled(progress_);
}

void TBusyProgress::StepProgress() {
  if (!progress_) return;
  position_.Step();
  ProcessMessages();
}

void TBusyProgress::ProcessMessages() {
  // StepProgress adds to this count too, and it runs on across stages; between reports only
  // SetStatus notices a cancel.
  if (!progress_ || ++calls_ % 4096 != 0) return;
  progress_->Progress(static_cast<std::size_t>(position_.Position), static_cast<std::size_t>(position_.Max));
  StopIfCancelled(progress_);
}

}  // namespace tessaly
