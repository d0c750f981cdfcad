#include "engine/PixelRanking.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/Utility.h"
#include "records/RadixSort.h"

namespace tessaly {

TPixels::TPixels(std::shared_ptr<const TBitmap> bitmap) : bitmap_(std::move(bitmap)) {
  const TBitmap& b = *bitmap_;
  width_ = static_cast<std::uint32_t>(std::max(b.Width(), 0));
  if (width_ == 0) return;
  rows_.reserve(static_cast<std::size_t>(std::max(b.Height(), 0)));
  for (int y = 0; y < b.Height(); ++y) rows_.push_back(b.ScanLine(y));
  count_ = std::size_t{width_} * rows_.size();
}

namespace {

using TGreenBlue = std::vector<std::uint16_t, TLargeAllocator<std::uint16_t>>;

// Value and red: the group of a pixel.
inline unsigned GroupOf(const std::uint8_t* bgr) {
  return (static_cast<unsigned>(GetPixelValue(bgr[2], bgr[1], bgr[0])) << 8) | bgr[2];
}

// Scratch of one group's sort, kept for the next group.
struct TGroupScratch {
  TRankOrder order;
  TGreenBlue greenBlue;
};

// Stable counting sort of the positions by one byte of their green-blue key.
void SortByByte(const std::uint32_t* order, const std::uint16_t* gb, std::size_t m, int shift, std::uint32_t* toOrder,
                std::uint16_t* toGb) {
  std::array<std::uint32_t, 256> start{};
  for (std::size_t i = 0; i < m; ++i) ++start[(gb[i] >> shift) & 0xFF];
  std::uint32_t at = 0;
  for (auto& s : start) at += std::exchange(s, at);
  for (std::size_t i = 0; i < m; ++i) {
    const std::uint32_t d = start[(gb[i] >> shift) & 0xFF]++;
    toOrder[d] = order[i];
    toGb[d] = gb[i];
  }
}

// One group, already in raster order, into green-blue order, stable.
void SortGroup(std::uint32_t* order, std::uint16_t* gb, std::size_t m, TGroupScratch& scratch) {
  if (m < 2 || std::is_sorted(gb, gb + m)) return;
  if (m <= 32) {
    for (std::size_t i = 1; i < m; ++i) {
      const std::uint16_t key = gb[i];
      const std::uint32_t pos = order[i];
      std::size_t j = i;
      for (; j > 0 && gb[j - 1] > key; --j) {
        gb[j] = gb[j - 1];
        order[j] = order[j - 1];
      }
      gb[j] = key;
      order[j] = pos;
    }
    return;
  }
  if (scratch.order.size() < m) {
    scratch.order = TRankOrder(m);
    scratch.greenBlue = TGreenBlue(m);
  }
  SortByByte(order, gb, m, 0, scratch.order.data(), scratch.greenBlue.data());
  SortByByte(scratch.order.data(), scratch.greenBlue.data(), m, 8, order, gb);
}

inline unsigned ValueOf(const std::uint8_t* bgr) {
  return static_cast<unsigned>(GetPixelValue(bgr[2], bgr[1], bgr[0]));
}

// How many pixels have each value.
std::array<std::uint64_t, 256> CountValues(const TPixels& pixels) {
  // Four tables, so that neighbours of one value do not wait on each other's
  // increments.
  std::array<std::array<std::uint32_t, 256>, 4> counts{};
  const int width = pixels.Width(), height = pixels.Height();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* p = pixels.Row(y);
    int x = 0;
    for (; x + 4 <= width; x += 4, p += 12) {
      ++counts[0][ValueOf(p)];
      ++counts[1][ValueOf(p + 3)];
      ++counts[2][ValueOf(p + 6)];
      ++counts[3][ValueOf(p + 9)];
    }
    for (; x < width; ++x, p += 3) ++counts[0][ValueOf(p)];
  }
  std::array<std::uint64_t, 256> total{};
  for (const auto& table : counts)
    for (std::size_t v = 0; v < 256; ++v) total[v] += table[v];
  return total;
}

// The ranking's order as one number: value, red, green, blue, position.
// Positions stay below 2^30.
inline std::uint64_t RankKey(const std::uint8_t* bgr, unsigned value, std::uint32_t pos) {
  const std::uint32_t high = (value << 24) | (std::uint32_t{bgr[2]} << 16) | (std::uint32_t{bgr[1]} << 8) | bgr[0];
  return (std::uint64_t{high} << 32) | pos;
}

// Keeps the `count` least keys of those held.
void KeepLeast(TKeyVector& keys, std::size_t count) {
  if (keys.size() <= count) return;
  std::nth_element(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(count - 1), keys.end());
  keys.resize(count);
}

}  // namespace

TRankOrder RankHead(const TPixels& pixels, std::size_t count) {
  count = std::min(count, pixels.Count());
  if (count == 0) return {};
  const std::array<std::uint64_t, 256> counts = CountValues(pixels);
  unsigned threshold = 0;
  for (std::uint64_t reached = counts[0]; reached < count;) reached += counts[++threshold];
  // Fewer than `count` pixels lie below the threshold. When the buffer fills,
  // it is cut back to its `count` least keys: the largest of them bounds the
  // keys still worth holding.
  const std::size_t room = 2 * count;
  TKeyVector keys;
  keys.reserve(room);
  std::uint64_t bound = ~std::uint64_t{0};
  const int width = pixels.Width(), height = pixels.Height();
  std::uint32_t pos = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* p = pixels.Row(y);
    for (int x = 0; x < width; ++x, ++pos, p += 3) {
      const unsigned value = ValueOf(p);
      if (value > threshold) continue;
      const std::uint64_t key = RankKey(p, value, pos);
      if (key > bound) continue;
      keys.push_back(key);
      if (keys.size() == room) {
        KeepLeast(keys, count);
        bound = keys.back();  // the count-th least, after nth_element
      }
    }
  }
  KeepLeast(keys, count);
  SortKeys(keys);
  TRankOrder head(count);
  for (std::size_t i = 0; i < count; ++i) head[i] = static_cast<std::uint32_t>(keys[i]);
  return head;
}

TRankOrder RankPixels(const TPixels& pixels) {
  const std::size_t n = pixels.Count();
  TRankOrder order(n);
  if (n == 0) return order;
  const int width = pixels.Width(), height = pixels.Height();
  std::vector<std::uint32_t> start(65536 + 1, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels.Row(y);
    for (int x = 0; x < width; ++x) ++start[GroupOf(row + 3 * x) + 1];
  }
  for (std::size_t g = 1; g < start.size(); ++g) start[g] += start[g - 1];
  TGreenBlue greenBlue(n);
  std::uint32_t pos = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels.Row(y);
    for (int x = 0; x < width; ++x, ++pos) {
      const std::uint8_t* p = row + 3 * x;
      const std::uint32_t d = start[GroupOf(p)]++;
      order[d] = pos;
      greenBlue[d] = static_cast<std::uint16_t>((p[1] << 8) | p[0]);
    }
  }
  // start[g] is now where group g ends.
  TGroupScratch scratch;
  std::uint32_t from = 0;
  for (std::size_t g = 0; g < 65536; ++g) {
    SortGroup(order.data() + from, greenBlue.data() + from, start[g] - from, scratch);
    from = start[g];
  }
  return order;
}

}  // namespace tessaly
