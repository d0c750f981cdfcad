#include "platform/WorkPool.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <algorithm>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "platform/Error.h"
#include "platform/GuardedThread.h"

namespace tessaly {

void TWorkQueue::Work(const std::function<void(TWorkQueue&)>& worker) noexcept {
  try {
    worker(*this);
  } catch (...) {
    // Only the thread that flips the flag writes error_; the others' errors
    // came after it and are dropped.
    if (!failed_.exchange(true)) error_ = std::current_exception();
  }
}

void ShareWork(std::size_t count, const TWorkOptions& options, const std::function<void(TWorkQueue&)>& worker) {
  if (count == 0) return;
  const std::size_t threads = std::min<std::size_t>(
      count, options.Threads > 0 ? options.Threads : std::max(1u, std::thread::hardware_concurrency()));
  TWorkQueue queue(count, options.Cancel);
  // The helpers' bodies catch everything, so their own error slots stay
  // empty and Join() never throws; joining orders every write of theirs,
  // error_ among them, before the reads below.
  // A helper the system cannot start ("Out of memory" from TGuardedThread),
  // or no memory to hold it: fewer threads do the same work.
  std::vector<std::unique_ptr<TGuardedThread>> helpers;
  try {
    helpers.reserve(threads - 1);
    while (helpers.size() < threads - 1)
      helpers.push_back(std::make_unique<TGuardedThread>([&] { queue.Work(worker); }));
  } catch (const EPlatformError&) {
  } catch (const std::bad_alloc&) {
  }
  queue.Work(worker);
  for (const auto& helper : helpers) helper->Join();
  if (queue.error_) GuardMemory([&] { std::rethrow_exception(queue.error_); });
}

void ShareItems(std::size_t count, const TWorkOptions& options, const std::function<void(std::size_t)>& each) {
  ShareWork(count, options, [&](TWorkQueue& queue) {
    for (std::size_t item = 0; queue.Take(item);) each(item);
  });
}

void KeepBigBuffers() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, 32 << 20);  // glibc's largest
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
#endif
}

}  // namespace tessaly
