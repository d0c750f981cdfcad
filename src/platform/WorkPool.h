// The one way to share independent work items among threads.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>

namespace tessaly {

struct TWorkOptions {
  // Threads at most, the calling one among them; 0: one per core. Never
  // more than there are items.
  unsigned Threads = 0;
  // Set (from any thread) to stop: no item is handed out once it reads set,
  // the ones in progress finish. Null: the run is never cancelled.
  const std::atomic<bool>* Cancel = nullptr;
};

// The items 0 to count - 1 of one run, handed out once each, one at a time
// and in order, to whichever thread asks first.
class TWorkQueue {
 public:
  TWorkQueue(const TWorkQueue&) = delete;
  TWorkQueue& operator=(const TWorkQueue&) = delete;

  // The next item; false once every item is handed out, the run is
  // cancelled or a worker has failed: the worker then returns.
  bool Take(std::size_t& item) {
    if (failed_.load(std::memory_order_relaxed) || (cancel_ && cancel_->load(std::memory_order_relaxed))) return false;
    item = next_.fetch_add(1, std::memory_order_relaxed);
    return item < count_;
  }

 private:
  friend void ShareWork(std::size_t, const TWorkOptions&, const std::function<void(TWorkQueue&)>&);
  TWorkQueue(std::size_t count, const std::atomic<bool>* cancel) : count_(count), cancel_(cancel) {}
  void Work(const std::function<void(TWorkQueue&)>& worker) noexcept;

  const std::size_t count_;
  const std::atomic<bool>* const cancel_;
  std::atomic<std::size_t> next_{0};
  std::atomic<bool> failed_{false};
  std::exception_ptr error_;  // the first failure; written once, read after every thread ended
};

// Runs worker on up to options.Threads threads at once, this one among them;
// each call takes items from the queue until Take() says no more, so that
// what a thread sets up once (a buffer, a compressor) lives in the worker.
// A thread the system cannot start leaves its share to the others. Nothing a
// worker throws escapes its thread: the first failure stops the handing out
// of items, and once every thread has ended it is thrown here, std::bad_alloc
// as the platform error "Out of memory" (a caller that wants the other items
// done anyway catches in its worker). Nothing runs for count 0.
void ShareWork(std::size_t count, const TWorkOptions& options, const std::function<void(TWorkQueue&)>& worker);

// ShareWork calling each(i) once for every item i taken, from whichever
// thread took it; each guards what it shares with the others (results by
// index need no lock, a report to one stream needs its own).
void ShareItems(std::size_t count, const TWorkOptions& options, const std::function<void(std::size_t)>& each);

// For a process that works on many pictures, on one thread or several: each
// picture allocates the same few big buffers, which glibc gives back to the
// kernel when freed (own mappings, or trimming the heap's top). The next
// picture then faults every page in anew, zeroed, a third of a small
// picture's time, and with several threads each give-back also stops the
// others to flush their TLBs. Kept in the heap they are reused; the heap
// never holds more than the work's peak. Process-wide; a no-op elsewhere.
void KeepBigBuffers();

}  // namespace tessaly
