#include "app/inspect/PixelInspector.h"

#include <QElapsedTimer>
#include <new>

namespace tessaly {

namespace {

// The time one slice of building may take: well inside a frame.
constexpr qint64 kSliceNs = 4'000'000;

}  // namespace

TPixelInspector::TPixelInspector(TRecordList& unsort, TRecordList& sort, TRecordList& newList)
    : lines_(unsort, sort, newList) {
  build_.setInterval(0);
  connect(&build_, &QTimer::timeout, this, &TPixelInspector::BuildSlices);
}

void TPixelInspector::ListsEmptied(int sourceWidth, int sourceHeight) {
  width_ = sourceWidth;
  height_ = sourceHeight;
  Hold(TListsHold::Nothing);
}

void TPixelInspector::Hold(TListsHold hold) {
  build_.stop();
  buildFailed_ = false;
  lines_.Hold(hold);
  SelectPixel(0);
}

bool TPixelInspector::Describes(QSize picture) const {
  return lines_.Holds() != TListsHold::Nothing && width_ > 0 && picture.width() == width_ &&
         picture.height() >= height_;
}

QPoint TPixelInspector::PixelOf(qint64 rasterIndex) const {
  if (width_ <= 0 || rasterIndex < 1) return {-1, -1};
  return {static_cast<int>((rasterIndex - 1) % width_), static_cast<int>((rasterIndex - 1) / width_)};
}

std::optional<qint64> TPixelInspector::RankOf(qint64 rasterIndex) {
  StartRanking();
  return lines_.RankOf(rasterIndex);
}

TPixelRows TPixelInspector::RowsOf(qint64 rasterIndex) {
  StartRanking();
  return lines_.RowsOf(rasterIndex);
}

void TPixelInspector::StartRanking() {
  if (lines_.Holds() == TListsHold::Nothing || lines_.RankingComplete() || buildFailed_ || build_.isActive()) return;
  // Built in slices between the window events, so the windows never wait.
  build_.start();
}

void TPixelInspector::BuildSlices() {
  QElapsedTimer clock;
  clock.start();
  try {
    while (!lines_.BuildRanking(kSliceLines))
      if (clock.nsecsElapsed() >= kSliceNs) return;
  } catch (const std::bad_alloc&) {
    // No room for the inverse: ranks are not given, the rest works.
    buildFailed_ = true;
    build_.stop();
    return;
  }
  build_.stop();
  emit rankingReady();
  // The selected pixel's Sort line can be found now.
  if (selected_ != 0) emit pixelSelected(selected_);
}

void TPixelInspector::SelectPixel(qint64 rasterIndex) {
  if (rasterIndex == selected_) return;
  selected_ = rasterIndex;
  emit pixelSelected(rasterIndex);
}

}  // namespace tessaly
