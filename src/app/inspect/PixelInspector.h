// Which pixel is selected, and where its lines stand in the three record
// lists. The session owns one and tells it when its lists are emptied and
// filled; image windows and the TransValue window select through it and
// follow its pixelSelected signal, so neither knows the other.
#pragma once

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QTimer>

#include "engine/PixelLocator.h"

namespace tessaly {

class TPixelInspector : public QObject {
  Q_OBJECT
 public:
  // The Unsort, Sort and NewPicture lists.
  TPixelInspector(TRecordList& unsort, TRecordList& sort, TRecordList& newList);

  // A pass over a source of this size begins: the lists are emptied, and
  // nothing is known of them until it ends well.
  void ListsEmptied(int sourceWidth, int sourceHeight);
  // The pass ended well: the lists hold what it made.
  void ListsFilled(TListsHold hold) { Hold(hold); }

  // Whether the lists hold the lines of a picture of this size: the source's
  // of the last command that ran to its end (a marked picture read by
  // Decrypt may be taller: its extra rows have Unsort lines only).
  bool Describes(QSize picture) const;
  qint64 RasterIndex(QPoint pixel) const { return qint64{pixel.y()} * width_ + pixel.x() + 1; }
  QPoint PixelOf(qint64 rasterIndex) const;

  // The pixel's position in the ranking; nothing while the inverse of the
  // ranking is still being built (rankingReady says when it is).
  std::optional<qint64> RankOf(qint64 rasterIndex);
  TPixelRows RowsOf(qint64 rasterIndex);
  std::optional<qint64> RasterIndexAt(TListKind list, qint64 row) const { return lines_.RasterIndexAt(list, row); }

  // Selects a pixel by raster index (0: none). Selecting the pixel already
  // selected does nothing, so followers may select back without a loop.
  void SelectPixel(qint64 rasterIndex);
  qint64 Selected() const { return selected_; }

  // Lines of the ranking read per slice while building its inverse.
  static constexpr qint64 kSliceLines = 1 << 14;

 signals:
  void pixelSelected(qint64 rasterIndex);
  // The inverse of the ranking is complete: ranks can be given now.
  void rankingReady();

 private:
  void StartRanking();
  void BuildSlices();
  void Hold(TListsHold hold);

  TPixelLocator lines_;
  QTimer build_;
  int width_ = 0, height_ = 0;
  qint64 selected_ = 0;
  bool buildFailed_ = false;
};

}  // namespace tessaly
