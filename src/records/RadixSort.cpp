#include "records/RadixSort.h"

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

// Puts each key at position (high half - 1), in two cache-friendly passes
// instead of one pass of scattered writes: first into groups of neighbouring
// positions, then each group into its places. False when the high halves are
// not the distinct numbers 1 to N; the keys are then all still there, in some
// order.
bool PlaceByHighHalf(std::uint64_t* keys, std::uint64_t* buffer, std::size_t n) {
  int shift = 0;  // group g holds positions g << shift up to the next group's
  while (((n - 1) >> shift) >= 1024) ++shift;
  const std::size_t groups = ((n - 1) >> shift) + 1;
  std::vector<std::size_t> count(groups, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t at = keys[i] >> 32;
    if (at == 0 || at > n) return false;
    ++count[(at - 1) >> shift];
  }
  const auto groupSize = [&](std::size_t g) { return std::min(n, (g + 1) << shift) - (g << shift); };
  for (std::size_t g = 0; g < groups; ++g)
    if (count[g] != groupSize(g)) return false;

  std::vector<std::size_t> next(groups);
  for (std::size_t g = 0; g < groups; ++g) next[g] = g << shift;
  for (std::size_t i = 0; i < n; ++i) buffer[next[((keys[i] >> 32) - 1) >> shift]++] = keys[i];

  for (std::size_t g = 0; g < groups; ++g) {
    const std::size_t base = g << shift, size = groupSize(g);
    // A placed key is never 0, its high half being at least 1.
    std::fill(keys + base, keys + base + size, 0);
    for (std::size_t i = base; i < base + size; ++i) {
      std::uint64_t& slot = keys[(buffer[i] >> 32) - 1];
      if (slot != 0) {
        // A position taken twice: give the keys back whole.
        std::copy(buffer, buffer + n, keys);
        return false;
      }
      slot = buffer[i];
    }
  }
  return true;
}

bool LowHalvesAscend(const std::uint64_t* keys, std::size_t n) {
  for (std::size_t i = 1; i < n; ++i)
    if (static_cast<std::uint32_t>(keys[i]) < static_cast<std::uint32_t>(keys[i - 1])) return false;
  return true;
}

// One stable counting pass on the byte at `shift`: from `in` to `out`.
void ScatterByByte(const std::uint64_t* in, std::uint64_t* out, std::size_t n, int shift,
                   const std::array<std::size_t, 256>& count) {
  std::array<std::size_t, 256> next;
  std::size_t at = 0;
  for (int b = 0; b < 256; ++b) {
    next[b] = at;
    at += count[b];
  }
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t k = in[i];
    out[next[(k >> shift) & 0xFF]++] = k;
  }
}

// Sorts one group of keys that share their top byte, stably by bits 32-55,
// with `spare` as room of the same length; the result ends in `keys`. A group
// is mostly small enough to stay in the cache for all three passes.
void SortGroup(std::uint64_t* keys, std::uint64_t* spare, std::size_t n) {
  if (n <= kSmall) {
    // Low halves ascend, so a plain sort gives the stable order.
    std::sort(keys, keys + n);
    return;
  }
  std::array<std::array<std::size_t, 256>, 3> counts{};
  for (std::size_t i = 0; i < n; ++i)
    for (int d = 0; d < 3; ++d) ++counts[d][(keys[i] >> (32 + 8 * d)) & 0xFF];
  std::uint64_t* from = keys;
  std::uint64_t* to = spare;
  for (int d = 0; d < 3; ++d) {
    const int shift = 32 + 8 * d;
    if (counts[d][(from[0] >> shift) & 0xFF] == n) continue;  // one value: nothing moves
    ScatterByByte(from, to, n, shift, counts[d]);
    std::swap(from, to);
  }
  if (from != keys) std::copy(from, from + n, keys);
}

// Stable sort on the high half: one pass over all keys by the top byte into
// the buffer, then each group on its own by the three bytes below, with the
// keys' array as its room. The result is in the buffer.
void SortByHighHalf(std::uint64_t* keys, std::uint64_t* buffer, std::size_t n) {
  std::array<std::size_t, 256> count{};
  for (std::size_t i = 0; i < n; ++i) ++count[keys[i] >> 56];
  ScatterByByte(keys, buffer, n, 56, count);
  std::size_t start = 0;
  for (int b = 0; b < 256; ++b) {
    if (count[b] > 1) SortGroup(buffer + start, keys + start, count[b]);
    start += count[b];
  }
}

}  // namespace

std::uint64_t* SortKeys(std::uint64_t* keys, std::uint64_t* buffer, std::size_t n) {
  if (n < 2) return keys;
  if (buffer) {
    if (PlaceByHighHalf(keys, buffer, n)) return keys;
    if (LowHalvesAscend(keys, n)) {
      SortByHighHalf(keys, buffer, n);
      return buffer;
    }
  }
  RadixSort(keys, n);
  return keys;
}

void SortKeys(TKeyVector& keys) {
  if (keys.size() < 2) return;
  TKeyVector buffer;
  try {
    buffer.resize(keys.size());
  } catch (const std::bad_alloc&) {
    // No room for the buffer: the in-place sort needs none.
  }
  if (SortKeys(keys.data(), buffer.empty() ? nullptr : buffer.data(), keys.size()) != keys.data()) keys.swap(buffer);
}

void RadixSort(std::uint64_t* keys, std::size_t n) {
  if (n > 1) SortLevel(keys, n, 7);
}

}  // namespace tessaly
