// A thread from which no exception escapes: how the program starts one.
#pragma once

#include <exception>
#include <functional>
#include <thread>

namespace tessaly {

// Runs body on a thread of its own. What body throws is kept and thrown again
// by Join() on the thread that waits for it, std::bad_alloc as the platform
// error "Out of memory"; left to escape, it would end the process through
// std::terminate with its temporary files still on disk. A thread the system
// cannot start (no memory for its stack, too many threads) is "Out of memory"
// too, thrown by the constructor.
//
// Work that splits into items goes to ShareWork (WorkPool.h), which starts
// its helpers as these and lets fewer threads do the work when one cannot
// start. This is for a thread that must run beside its starter, as a producer
// beside its consumer (ListText.cpp): without it there is no way to go on.
class TGuardedThread {
 public:
  explicit TGuardedThread(std::function<void()> body);
  TGuardedThread(const TGuardedThread&) = delete;
  TGuardedThread& operator=(const TGuardedThread&) = delete;
  // Waits for the thread; an error it raised is dropped (call Join() to see it).
  ~TGuardedThread();

  // Waits for the thread to end and throws what body threw.
  void Join();

 private:
  std::function<void()> body_;
  std::exception_ptr error_;
  std::thread thread_;
};

}  // namespace tessaly
