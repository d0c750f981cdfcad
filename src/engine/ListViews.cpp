/*
 * Computes the keys of record lines from the pixels when they are read, instead of storing the
 * lines. A line number is mapped to a raster position, directly or through the ranking, and the
 * pixel there gives the key; Keys does this for a block and must agree with the one-line methods.
 * The embedded lines lay new carrier colours over the source pixels: carriers are added in ranking
 * order, then Sort arranges them by position for lookups in raster order.
 */
#include "engine/ListViews.h"

#include <algorithm>

#include "engine/PixelValues.h"

namespace tessaly {

namespace {
std::uint8_t ValueOf(const std::uint8_t* bgr) {
  return static_cast<std::uint8_t>(GetPixelValue(bgr[2], bgr[1], bgr[0]));
}
}  // namespace

std::uint64_t ValueFirstKey(const std::uint8_t* bgr, std::size_t pos) {
  return KeyOf(ValueFirstRecord{ValueOf(bgr), bgr[2], bgr[1], bgr[0], static_cast<std::uint32_t>(pos + 1)});
}

std::uint64_t IndexFirstKey(const std::uint8_t* bgr, std::size_t pos) {
  return KeyOf(IndexFirstRecord{static_cast<std::uint32_t>(pos + 1), ValueOf(bgr), bgr[2], bgr[1], bgr[0]});
}

bool TPixelLines::Sort() {
  // Only value-first lines need a ranking, and it is made once; index-first lines are already in
  // order, so for them a sort just sets the flag.
  if (kind_ == TLineKind::kValueFirst && !ranking_) ranking_ = std::make_shared<const TRankOrder>(RankPixels(*pixels_));
  sorted_ = true;
  return true;
}

void TPixelLines::Keys(std::size_t first, std::size_t n, bool sorted, std::uint64_t* out) const {
  if (!sorted || !ranking_) return TLineRule::Keys(first, n, sorted, out);
  KeysFetchedAhead(
      first, n, out, *pixels_, [this](std::size_t k) { return (*ranking_)[k]; },
      [this](std::size_t k) { return SortedKey(k); });
}

void TPixelLines::Prefetch(std::size_t i, bool sorted) const {
  __builtin_prefetch(pixels_->At(sorted && ranking_ ? (*ranking_)[i] : i));
}

// The value comes from the pixel as held, the three colours from rgb: 0x0A1400 gives red 10, green
// 20, blue 0.
std::uint64_t TEmbeddedLines::KeyWithColour(std::size_t pos, std::uint32_t rgb) const {
  const std::uint8_t* p = pixels_->At(pos);
  return KeyOf(IndexFirstRecord{
      static_cast<std::uint32_t>(pos + 1), static_cast<std::uint8_t>(GetPixelValue(p[2], p[1], p[0])),
      static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8), static_cast<std::uint8_t>(rgb)});
}

std::uint64_t TEmbeddedLines::AddedKey(std::size_t j) const {
  const std::uint32_t pos = (*ranking_)[j];
  if (j < colours_.size()) return KeyWithColour(pos, colours_[j]);
  return IndexFirstKey(pixels_->At(pos), pos);
}

// Colours are taken strictly in rank order, so colours_[j] belongs to ranking position j; a call
// out of turn, past the last line or after Sort is ignored.
void TEmbeddedLines::AddCarrier(std::size_t j, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  if (j == colours_.size() && j < Lines() && !sorted_)
    colours_.push_back((std::uint32_t{red} << 16) | (std::uint32_t{green} << 8) | blue);
}

bool TEmbeddedLines::Sort() {
  // Built afresh from colours_, so a second call gives the same result.
  byPosition_.clear();
  byPosition_.reserve(colours_.size());
  for (std::size_t j = 0; j < colours_.size(); ++j) byPosition_.emplace_back((*ranking_)[j], colours_[j]);
  std::sort(byPosition_.begin(), byPosition_.end());
  sorted_ = true;
  return true;
}

std::uint64_t TEmbeddedLines::SortedKey(std::size_t i) const {
  const auto pos = static_cast<std::uint32_t>(i);
  // Colour 0 makes the smallest pair for pos, so the search lands on that position's entry if
  // there is one.
  const auto c =
      std::lower_bound(byPosition_.begin(), byPosition_.end(), std::pair<std::uint32_t, std::uint32_t>{pos, 0});
  if (c != byPosition_.end() && c->first == pos) return KeyWithColour(pos, c->second);
  return IndexFirstKey(pixels_->At(pos), pos);
}

void TEmbeddedLines::Keys(std::size_t first, std::size_t n, bool sorted, std::uint64_t* out) const {
  if (sorted) {
    // Raster order: the carriers of the block looked up once, then walked.
    auto c = std::lower_bound(byPosition_.begin(), byPosition_.end(),
                              std::pair<std::uint32_t, std::uint32_t>{static_cast<std::uint32_t>(first), 0});
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t pos = first + i;
      // c moves on only when a carrier is used: with carriers at 3 and 7 and first = 4, it starts
      // at 7 and waits there until i = 3.
      const bool carrier = c != byPosition_.end() && c->first == pos;
      out[i] = carrier ? KeyWithColour(pos, (c++)->second) : IndexFirstKey(pixels_->At(pos), pos);
    }
    return;
  }
  KeysFetchedAhead(
      first, n, out, *pixels_, [this](std::size_t j) { return (*ranking_)[j]; },
      [this](std::size_t j) { return AddedKey(j); });
}

std::size_t TEmbeddedLines::MemoryBytes() const {
  return colours_.capacity() * sizeof(std::uint32_t) + byPosition_.capacity() * sizeof(byPosition_[0]);
}

std::uint64_t TPayloadLines::AddedKey(std::size_t k) const {
  const std::uint32_t pos = (*ranking_)[k];
  if (pos >= marked_->Count()) return 0x100;  // no pixel there: no payload line matches
  const std::uint8_t* p = marked_->At(pos);
  // Red 5, green 10 and blue 3 give (1 << 6) | (2 << 3) | 3 = 83.
  return static_cast<std::uint64_t>(PayloadOf(p[2], p[1], p[0]));
}

void TPayloadLines::Keys(std::size_t first, std::size_t n, bool, std::uint64_t* out) const {
  KeysFetchedAhead(
      first, n, out, *marked_, [this](std::size_t k) { return (*ranking_)[k]; },
      [this](std::size_t k) { return AddedKey(k); });
}

}  // namespace tessaly
