// The head of the ranking without the rest (RankHead in PixelRanking.h).
#include <algorithm>
#include <array>

#include "engine/PixelRanking.h"
#include "platform/Error.h"
#include "records/RadixSort.h"

namespace tessaly {

// Written so that the compiler turns it into vector code, once more for AVX2
// where the processor has it.
__attribute__((target_clones("avx2", "default"))) void RowValues(const std::uint8_t* __restrict bgr,
                                                                 std::uint8_t* __restrict values, int width) {
  for (int x = 0; x < width; ++x) {
    const std::uint8_t b = bgr[3 * x], g = bgr[3 * x + 1], r = bgr[3 * x + 2];
    const std::uint8_t lo = std::min(std::min(r, g), b), hi = std::max(std::max(r, g), b);
    values[x] = static_cast<std::uint8_t>((lo >> 1) + (hi >> 1) + (lo & hi & 1));
  }
}

namespace {

// A row is looked at in runs of this many pixels; the selection passes over a
// run whose least value lies above the threshold without reading its pixels.
constexpr int kRun = 32;

// How many pixels have each value, and the least value of each run.
struct ValueCensus {
  std::array<std::uint64_t, 256> counts{};
  std::vector<std::uint8_t> runLeast;  // rows from the top, runs from the left
  int runsPerRow = 0;
};

void CountRow(const std::uint8_t* values, int width, std::array<std::array<std::uint32_t, 256>, 4>& counts,
              std::uint8_t* runLeast) {
  // Four tables, so that neighbours of one value do not wait on each other's
  // increments.
  int x = 0;
  for (; x + 4 <= width; x += 4) {
    ++counts[0][values[x]];
    ++counts[1][values[x + 1]];
    ++counts[2][values[x + 2]];
    ++counts[3][values[x + 3]];
  }
  for (; x < width; ++x) ++counts[0][values[x]];
  for (x = 0; x + kRun <= width; x += kRun) {
    std::uint8_t least = 255;
    for (int i = 0; i < kRun; ++i) least = std::min(least, values[x + i]);
    *runLeast++ = least;
  }
  if (x < width) *runLeast = *std::min_element(values + x, values + width);
}

ValueCensus CountValues(const TPixels& pixels) {
  const int width = pixels.Width(), height = pixels.Height();
  ValueCensus census;
  census.runsPerRow = (width + kRun - 1) / kRun;
  census.runLeast.resize(static_cast<std::size_t>(census.runsPerRow) * static_cast<std::size_t>(height));
  std::array<std::array<std::uint32_t, 256>, 4> counts{};
  std::vector<std::uint8_t> values(static_cast<std::size_t>(width));
  for (int y = 0; y < height; ++y) {
    RowValues(pixels.Row(y), values.data(), width);
    CountRow(values.data(), width, counts, census.runLeast.data() + static_cast<std::size_t>(y) * census.runsPerRow);
  }
  for (const auto& table : counts)
    for (std::size_t v = 0; v < 256; ++v) census.counts[v] += table[v];
  return census;
}

// The ranking's order as one number: value, red, green, blue, position.
// Positions stay below 2^30.
inline std::uint64_t RankKey(const std::uint8_t* bgr, unsigned value, std::uint32_t pos) {
  const std::uint32_t high = (value << 24) | (std::uint32_t{bgr[2]} << 16) | (std::uint32_t{bgr[1]} << 8) | bgr[0];
  return (std::uint64_t{high} << 32) | pos;
}

// The keys of the pixels up to a threshold value, of which only the `count`
// least are wanted. Fewer than `count` pixels lie below the threshold, any
// number at it: when the buffer is full it is cut back to its `count` least
// keys, and the largest of them bounds the keys still worth holding.
class HeadKeys {
 public:
  explicit HeadKeys(std::size_t count) : count_(count) { keys_.reserve(2 * count); }

  void Offer(std::uint64_t key) {
    if (key > bound_) return;
    keys_.push_back(key);
    if (keys_.size() < 2 * count_) return;
    KeepLeast();
    bound_ = keys_.back();  // the count-th least, after nth_element
  }

  TKeyVector& Least() {
    KeepLeast();
    return keys_;
  }

 private:
  void KeepLeast() {
    if (keys_.size() <= count_) return;
    std::nth_element(keys_.begin(), keys_.begin() + static_cast<std::ptrdiff_t>(count_ - 1), keys_.end());
    keys_.resize(count_);
  }

  std::size_t count_;
  TKeyVector keys_;
  std::uint64_t bound_ = ~std::uint64_t{0};
};

}  // namespace

TRankOrder RankHead(const TPixels& pixels, std::size_t count) {
  count = std::min(count, pixels.Count());
  if (count == 0) return {};
  const ValueCensus census = CountValues(pixels);
  unsigned threshold = 0;
  for (std::uint64_t reached = census.counts[0]; reached < count;) reached += census.counts[++threshold];
  HeadKeys keys(count);
  const int width = pixels.Width(), height = pixels.Height();
  std::uint8_t values[kRun];
  const std::uint8_t* runLeast = census.runLeast.data();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels.Row(y);
    for (int x0 = 0; x0 < width; x0 += kRun) {
      if (*runLeast++ > threshold) continue;
      const int n = std::min(kRun, width - x0);
      RowValues(row + 3 * x0, values, n);
      for (int i = 0; i < n; ++i) {
        if (values[i] > threshold) continue;
        const auto pos =
            static_cast<std::uint32_t>(y) * static_cast<std::uint32_t>(width) + static_cast<std::uint32_t>(x0 + i);
        keys.Offer(RankKey(row + 3 * (x0 + i), values[i], pos));
      }
    }
  }
  TKeyVector& sorted = keys.Least();
  SortKeys(sorted);
  TRankOrder head(count);
  for (std::size_t i = 0; i < count; ++i) head[i] = static_cast<std::uint32_t>(sorted[i]);
  return head;
}

TRankOrder RankHead(const TBitmap& source, std::size_t count) {
  return GuardMemory([&] {
    TBitmap copy;
    const TBitmap& rgb = As24Bit(source, copy);
    // Not owned: read during the call only.
    return RankHead(TPixels(std::shared_ptr<const TBitmap>(std::shared_ptr<void>(), &rgb)), count);
  });
}

}  // namespace tessaly
