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

// Sorts n keys ascending, taking a faster road when their shape allows and a
// buffer with room for n more keys is given: when the high halves are
// distinct numbers 1 to N (index-first lines), each key goes straight to its
// place; when the low halves already ascend (value-first lines added in
// raster order), a stable sort on the high halves is enough. Otherwise, or
// without a buffer, the in-place sort above runs. Gives the array that holds
// the sorted keys: keys or buffer.
std::uint64_t* SortKeys(std::uint64_t* keys, std::uint64_t* buffer, std::size_t n);
// The same with a buffer of its own, when there is memory for it.
void SortKeys(TKeyVector& keys);

}  // namespace tessaly
