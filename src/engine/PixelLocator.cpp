#include "engine/PixelLocator.h"

#include <algorithm>

namespace tessaly {

void TInverseRanking::Reset() {
  rank_.reset();
  size_ = zeroed_ = read_ = 0;
  complete_ = false;
}

bool TInverseRanking::Advance(const TRecordList& ranking, std::int64_t lines) {
  if (complete_) return true;
  lines = std::max<std::int64_t>(lines, 1);
  if (!rank_) {
    // Each line holds another raster index from 1 to the line count. The
    // array is cleared a part at a time too: clearing it at once would take
    // longer than a slice.
    size_ = ranking.Items.Count();
    rank_.reset(new std::uint32_t[static_cast<std::size_t>(std::max<std::int64_t>(size_, 1))]);
  }
  if (zeroed_ < size_) {
    const std::int64_t n = std::min(size_ - zeroed_, lines * kClearPerLine);
    std::fill_n(rank_.get() + zeroed_, n, 0u);
    zeroed_ += n;
    return false;
  }
  const std::int64_t end = std::min(size_, read_ + lines);
  for (std::int64_t k = read_; k < end; ++k) {
    const std::int64_t index = ranking.ValueFirstAt(k).Index;
    if (index >= 1 && index <= size_) rank_[static_cast<std::size_t>(index - 1)] = static_cast<std::uint32_t>(k + 1);
  }
  read_ = end;
  complete_ = read_ == size_;
  return complete_;
}

std::optional<std::int64_t> TInverseRanking::RankOf(std::int64_t rasterIndex) const {
  if (!complete_ || rasterIndex < 1 || rasterIndex > size_) return std::nullopt;
  const std::uint32_t stored = rank_[static_cast<std::size_t>(rasterIndex - 1)];
  if (stored == 0) return std::nullopt;
  return std::int64_t{stored} - 1;
}

void TPixelLocator::Hold(TListsHold hold) {
  hold_ = hold;
  ranking_.Reset();
}

std::optional<std::int64_t> TPixelLocator::RankOf(std::int64_t rasterIndex) const {
  if (hold_ == TListsHold::Nothing) return std::nullopt;
  return ranking_.RankOf(rasterIndex);
}

std::optional<std::int64_t> TPixelLocator::Row(const TRecordList& list, std::optional<std::int64_t> row) {
  if (!row || *row < 0 || *row >= list.Items.Count()) return std::nullopt;
  return row;
}

TPixelRows TPixelLocator::RowsOf(std::int64_t rasterIndex) const {
  if (hold_ == TListsHold::Nothing || rasterIndex < 1) return {};
  const std::optional<std::int64_t> rank = RankOf(rasterIndex);
  const std::int64_t raster = rasterIndex - 1;
  return {Row(unsort_, raster), Row(sort_, rank), Row(new_, hold_ == TListsHold::Encrypt ? raster : rank)};
}

std::optional<std::int64_t> TPixelLocator::RasterIndexAt(TListKind list, std::int64_t row) const {
  if (hold_ == TListsHold::Nothing) return std::nullopt;
  const bool encrypt = hold_ == TListsHold::Encrypt;
  // Each list's lines carry their raster index, except the payload lines of
  // a Decrypt, which follow the ranking line by line.
  const TRecordList& read = list == TListKind::Unsort ? unsort_ : list == TListKind::New && encrypt ? new_ : sort_;
  if (!Row(read, row)) return std::nullopt;
  const bool indexFirst = encrypt && list != TListKind::Sort;
  return indexFirst ? std::int64_t{read.IndexFirstAt(row).Index} : std::int64_t{read.ValueFirstAt(row).Index};
}

}  // namespace tessaly
