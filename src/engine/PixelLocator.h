// Where a pixel's lines stand in the three record lists, and back: the rows
// of a raster index, and the raster index of a row. Finding a pixel's rank
// uses the inverse of the ranking (raster index -> position), 4 bytes a
// pixel, built only when first asked for, and in slices, so that a window can
// keep working while it is built.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "records/RecordList.h"

namespace tessaly {

// Which command's lines the lists hold.
enum class TListsHold { Nothing, Encrypt, Decrypt };
enum class TListKind { Unsort, Sort, New };

struct TPixelRows {
  std::optional<std::int64_t> unsort, sort, newPicture;
  friend bool operator==(const TPixelRows&, const TPixelRows&) = default;
};

// The inverse of the ranking in a sorted list of value-first lines.
class TInverseRanking {
 public:
  // Forgets what was built; the next Advance starts over.
  void Reset();
  // Reads up to `lines` more lines of the ranking; true once all are read.
  bool Advance(const TRecordList& ranking, std::int64_t lines);
  bool Complete() const { return complete_; }
  // The position in the ranking of a raster index, once complete.
  std::optional<std::int64_t> RankOf(std::int64_t rasterIndex) const;
  std::size_t MemoryBytes() const { return rank_ ? static_cast<std::size_t>(size_) * sizeof(std::uint32_t) : 0; }

 private:
  // Entries cleared per line a step may read.
  static constexpr std::int64_t kClearPerLine = 16;

  std::unique_ptr<std::uint32_t[]> rank_;  // position + 1 for raster index i at i - 1; 0: none
  std::int64_t size_ = 0, zeroed_ = 0, read_ = 0;
  bool complete_ = false;
};

class TPixelLocator {
 public:
  TPixelLocator(const TRecordList& unsort, const TRecordList& sort, const TRecordList& newPicture)
      : unsort_(unsort), sort_(sort), new_(newPicture) {}

  // What the lists hold now; anything else than before drops the inverse.
  void Hold(TListsHold hold);
  TListsHold Holds() const { return hold_; }

  // Builds up to `lines` more of the inverse ranking; true when it is complete.
  bool BuildRanking(std::int64_t lines) { return hold_ == TListsHold::Nothing || ranking_.Advance(sort_, lines); }
  bool RankingComplete() const { return ranking_.Complete(); }
  const TInverseRanking& Ranking() const { return ranking_; }

  // The position of a pixel in the ranking (nothing until the inverse is built).
  std::optional<std::int64_t> RankOf(std::int64_t rasterIndex) const;
  // The rows of a pixel's lines: Unsort in raster order; Sort at its rank;
  // NewPicture in raster order after Encrypt, in ranking order after Decrypt.
  TPixelRows RowsOf(std::int64_t rasterIndex) const;
  // The raster index of the pixel whose line stands at this row.
  std::optional<std::int64_t> RasterIndexAt(TListKind list, std::int64_t row) const;

 private:
  static std::optional<std::int64_t> Row(const TRecordList& list, std::optional<std::int64_t> row);

  const TRecordList& unsort_;
  const TRecordList& sort_;
  const TRecordList& new_;
  TListsHold hold_ = TListsHold::Nothing;
  TInverseRanking ranking_;
};

}  // namespace tessaly
