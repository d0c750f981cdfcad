// The record lists of a pass as views over the pictures it holds: each list
// keeps a count and formats a line from the pixels when it is read.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/PixelRanking.h"
#include "records/LineRule.h"

namespace tessaly {

// The keys of lines first .. first + n - 1 of a rule whose lines read the
// pixels at scattered positions: the pixels are fetched ahead, then read.
template <class Position, class Key>
void KeysFetchedAhead(std::size_t first, std::size_t n, std::uint64_t* out, const TPixels& pixels, Position position,
                      Key key) {
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t pos = position(first + i);
    if (pos < pixels.Count()) __builtin_prefetch(pixels.At(pos));
  }
  for (std::size_t i = 0; i < n; ++i) out[i] = key(first + i);
}

// The line of a pixel at raster position pos (from 0).
std::uint64_t ValueFirstKey(const std::uint8_t* bgr, std::size_t pos);
std::uint64_t IndexFirstKey(const std::uint8_t* bgr, std::size_t pos);

// One line per pixel in raster order (value-first or index-first); sorted:
// value-first lines follow the ranking, index-first lines stay in raster order.
class TPixelLines : public TLineRule {
 public:
  TPixelLines(std::shared_ptr<const TPixels> pixels, TLineKind kind) : pixels_(std::move(pixels)), kind_(kind) {}

  TLineKind Kind() const override { return kind_; }
  std::size_t Lines() const override { return pixels_->Count(); }
  std::uint64_t AddedKey(std::size_t i) const override { return KeyOfPixel(i); }
  bool Sort() override;
  std::uint64_t SortedKey(std::size_t k) const override {
    return ranking_ ? KeyOfPixel((*ranking_)[k]) : KeyOfPixel(k);
  }
  void Keys(std::size_t first, std::size_t n, bool sorted, std::uint64_t* out) const override;
  void Prefetch(std::size_t i, bool sorted) const override;
  std::size_t MemoryBytes() const override { return ranking_ ? ranking_->size() * sizeof(std::uint32_t) : 0; }

  const std::shared_ptr<const TPixels>& Pixels() const { return pixels_; }
  // The ranking, once sorted (value-first lines only).
  const std::shared_ptr<const TRankOrder>& Ranking() const { return ranking_; }
  bool IsSorted() const { return sorted_; }

 private:
  std::uint64_t KeyOfPixel(std::size_t pos) const {
    const std::uint8_t* p = pixels_->At(pos);
    return kind_ == TLineKind::kValueFirst ? ValueFirstKey(p, pos) : IndexFirstKey(p, pos);
  }

  std::shared_ptr<const TPixels> pixels_;
  TLineKind kind_;
  std::shared_ptr<const TRankOrder> ranking_;
  bool sorted_ = false;
};

// LB_RGB_New of Encrypt: the source pixels in ranking order as index-first
// lines, the first ones carriers with new colours; sorted, raster order.
class TEmbeddedLines : public TLineRule {
 public:
  TEmbeddedLines(std::shared_ptr<const TPixels> pixels, std::shared_ptr<const TRankOrder> ranking)
      : pixels_(std::move(pixels)), ranking_(std::move(ranking)) {}

  TLineKind Kind() const override { return TLineKind::kIndexFirst; }
  std::size_t Lines() const override { return ranking_->size(); }
  std::uint64_t AddedKey(std::size_t j) const override;
  bool Sort() override;
  std::uint64_t SortedKey(std::size_t i) const override;
  void Keys(std::size_t first, std::size_t n, bool sorted, std::uint64_t* out) const override;
  std::size_t MemoryBytes() const override;

  // Carrier j (the next one) takes a new colour, red, green, blue.
  void AddCarrier(std::size_t j, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  std::size_t Carriers() const { return colours_.size(); }
  bool IsSorted() const { return sorted_; }
  // Once sorted: raster position and new colour (0xRRGGBB) of every carrier,
  // by position.
  const std::vector<std::pair<std::uint32_t, std::uint32_t>>& ByPosition() const { return byPosition_; }
  const TPixels& Pixels() const { return *pixels_; }

 private:
  std::uint64_t KeyWithColour(std::size_t pos, std::uint32_t rgb) const;

  std::shared_ptr<const TPixels> pixels_;
  std::shared_ptr<const TRankOrder> ranking_;
  std::vector<std::uint32_t> colours_;  // by carrier
  std::vector<std::pair<std::uint32_t, std::uint32_t>> byPosition_;
  bool sorted_ = false;
};

// LB_RGB_New of Decrypt: the payload byte of the marked pixel that the
// source's ranking puts at each position. Never sorted.
class TPayloadLines : public TLineRule {
 public:
  TPayloadLines(std::shared_ptr<const TPixels> marked, std::shared_ptr<const TRankOrder> ranking)
      : marked_(std::move(marked)), ranking_(std::move(ranking)) {}

  TLineKind Kind() const override { return TLineKind::kPayload; }
  std::size_t Lines() const override { return ranking_->size(); }
  std::uint64_t AddedKey(std::size_t k) const override;
  bool Sort() override { return false; }
  std::uint64_t SortedKey(std::size_t k) const override { return AddedKey(k); }
  void Keys(std::size_t first, std::size_t n, bool sorted, std::uint64_t* out) const override;

 private:
  std::shared_ptr<const TPixels> marked_;
  std::shared_ptr<const TRankOrder> ranking_;
};

// The payload byte a pixel carries: the last two binary digits of red, then
// the last three of green and of blue.
inline int PayloadOf(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  return ((red & 3) << 6) | ((green & 7) << 3) | (blue & 7);
}

}  // namespace tessaly
