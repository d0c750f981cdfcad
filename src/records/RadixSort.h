// In-place most-significant-byte radix sort (American flag sort) of 64-bit
// keys: no buffer beside the keys, O(N) per byte level.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "records/LargeAllocator.h"

namespace tessaly {

// Keys of packed record lines, held in large-page memory.
using TKeyVector = std::vector<std::uint64_t, TLargeAllocator<std::uint64_t>>;

void RadixSort(std::uint64_t* keys, std::size_t n);

// Sorts the keys ascending, taking a faster road when their shape allows:
// when the high halves are distinct numbers 1 to N (index-first lines), each
// key goes straight to its place; when the low halves already ascend
// (value-first lines added in raster order), a stable sort on the high halves
// is enough. Both use a buffer as large as the keys for the time of the sort;
// without memory for it, or for other keys, the in-place sort above runs.
void SortKeys(TKeyVector& keys);

}  // namespace tessaly
