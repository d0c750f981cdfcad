#include "platform/InterruptGuard.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <mutex>

namespace tessaly {

namespace {

// Everything the signal handler reads lives in fixed static storage and is
// read through lock-free atomics, which are safe to use in a handler.
using Flag = std::atomic<std::sig_atomic_t>;
using Count = std::atomic<unsigned long>;
static_assert(Flag::is_always_lock_free && Count::is_always_lock_free && std::atomic<char>::is_always_lock_free);

enum : std::sig_atomic_t { kFree, kClaimed, kWatched };

// A slot's path is rewritten in place when another save takes it, maybe
// while the handler reads it on another thread, or in a handler that
// interrupted the writer itself, which it cannot wait for. So the path goes
// with a sequence count, odd while it is being written (a seqlock): the
// handler copies the path and removes the copy only when the count read
// even and unchanged around the copy. A copy taken while any byte changed
// sees the count changed (the writer's release fence before the bytes, the
// handler's acquire fence after them), so a half-written path, a mix of two
// names, is never removed. Passing over a slot whose path is being rewritten
// leaves nothing behind: its old file was forgotten (renamed into place, or
// never made) and its new one is made only after Watch returns.
struct Slot {
  Flag state{kFree};
  Count sequence{0};
  Count removed{1};  // the sequence count of the path the handler removed; odd: none
  std::atomic<char> path[PATH_MAX];
};

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof kSignals / sizeof kSignals[0];
Slot gSlots[kInterruptWatchPlaces];
struct sigaction gPrevious[kSignalCount];
bool gInstalled[kSignalCount];
std::mutex gMutex;  // guards gGuards and the (un)installing, never taken by the handler
int gGuards = 0;

void OnSignal(int sig, siginfo_t* info, void* context) {
  const int savedErrno = errno;
  for (Slot& s : gSlots) {
    const unsigned long before = s.sequence.load(std::memory_order_acquire);
    if (before % 2 != 0 || s.state.load() != kWatched) continue;
    char path[PATH_MAX];
    std::size_t n = 0;
    while (n < PATH_MAX - 1 && (path[n] = s.path[n].load(std::memory_order_relaxed)) != '\0') ++n;
    path[n] = '\0';
    std::atomic_thread_fence(std::memory_order_acquire);
    if (s.sequence.load(std::memory_order_relaxed) != before) continue;
    ::unlink(path);
    s.removed.store(before);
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
  for (int i = 0; i < kInterruptWatchPlaces; ++i) {
    Slot& s = gSlots[i];
    std::sig_atomic_t expected = kFree;
    if (!s.state.compare_exchange_strong(expected, kClaimed)) continue;
    // Claimed: no other writer until we free it again.
    const unsigned long count = s.sequence.load(std::memory_order_relaxed);
    s.sequence.store(count + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (std::size_t k = 0; k <= path.size(); ++k) s.path[k].store(path.c_str()[k], std::memory_order_relaxed);
    s.sequence.store(count + 2, std::memory_order_release);
    s.state.store(kWatched);
    slot_ = i;
    generation_ = count + 2;
    return;
  }
}

void TInterruptGuard::Forget() {
  if (slot_ < 0) return;
  gSlots[slot_].state.store(kFree);
  slot_ = -1;
}

bool TInterruptGuard::Interrupted() const { return slot_ >= 0 && gSlots[slot_].removed.load() == generation_; }

}  // namespace tessaly
