// In-place most-significant-byte radix sort (American flag sort) of 64-bit
// keys: no buffer beside the keys, O(N) per byte level.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaly {

void RadixSort(std::uint64_t* keys, std::size_t n);

}  // namespace tessaly
