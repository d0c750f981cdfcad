#include "platform/InterruptGuard.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <mutex>

namespace tessaly {

namespace {

// Everything the signal handler reads lives in fixed static storage and is
// read through lock-free atomics, which are safe to use in a handler.
using Flag = std::atomic<std::sig_atomic_t>;
static_assert(Flag::is_always_lock_free);

enum : std::sig_atomic_t { kFree, kClaimed, kWatched };

struct Slot {
  Flag state{kFree};
  Flag interrupted{0};
  char path[PATH_MAX];
};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
constexpr int kSlotCount = 16;

Slot gSlots[kSlotCount];
struct sigaction gPrevious[kSignalCount];
bool gInstalled[kSignalCount];
std::mutex gMutex;  // guards gGuards and the (un)installing, never taken by the handler
int gGuards = 0;

void OnSignal(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  for (Slot& s : gSlots) {
    if (s.state.load() != kWatched) continue;
    ::unlink(s.path);
    s.interrupted.store(1);
  }
  int i = 0;
  while (i < kSignalCount - 1 && kSignals[i] != sig) ++i;
  const struct sigaction& previous = gPrevious[i];
  if (previous.sa_flags & SA_SIGINFO) {
    previous.sa_sigaction(sig, info, context);
  } else if (previous.sa_handler == SIG_DFL) {
    // End the process as the signal says: default action, delivered now.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    sigset_t set;
    ::sigemptyset(&set);
    ::sigaddset(&set, sig);
    ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  } else if (previous.sa_handler != SIG_IGN) {
    previous.sa_handler(sig);
  }
  errno = savedErrno;
}

bool IsOurs(const struct sigaction& a) { return (a.sa_flags & SA_SIGINFO) && a.sa_sigaction == &OnSignal; }

void Install() {
  struct sigaction ours {};
  ours.sa_sigaction = &OnSignal;
  ours.sa_flags = SA_SIGINFO | SA_RESTART;
  ::sigemptyset(&ours.sa_mask);
  for (int sig : kSignals) ::sigaddset(&ours.sa_mask, sig);
  for (int i = 0; i < kSignalCount; ++i) {
    struct sigaction current {};
    ::sigaction(kSignals[i], nullptr, &current);
    const bool ignored = !(current.sa_flags & SA_SIGINFO) && current.sa_handler == SIG_IGN;
    gInstalled[i] = !ignored && !IsOurs(current);
    if (!gInstalled[i]) continue;
    gPrevious[i] = current;
    ::sigaction(kSignals[i], &ours, nullptr);
  }
}

void Restore() {
  for (int i = 0; i < kSignalCount; ++i) {
    if (!gInstalled[i]) continue;
    struct sigaction current {};
    ::sigaction(kSignals[i], nullptr, &current);
    // A disposition that someone set meanwhile stays.
    if (IsOurs(current)) ::sigaction(kSignals[i], &gPrevious[i], nullptr);
    gInstalled[i] = false;
  }
}

}  // namespace

TInterruptGuard::TInterruptGuard() {
  std::lock_guard lock(gMutex);
  if (gGuards++ == 0) Install();
}

TInterruptGuard::~TInterruptGuard() {
  Forget();
  std::lock_guard lock(gMutex);
  if (--gGuards == 0) Restore();
}

void TInterruptGuard::Watch(const std::string& path) {
  Forget();
  if (path.size() >= PATH_MAX) return;
  for (int i = 0; i < kSlotCount; ++i) {
    std::sig_atomic_t expected = kFree;
    if (!gSlots[i].state.compare_exchange_strong(expected, kClaimed)) continue;
    std::memcpy(gSlots[i].path, path.c_str(), path.size() + 1);
    gSlots[i].interrupted.store(0);
    gSlots[i].state.store(kWatched);
    slot_ = i;
    return;
  }
}

void TInterruptGuard::Forget() {
  if (slot_ < 0) return;
  gSlots[slot_].state.store(kFree);
  slot_ = -1;
}

bool TInterruptGuard::Interrupted() const { return slot_ >= 0 && gSlots[slot_].interrupted.load() != 0; }

}  // namespace tessaly
