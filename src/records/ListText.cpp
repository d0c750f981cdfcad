#include "records/ListText.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "platform/GuardedThread.h"
#include "platform/SafeFile.h"

namespace tessaly {

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 20;
constexpr std::size_t kBlocksAhead = 4;  // formatted blocks waiting for the disk, at most

// Blocks of formatted lines handed from the thread that formats them to the
// one that writes them, so that the disk works while the next lines are made.
class BlockQueue {
 public:
  // Waits for room; false when the writer has given up.
  bool Put(std::vector<char> block) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return stopped_ || ready_.size() < kBlocksAhead; });
    if (stopped_) return false;
    ready_.push_back(std::move(block));
    changed_.notify_all();
    return true;
  }
  // The next block; an empty one when the formatting is over.
  std::vector<char> Take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return finished_ || !ready_.empty(); });
    if (ready_.empty()) return {};
    std::vector<char> block = std::move(ready_.front());
    ready_.pop_front();
    changed_.notify_all();
    return block;
  }
  // A written block comes back to be filled again: the same few megabytes
  // stay in use, never fresh memory for every block.
  void Recycle(std::vector<char> block) {
    std::lock_guard lock(mutex_);
    spare_.push_back(std::move(block));
  }
  std::vector<char> Spare() {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) return {};
    std::vector<char> block = std::move(spare_.back());
    spare_.pop_back();
    return block;
  }
  void Finish() { Set(finished_); }
  void Stop() { Set(stopped_); }

 private:
  void Set(bool& flag) {
    std::lock_guard lock(mutex_);
    flag = true;
    changed_.notify_all();
  }
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<char>> ready_;
  std::vector<std::vector<char>> spare_;
  bool finished_ = false, stopped_ = false;
};

void FormatLines(const TRecordList& list, std::int64_t count, BlockQueue& queue) {
  std::vector<char> block(kBlock);
  std::size_t used = 0;
  char line[kRecordLineLength];
  const auto hand = [&](std::size_t room) {
    block.resize(used);
    const bool taken = queue.Put(std::move(block));
    block = queue.Spare();
    block.resize(std::max(kBlock, room));
    used = 0;
    return taken;
  };
  for (std::int64_t i = 0; i < count; ++i) {
    const std::string_view text = list.LineView(i, line);
    if (used + text.size() + 1 > block.size() && !hand(text.size() + 1)) return;
    std::memcpy(block.data() + used, text.data(), text.size());
    used += text.size();
    block[used++] = '\n';
  }
  if (used > 0) hand(0);
  queue.Finish();
}

}  // namespace

void SaveListText(const TRecordList& list, const std::string& fileName, std::int64_t count) {
  count = count < 0 ? list.Items.Count() : std::min(count, list.Items.Count());
  SaveFileSafely(fileName, [&](IFileSink& sink) {
    // The list does not change meanwhile: its owner waits here until the
    // lines are written.
    BlockQueue queue;
    TGuardedThread formatter([&] {
      try {
        FormatLines(list, count, queue);
      } catch (...) {
        queue.Finish();  // the writer stops at what was handed over; Join() reports the error
        throw;
      }
    });
    try {
      for (std::vector<char> block = queue.Take(); !block.empty(); block = queue.Take()) {
        sink.Write(block.data(), block.size());
        queue.Recycle(std::move(block));
      }
    } catch (...) {
      // The writer's error is the one to report; the formatter, told to
      // stop, is waited for as it goes out of scope.
      queue.Stop();
      throw;
    }
    formatter.Join();
  });
}

}  // namespace tessaly
