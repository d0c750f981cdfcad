// Removing the temporary files of saves in progress when the process is ended
// by SIGINT, SIGTERM or SIGHUP, so that an interrupted save leaves no partial
// file behind.
#pragma once

#include <cstddef>
#include <string>

namespace tessaly {

// How many files may be watched at once, by as many guards. A save beyond
// them goes on unwatched and can leave its temporary file behind when
// interrupted: whatever runs many saves at once keeps their number below it.
inline constexpr int kInterruptWatchPlaces = 16;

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
  // than the system's limit, the file is not watched. Guards on any threads
  // may watch and forget while a signal is handled: the handler removes only
  // a path that was being watched, whole, never one half rewritten.
  void Watch(const std::string& path);
  // Stops watching; the file stays.
  void Forget();
  // A signal arrived whose handler let the process go on: the file is gone.
  bool Interrupted() const;

 private:
  int slot_ = -1;
  unsigned long generation_ = 0;  // the slot's sequence count once our path was in place
};

}  // namespace tessaly
