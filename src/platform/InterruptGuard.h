// Removing the temporary files of saves in progress when the process is ended
// by SIGINT, SIGTERM or SIGHUP, so that an interrupted save leaves no partial
// file behind.
#pragma once

#include <string>

namespace tessaly {

// While at least one guard lives, a handler for the three signals removes
// every watched file, then does what the process had arranged for the signal:
// ends it as the signal says (the default action), or calls the handler it had
// installed. A signal the process ignores stays ignored. The last guard to go
// puts the process's own dispositions back.
class TInterruptGuard {
 public:
  TInterruptGuard();
  ~TInterruptGuard();
  TInterruptGuard(const TInterruptGuard&) = delete;
  TInterruptGuard& operator=(const TInterruptGuard&) = delete;

  // From now on path is removed when a signal arrives (one path per guard; a
  // later call replaces it). With every watch place taken, or a path longer
  // than the system's limit, the file is not watched.
  void Watch(const std::string& path);
  // Stops watching; the file stays.
  void Forget();
  // A signal arrived whose handler let the process go on: the file is gone.
  bool Interrupted() const;

 private:
  int slot_ = -1;
};

}  // namespace tessaly
