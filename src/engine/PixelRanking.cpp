/*
 * Sorts pixel positions in two stages: a counting sort places them by value and red, then each
 * group is ordered by green and blue. Positions enter in raster order and every step is stable, so
 * equal colours stay in raster order. The green-blue keys travel beside the positions, so the
 * second stage does not go back to the picture.
 */
#include "engine/PixelRanking.h"

#include <algorithm>
#include <array>
#include <utility>

#include "engine/PixelValues.h"

namespace tessaly {

TPixels::TPixels(std::shared_ptr<const TBitmap> bitmap) : bitmap_(std::move(bitmap)) {
  const TBitmap& b = *bitmap_;
  width_ = static_cast<std::uint32_t>(std::max(b.Width(), 0));
  // With no width, no rows are kept, so Count and Height are both 0 and At, which divides by the
  // width, has no valid position.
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
  // Turns the counts into first slots: 2, 0, 3 become 0, 2, 2.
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
      // The strict > leaves equal keys in the order they came.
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
  // Blue first, then green: the stable second pass keeps the blue order within equal greens, and
  // it writes back into order and gb, so no extra copy is needed.
  SortByByte(order, gb, m, 0, scratch.order.data(), scratch.greenBlue.data());
  SortByByte(scratch.order.data(), scratch.greenBlue.data(), m, 8, order, gb);
}

}  // namespace

TRankOrder RankPixels(const TPixels& pixels) {
  const std::size_t n = pixels.Count();
  TRankOrder order(n);
  if (n == 0) return order;
  const int width = pixels.Width(), height = pixels.Height();
  std::vector<std::uint32_t> start(65536 + 1, 0);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = pixels.Row(y);
    // Counting one slot up makes the running sum give each group's start: groups of 2 and 3 pixels
    // yield 0, 2, 5.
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
  // Group 0 starts at 0 and each later group where the one before it ended; an empty group has
  // length 0.
  std::uint32_t from = 0;
  for (std::size_t g = 0; g < 65536; ++g) {
    SortGroup(order.data() + from, greenBlue.data() + from, start[g] - from, scratch);
    from = start[g];
  }
  return order;
}

}  // namespace tessaly
