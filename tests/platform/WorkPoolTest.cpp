#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/Error.h"
#include "platform/WorkPool.h"

using namespace tessaly;

namespace {

// How often each item ran.
class TRuns {
 public:
  explicit TRuns(std::size_t count) : runs_(new std::atomic<int>[count]()), count_(count) {}
  void Ran(std::size_t item) { ++runs_[item]; }
  int Of(std::size_t item) const { return runs_[item].load(); }
  // Items 0 to n - 1 ran once each and the others never.
  bool FirstOnce(std::size_t n) const {
    for (std::size_t i = 0; i < count_; ++i)
      if (Of(i) != (i < n ? 1 : 0)) return false;
    return true;
  }
  std::size_t Ran() const {
    std::size_t n = 0;
    while (n < count_ && Of(n) == 1) ++n;
    return n;
  }

 private:
  std::unique_ptr<std::atomic<int>[]> runs_;
  std::size_t count_;
};

// A little work that another thread can overtake.
void Busy() {
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
}

struct TShape {
  unsigned threads;
  std::size_t count;
};
void PrintTo(const TShape& s, std::ostream* os) { *os << s.threads << " threads, " << s.count << " items"; }

class WorkPoolShape : public testing::TestWithParam<TShape> {};

}  // namespace

TEST_P(WorkPoolShape, EveryItemRunsOnce) {
  const TShape s = GetParam();
  TRuns runs(s.count);
  ShareItems(s.count, {s.threads}, [&](std::size_t i) { runs.Ran(i); });
  EXPECT_TRUE(runs.FirstOnce(s.count));
  // What a thread sets up once serves every item it takes.
  TRuns again(s.count);
  std::atomic<int> workers{0};
  ShareWork(s.count, {s.threads}, [&](TWorkQueue& queue) {
    ++workers;
    for (std::size_t i = 0; queue.Take(i);) again.Ran(i);
  });
  EXPECT_TRUE(again.FirstOnce(s.count));
  EXPECT_LE(workers.load(), static_cast<int>(std::min<std::size_t>(s.count, s.threads ? s.threads : 1024)));
}

INSTANTIATE_TEST_SUITE_P(Threads, WorkPoolShape,
                         testing::Values(TShape{1, 100}, TShape{2, 100}, TShape{8, 5000}, TShape{16, 3}, TShape{0, 100},
                                         TShape{4, 0}),
                         [](const testing::TestParamInfo<TShape>& info) {
                           return std::to_string(info.param.threads) + "Threads" + std::to_string(info.param.count) +
                                  "Items";
                         });

// The first failure ends the run once the other threads have finished their
// items, and no item is handed out after it; it reaches the caller as thrown,
// except memory running out, which is the platform's "Out of memory".
TEST(WorkPool, TheFirstFailureIsThrownWhenEveryThreadHasEnded) {
  const struct {
    const char* what;
    std::function<void()> fail;
    std::string error;  // what the caller catches
  } cases[] = {
      {"memory running out", [] { throw std::bad_alloc(); }, std::string("EPlatformError ") + msg::kOutOfMemory},
      {"a platform error", [] { throw EPlatformError("Cannot create file x", "No space left on device"); },
       "EPlatformError Cannot create file x"},
      {"a bug", [] { throw std::logic_error("a bug"); }, "logic_error a bug"},
  };
  constexpr std::size_t kCount = 200, kFailing = 7;
  for (const auto& c : cases)
    for (unsigned threads : {1u, 4u}) {
      SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(threads) + " threads");
      TRuns runs(kCount);
      std::atomic<int> running{0};
      std::string caught = "nothing";
      try {
        ShareItems(kCount, {threads}, [&](std::size_t i) {
          ++running;
          runs.Ran(i);
          if (i == kFailing) {
            --running;
            c.fail();
          }
          Busy();
          --running;
        });
      } catch (const EPlatformError& e) {
        caught = "EPlatformError " + e.Message();
      } catch (const std::logic_error& e) {
        caught = std::string("logic_error ") + e.what();
      }
      EXPECT_EQ(caught, c.error);
      EXPECT_EQ(running.load(), 0);
      // Items are taken in order, each taken one runs: those that ran are
      // the first few, the failing one among them.
      const std::size_t ran = runs.Ran();
      EXPECT_TRUE(runs.FirstOnce(ran));
      EXPECT_GT(ran, kFailing);
      if (threads == 1) {
        EXPECT_EQ(ran, kFailing + 1);
      }
    }
}

// Once a thread sees the cancel flag set, it takes no more items; an item
// taken just before may still start, at most one per other thread.
TEST(WorkPool, CancelStopsHandingOutItems) {
  constexpr std::size_t kCount = 10000, kCancelling = 10;
  for (unsigned threads : {1u, 2u, 4u}) {
    SCOPED_TRACE(std::to_string(threads) + " threads");
    std::atomic<bool> cancel{false};
    TRuns runs(kCount);
    std::atomic<unsigned> startedCancelled{0};
    ShareItems(kCount, {threads, &cancel}, [&](std::size_t i) {
      if (cancel.load()) ++startedCancelled;
      runs.Ran(i);
      if (i == kCancelling) cancel = true;
    });
    EXPECT_TRUE(runs.FirstOnce(runs.Ran()));
    EXPECT_GT(runs.Ran(), kCancelling);
    EXPECT_LE(startedCancelled.load(), threads - 1);
    if (threads == 1) {
      EXPECT_EQ(runs.Ran(), kCancelling + 1);
    }
  }
  std::atomic<bool> cancelled{true};
  TRuns none(kCount);
  ShareItems(kCount, {4, &cancelled}, [&](std::size_t i) { none.Ran(i); });
  EXPECT_TRUE(none.FirstOnce(0));
}

#if !defined(TESSALY_SANITIZED)
// No address space left for new threads' stacks (beyond the few the C
// library may keep from threads that ended): those that cannot start leave
// their items to the others, and the run succeeds. (The sanitizers reserve
// address space of their own.)
TEST(WorkPool, ThreadsThatCannotStartLeaveTheWorkToTheOthers) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    constexpr std::size_t kCount = 1000;
    TRuns runs(kCount);
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    if (pages <= 0) ::_exit(3);
    // Room for small allocations, none for an 8 MiB stack.
    const rlim_t room = static_cast<rlim_t>(pages) * static_cast<rlim_t>(::sysconf(_SC_PAGESIZE)) + (2 << 20);
    const rlimit limit{room, room};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(4);
    try {
      ShareItems(kCount, {64}, [&](std::size_t i) { runs.Ran(i); });
    } catch (...) {
      ::_exit(5);
    }
    ::_exit(runs.FirstOnce(kCount) ? 0 : 6);
  }
  int status = -1;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif
