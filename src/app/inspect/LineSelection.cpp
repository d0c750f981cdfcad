/*
 * Carries a selection between three list views and the pixel inspector. A line selected in one
 * view runs LineChosen, which turns its row into a raster index and selects that pixel; the
 * inspector's signal then runs ShowPixel, which moves the other views. following_ and origin_ keep
 * this round trip from feeding back into itself.
 */
#include "app/inspect/LineSelection.h"

#include <QAbstractItemView>

#include "app/inspect/PixelInspector.h"

namespace tessaly {

namespace {

// In the order of the views passed to the constructor, as is rowOf in ShowPixel: one index serves
// all three.
constexpr TListKind kLists[] = {TListKind::Unsort, TListKind::Sort, TListKind::New};

}  // namespace

TLineSelection::TLineSelection(TPixelInspector& inspector, std::array<QAbstractItemView*, 3> views, QObject* parent)
    : QObject(parent), inspector_(inspector), views_(views) {
  for (std::size_t i = 0; i < views_.size(); ++i)
    connect(views_[i]->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this, i] { LineChosen(i); });
  connect(&inspector_, &TPixelInspector::pixelSelected, this, &TLineSelection::ShowPixel);
}

void TLineSelection::LineChosen(std::size_t list) {
  // ShowPixel changes selections itself, and each change comes back here; without this test it
  // would be taken for a new choice.
  if (following_) return;
  const QModelIndexList chosen = views_[list]->selectionModel()->selectedIndexes();
  if (chosen.isEmpty()) return;
  // The list the line was chosen in keeps its selection as the user made it.
  origin_ = list;
  if (const std::optional<qint64> index = inspector_.RasterIndexAt(kLists[list], chosen.first().row()))
    inspector_.SelectPixel(*index);
  origin_ = kNoList;
}

void TLineSelection::ShowPixel(qint64 rasterIndex) {
  // Index 0 means no pixel: the rows stay empty and the lists are cleared.
  const TPixelRows rows = rasterIndex > 0 ? inspector_.RowsOf(rasterIndex) : TPixelRows{};
  const std::optional<std::int64_t> rowOf[] = {rows.unsort, rows.sort, rows.newPicture};
  following_ = true;
  for (std::size_t i = 0; i < views_.size(); ++i) {
    if (i == origin_) continue;
    QAbstractItemView* view = views_[i];
    const QModelIndex line = rowOf[i] && *rowOf[i] < view->model()->rowCount()
                                 ? view->model()->index(static_cast<int>(*rowOf[i]), 0)
                                 : QModelIndex();
    if (!line.isValid()) {
      view->selectionModel()->clear();
      continue;
    }
    // A line out of view comes to the middle, with its neighbours around it.
    const bool shown = view->viewport()->rect().contains(view->visualRect(line));
    view->selectionModel()->setCurrentIndex(line, QItemSelectionModel::ClearAndSelect);
    if (!shown) view->scrollTo(line, QAbstractItemView::PositionAtCenter);
  }
  following_ = false;
}

}  // namespace tessaly
