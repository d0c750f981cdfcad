/*
 * Stores record lines as bare keys in one block and keeps a second, spare block to save allocating
 * anew. Storage moves by swapping blocks, so a block that ends up in a temporary or a local is
 * freed with it. Capacity is counted in lines and follows the block's size and the kind's width.
 */
#include "records/PackedLines.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "records/RadixSort.h"

namespace tessaly {

void TPackedLines::Start(TLineKind kind) {
  kind_ = kind;
  count_ = 0;
  // The same bytes hold another number of lines for another kind: 800 bytes are 100 keys or 800
  // payload lines.
  capacity_ = std::min(block_.Bytes() / Width(), kMaxLines);
}

TLineBlock TPackedLines::Take(std::size_t bytes) {
  // A spare of 100 bytes serves requests of 50 to 100.
  if (spare_.Bytes() >= bytes && spare_.Bytes() / 2 <= bytes) return std::move(spare_);
  // The swap frees the unfit spare before the new block is allocated, so the two never coexist.
  spare_ = TLineBlock();
  return TLineBlock(bytes);
}

void TPackedLines::Reserve(std::size_t n) {
  n = std::min(n, kMaxLines);
  if (n <= capacity_) return;
  TLineBlock bigger = Take(n * Width());
  if (count_ > 0) std::memcpy(bigger.Data(), block_.Data(), count_ * Width());
  block_ = std::move(bigger);
  capacity_ = n;
}

void TPackedLines::Grow() { Reserve(std::max<std::size_t>({count_ * 2, capacity_ + 1, 64})); }

std::size_t TPackedLines::InsertSorted(std::uint64_t key) {
  if (count_ == capacity_) Grow();
  std::size_t pos;
  if (kind_ == TLineKind::kPayload) {
    const auto byte = static_cast<std::uint8_t>(key);
    pos = static_cast<std::size_t>(std::upper_bound(Bytes(), Bytes() + count_, byte) - Bytes());
    std::memmove(Bytes() + pos + 1, Bytes() + pos, count_ - pos);
    Bytes()[pos] = byte;
  } else {
    pos = static_cast<std::size_t>(std::upper_bound(Keys(), Keys() + count_, key) - Keys());
    std::memmove(Keys() + pos + 1, Keys() + pos, (count_ - pos) * sizeof(std::uint64_t));
    Keys()[pos] = key;
  }
  ++count_;
  return pos;
}

void TPackedLines::SortBytes() {
  std::array<std::size_t, 256> counts{};
  for (std::size_t i = 0; i < count_; ++i) ++counts[Bytes()[i]];
  std::size_t at = 0;
  for (int b = 0; b < 256; ++b) {
    std::memset(Bytes() + at, b, counts[b]);
    at += counts[b];
  }
}

void TPackedLines::Sort() {
  if (count_ < 2) return;
  if (kind_ == TLineKind::kPayload) return SortBytes();
  // The faster sorts want room for a second copy of the keys, held only for
  // the sort: the spare if it fits, else fresh memory; without any, the
  // in-place sort runs.
  TLineBlock room;
  try {
    room = Take(count_ * sizeof(std::uint64_t));
  } catch (const std::bad_alloc&) {
    // Sorted in place below.
  }
  auto* buffer = static_cast<std::uint64_t*>(room.Data());
  // The sorted keys may end in room; the blocks then change places, the old one is freed on
  // return, and capacity follows the new block.
  if (SortKeys(Keys(), buffer, count_) == buffer) {
    std::swap(block_, room);
    capacity_ = std::min(block_.Bytes() / Width(), kMaxLines);
  }
}

void TPackedLines::Clear() {
  if (count_ == 0) return Release();
  // The swap leaves the old spare in block_, and the next line frees it.
  spare_ = std::move(block_);
  block_ = TLineBlock();
  count_ = 0;
  capacity_ = 0;
}

void TPackedLines::Release() {
  block_ = TLineBlock();
  spare_ = TLineBlock();
  count_ = 0;
  capacity_ = 0;
}

}  // namespace tessaly
