#include "platform/RadixSort.h"

#include <algorithm>
#include <array>
#include <new>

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

// Places each key at position (high half - 1). False, with `out` of no use,
// when the high halves are not the distinct numbers 1 to N.
bool PlaceByHighHalf(const std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& out) {
  const std::size_t n = keys.size();
  for (std::uint64_t k : keys) {
    const std::uint64_t at = k >> 32;
    if (at == 0 || at > n) return false;
  }
  out.assign(n, 0);  // a placed key is never 0, its high half being at least 1
  for (std::uint64_t k : keys) {
    std::uint64_t& slot = out[(k >> 32) - 1];
    if (slot != 0) return false;
    slot = k;
  }
  return true;
}

bool LowHalvesAscend(const std::vector<std::uint64_t>& keys) {
  for (std::size_t i = 1; i < keys.size(); ++i)
    if (static_cast<std::uint32_t>(keys[i]) < static_cast<std::uint32_t>(keys[i - 1])) return false;
  return true;
}

// Stable least-significant-digit sort on the high half, a byte a pass;
// passes whose byte is the same in every key are skipped.
void SortByHighHalf(std::vector<std::uint64_t>& keys, std::vector<std::uint64_t>& buffer) {
  const std::size_t n = keys.size();
  std::array<std::array<std::size_t, 256>, 4> counts{};
  for (std::uint64_t k : keys)
    for (int d = 0; d < 4; ++d) ++counts[d][(k >> (32 + 8 * d)) & 0xFF];
  buffer.resize(n);
  for (int d = 0; d < 4; ++d) {
    const int shift = 32 + 8 * d;
    if (counts[d][(keys[0] >> shift) & 0xFF] == n) continue;
    std::array<std::size_t, 256> next{};
    std::size_t at = 0;
    for (int b = 0; b < 256; ++b) {
      next[b] = at;
      at += counts[d][b];
    }
    std::uint64_t* out = buffer.data();
    for (std::uint64_t k : keys) out[next[(k >> shift) & 0xFF]++] = k;
    keys.swap(buffer);
  }
}

}  // namespace

void SortKeys(std::vector<std::uint64_t>& keys) {
  if (keys.size() < 2) return;
  try {
    std::vector<std::uint64_t> buffer;
    if (PlaceByHighHalf(keys, buffer)) {
      keys.swap(buffer);
      return;
    }
    if (LowHalvesAscend(keys)) {
      SortByHighHalf(keys, buffer);
      return;
    }
  } catch (const std::bad_alloc&) {
    // No room for the buffer: the in-place sort below needs none.
  }
  RadixSort(keys.data(), keys.size());
}

void RadixSort(std::uint64_t* keys, std::size_t n) {
  if (n > 1) SortLevel(keys, n, 7);
}

}  // namespace tessaly
