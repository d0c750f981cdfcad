#include "platform/RadixSort.h"

#include <algorithm>
#include <array>

namespace tessaly {

namespace {

constexpr std::size_t kSmall = 96;  // below this a comparison sort wins

void SortLevel(std::uint64_t* a, std::size_t n, int byte) {
  while (true) {
    if (n <= kSmall) {
      std::sort(a, a + n);
      return;
    }
    const int shift = 8 * byte;
    std::array<std::size_t, 256> count{};
    for (std::size_t i = 0; i < n; ++i) ++count[(a[i] >> shift) & 0xFF];
    // All keys share this byte: go straight to the next one, nothing to move.
    if (count[(a[0] >> shift) & 0xFF] == n) {
      if (byte == 0) return;
      --byte;
      continue;
    }
    std::array<std::size_t, 257> start{};
    for (int b = 0; b < 256; ++b) start[b + 1] = start[b] + count[b];
    std::array<std::size_t, 256> next{};
    std::copy(start.begin(), start.end() - 1, next.begin());
    for (int b = 0; b < 256; ++b) {
      const std::size_t end = start[b + 1];
      while (next[b] < end) {
        std::uint64_t v = a[next[b]];
        int vb = static_cast<int>((v >> shift) & 0xFF);
        while (vb != b) {
          std::swap(v, a[next[vb]++]);
          vb = static_cast<int>((v >> shift) & 0xFF);
        }
        a[next[b]++] = v;
      }
    }
    if (byte == 0) return;
    for (int b = 0; b < 256; ++b)
      if (count[b] > 1) SortLevel(a + start[b], count[b], byte - 1);
    return;
  }
}

}  // namespace

void RadixSort(std::uint64_t* keys, std::size_t n) {
  if (n > 1) SortLevel(keys, n, 7);
}

}  // namespace tessaly
