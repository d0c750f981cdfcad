#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/InterruptGuard.h"

using namespace tessaly;

namespace {

std::atomic<int> gSignalsSeen{0};
void CountSignal(int) { ++gSignalsSeen; }

// Names that differ in their last kTail letters, 'a' or 'b': whatever mix of
// two of them, or a name cut short, a half-rewritten path could read as is
// one of these too.
constexpr int kTail = 10;

std::string Name(const std::string& stem, unsigned bits, int length) {
  std::string name = stem;
  for (int i = 0; i < length; ++i) name += (bits >> i) & 1 ? 'b' : 'a';
  return name;
}

// Guards on several threads watch and forget the two names all-'a' and
// all-'b' by turns, so that a slot's path is rewritten from one to the other
// again and again, while signals arrive, on those threads and on others. The
// process's own handler lets it go on. Every other name of the family is a
// file that no one watches: it must still be there at the end. Gives an exit
// status: 0 when it is, 1 when one went, 2 when no watched file was ever
// removed (the test would have shown nothing). A race shows only now and
// then: a handler that unlinked the slot's path as it stood failed here about
// one run in three.
int Stress(const std::string& stem) {
  const std::string watched[] = {Name(stem, 0, kTail), Name(stem, (1u << kTail) - 1, kTail)};
  std::vector<std::string> decoys;
  for (int length = 0; length <= kTail; ++length)
    for (unsigned bits = 0; bits < (1u << length); ++bits) {
      const std::string name = Name(stem, bits, length);
      if (name != watched[0] && name != watched[1]) decoys.push_back(name);
    }
  for (const std::string& name : decoys) {
    const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return 3;
    ::close(fd);
  }
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::signal(sig, CountSignal);

  constexpr int kThreads = 4, kSignals = 20000;
  std::atomic<bool> done{false};
  std::atomic<int> removed{0};
  std::vector<pthread_t> ids(kThreads);
  std::atomic<int> started{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      ids[t] = ::pthread_self();
      ++started;
      TInterruptGuard guard, other;
      for (unsigned turn = t; !done; ++turn) {
        TInterruptGuard& g = turn % 3 ? guard : other;
        const std::string& name = watched[turn % 2];
        g.Watch(name);  // as a save does: watched, then made
        if (turn % 16 == 0) {
          const int fd = ::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
          if (fd >= 0) ::close(fd);
        }
        if (g.Interrupted()) ++removed;
        g.Forget();
      }
    });
  while (started < kThreads) std::this_thread::yield();
  const int kinds[] = {SIGINT, SIGTERM, SIGHUP};
  // Half to the process, handled on whichever thread the system picks; half
  // to a guard's own thread, maybe halfway through its Watch.
  for (int i = 0; i < kSignals; ++i) {
    if (i % 2)
      ::kill(::getpid(), kinds[i % 3]);
    else
      ::pthread_kill(ids[(i / 2) % kThreads], kinds[i % 3]);
    if (i % 64 == 0) std::this_thread::yield();
  }
  done = true;
  for (std::thread& t : threads) t.join();

  for (const std::string& name : decoys)
    if (::access(name.c_str(), F_OK) != 0) {
      std::fprintf(stderr, "removed, never watched: %s\n", name.c_str());
      return 1;
    }
  return removed > 0 && gSignalsSeen > 0 ? 0 : 2;
}

}  // namespace

// A signal arriving while other threads rewrite the watch places removes
// only a file that was watched, never one whose name is a mix or a piece of
// watched names.
TEST(InterruptGuard, SignalsDuringWatchAndForgetRemoveOnlyWatchedFiles) {
  char folder[] = "/tmp/tessaly-interrupt-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(Stress(std::string(folder) + "/save-"));
  int status = -1;
  ::waitpid(pid, &status, 0);
  std::filesystem::remove_all(folder);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
