// Who may touch the record lists while a pass runs on its worker thread. The
// worker writes them, and stops at its checkpoints when asked; the windows
// (the GUI thread) read them when no pass runs, while the worker waits for
// them to take their turn, or while they hold it at a checkpoint.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <utility>

namespace tessaly {

class TListGate {
 public:
  // While it lives the worker stands still at a checkpoint (or has ended).
  class THold {
   public:
    explicit THold(TListGate* gate) : gate_(gate) {}
    THold(THold&& other) noexcept : gate_(std::exchange(other.gate_, nullptr)) {}
    THold& operator=(THold&&) = delete;
    ~THold();

   private:
    TListGate* gate_;
  };

  // GUI thread. Whether the lists may be read now, without waiting.
  bool Readable() const { return !active_.load(std::memory_order_acquire) || parked_.load(std::memory_order_acquire); }
  // Waits for the worker to reach its next checkpoint (at once when it stands
  // still already or no pass runs).
  THold Hold();
  // The turn the worker asked for is over.
  void EndTurn();

  // A pass begins (before its worker starts) and its worker ends.
  void Start();
  void Finish();
  // The windows take no more turns and hold nothing any more (the pass is
  // given up): the worker never stands still again until the next Start.
  void Abandon();

  // Worker thread. Cheap when no hold waits.
  void Checkpoint() {
    if (wanted_.load(std::memory_order_acquire) != 0) Park(false);
  }
  // Stands still until the windows have taken their turn; `ask` tells them.
  void Turn(const std::function<void()>& ask);

 private:
  void Park(bool turn);
  // With the mutex held: the worker is let go when nothing holds it now.
  void Release();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::atomic<bool> active_{false};
  std::atomic<bool> parked_{false};
  std::atomic<int> wanted_{0};
  bool turn_ = false;
  bool abandoned_ = false;
};

}  // namespace tessaly
