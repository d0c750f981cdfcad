// TPackedLines: lines of one record layout held as their keys (RecordLine.h),
// 8 bytes a line (1 for payload lines), formatted when read.
//
// Memory: the storage of the lines is the store's own. When the lines are
// cleared it is kept as a spare for the next fill of about the same size, as
// bringing in fresh pages is the slow part of filling memory; clearing an
// empty store, or destroying it, gives everything back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "records/LargeAllocator.h"
#include "records/RecordLine.h"

namespace tessaly {

// One allocation of large_memory, owned.
class TLineBlock {
 public:
  TLineBlock() = default;
  explicit TLineBlock(std::size_t bytes) : data_(large_memory::Allocate(bytes)), bytes_(bytes) {}
  TLineBlock(TLineBlock&& o) noexcept : data_(std::exchange(o.data_, nullptr)), bytes_(std::exchange(o.bytes_, 0)) {}
  TLineBlock& operator=(TLineBlock&& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(bytes_, o.bytes_);
    return *this;
  }
  ~TLineBlock() { large_memory::Free(data_, bytes_); }

  void* Data() const { return data_; }
  std::size_t Bytes() const { return bytes_; }

 private:
  void* data_ = nullptr;
  std::size_t bytes_ = 0;
};

class TPackedLines {
 public:
  // The most lines the store takes.
  static constexpr std::size_t kMaxLines = 0x7FFFFFFF;

  TLineKind Kind() const { return kind_; }
  std::size_t Count() const { return count_; }
  // Empties the store for lines of this kind; the storage stays for them.
  void Start(TLineKind kind);

  // Appends without growing; false when the storage is full. The kind given
  // is the store's own, passed so that a caller's constant picks the width.
  bool TryAppend(TLineKind kind, std::uint64_t key) {
    if (count_ == capacity_) return false;
    if (kind == TLineKind::kPayload)
      Bytes()[count_++] = static_cast<std::uint8_t>(key);
    else
      Keys()[count_++] = key;
    return true;
  }
  // The key of line i, i below Count(); the kind given is the store's own.
  std::uint64_t At(TLineKind kind, std::size_t i) const { return kind == TLineKind::kPayload ? Bytes()[i] : Keys()[i]; }
  void Prefetch(std::size_t i) const {
    if (i < count_) __builtin_prefetch(static_cast<const char*>(block_.Data()) + i * Width());
  }

  // Room for n lines; throws std::bad_alloc without memory.
  void Reserve(std::size_t n);
  // Room for one more line, growing by doubling; below kMaxLines lines.
  void Grow();
  // Inserts after the lines of the same or a smaller key; gives the position.
  std::size_t InsertSorted(std::uint64_t key);
  // Ascending order of the keys, which is the order of the lines.
  void Sort();
  // Drops the lines; keeps the storage as the spare of the next fill, or when
  // there were none gives back the storage and the spare.
  void Clear();
  // Drops the lines and gives back all memory.
  void Release();
  std::size_t MemoryBytes() const { return block_.Bytes() + spare_.Bytes(); }

 private:
  std::size_t Width() const { return kind_ == TLineKind::kPayload ? 1 : sizeof(std::uint64_t); }
  std::uint64_t* Keys() const { return static_cast<std::uint64_t*>(block_.Data()); }
  std::uint8_t* Bytes() const { return static_cast<std::uint8_t*>(block_.Data()); }
  // Storage of `bytes`: the spare when it fits without wasting more than half.
  TLineBlock Take(std::size_t bytes);
  void SortBytes();

  TLineKind kind_ = TLineKind::kValueFirst;
  std::size_t count_ = 0;
  std::size_t capacity_ = 0;  // lines the storage holds
  TLineBlock block_;
  TLineBlock spare_;
};

}  // namespace tessaly
