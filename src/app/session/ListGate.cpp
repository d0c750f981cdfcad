#include "app/session/ListGate.h"

namespace tessaly {

TListGate::THold::~THold() {
  if (!gate_) return;
  {
    std::lock_guard lock(gate_->mutex_);
    gate_->wanted_.fetch_sub(1, std::memory_order_release);
    gate_->Release();
  }
  gate_->changed_.notify_all();
}

TListGate::THold TListGate::Hold() {
  // The worker waits for the GUI thread's turn: reading then needs no hold.
  if (Readable()) return THold(nullptr);
  std::unique_lock lock(mutex_);
  wanted_.fetch_add(1, std::memory_order_release);
  changed_.wait(lock, [this] { return parked_.load() || !active_.load(); });
  return THold(this);
}

void TListGate::EndTurn() {
  {
    std::lock_guard lock(mutex_);
    turn_ = false;
    Release();
  }
  changed_.notify_all();
}

void TListGate::Start() {
  std::lock_guard lock(mutex_);
  // A turn asked for by a worker that failed before standing still is over.
  turn_ = false;
  abandoned_ = false;
  active_.store(true, std::memory_order_release);
}

void TListGate::Abandon() {
  {
    std::lock_guard lock(mutex_);
    abandoned_ = true;
  }
  changed_.notify_all();
}

void TListGate::Finish() {
  {
    std::lock_guard lock(mutex_);
    active_.store(false, std::memory_order_release);
  }
  changed_.notify_all();
}

void TListGate::Turn(const std::function<void()>& ask) {
  {
    std::lock_guard lock(mutex_);
    turn_ = true;
  }
  ask();
  Park(true);
}

void TListGate::Release() {
  // Cleared by the GUI thread as it lets the worker go, not by the worker as
  // it wakes: else the GUI thread, seeing it still set, would read the lists
  // while the worker writes them again.
  if (wanted_.load() == 0 && !turn_) parked_.store(false, std::memory_order_release);
}

void TListGate::Park(bool turn) {
  std::unique_lock lock(mutex_);
  const auto free = [this, turn] { return abandoned_ || (wanted_.load() == 0 && !(turn && turn_)); };
  // Already let go (the turn was over before the worker got here): never
  // seen standing still, as nothing would clear it.
  if (free()) return;
  parked_.store(true, std::memory_order_release);
  changed_.notify_all();
  changed_.wait(lock, free);
  parked_.store(false, std::memory_order_release);
}

}  // namespace tessaly
