/*
 * Lays out, scrolls, selects and paints rows by arithmetic on three numbers: the scroll bar's
 * value, which is the top row, the fixed row height and the model's row count. Nothing is stored
 * per row, so the scroll bar's range must be recomputed whenever the row count or the viewport's
 * height changes; reset, rowsInserted and resizeEvent do so through updateGeometries. Mouse
 * positions become rows in indexAt and setSelection, and paintEvent turns rows back into
 * positions.
 */
#include "app/lists/RecordListView.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

#include "app/lists/RecordLineDelegate.h"

namespace tessaly {

TRecordListView::TRecordListView(int rowHeight, QWidget* parent) : QAbstractItemView(parent), rowHeight_(rowHeight) {
  setItemDelegate(new TRecordLineDelegate(this));
  setVerticalScrollMode(ScrollPerItem);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

int TRecordListView::Rows() const { return model() ? model()->rowCount(rootIndex()) : 0; }

// A viewport 388 pixels high with rows of 13 gives 29; the row cut off at the bottom is not
// counted. The minimum of 1 keeps page steps moving in a viewport lower than one row.
int TRecordListView::VisibleRows() const { return std::max(1, viewport()->height() / rowHeight_); }

int TRecordListView::TopRow() const { return verticalScrollBar()->value(); }

QModelIndex TRecordListView::Row(int row) const {
  return model() && row >= 0 && row < Rows() ? model()->index(row, 0, rootIndex()) : QModelIndex();
}

QRect TRecordListView::visualRect(const QModelIndex& index) const {
  if (!index.isValid() || index.parent() != rootIndex() || index.column() != 0) return {};
  // 64-bit arithmetic: a row far from the top lies far outside the viewport.
  const qint64 top = static_cast<qint64>(index.row() - TopRow()) * rowHeight_;
  // Far rows are parked just outside the viewport, so the result fits an int and still does not
  // touch the visible area: with rows of 13, one above ends up at -14 and covers -14 to -2.
  const qint64 clamped = std::clamp<qint64>(top, -rowHeight_ - 1, viewport()->height() + 1);
  return {0, static_cast<int>(clamped), viewport()->width(), rowHeight_};
}

QModelIndex TRecordListView::indexAt(const QPoint& point) const {
  if (point.y() < 0 || point.x() < 0 || point.x() >= viewport()->width()) return {};
  // With row 100 on top and rows of 13, y = 30 gives row 102. Below the last row the index is
  // invalid.
  return Row(TopRow() + point.y() / rowHeight_);
}

void TRecordListView::scrollTo(const QModelIndex& index, ScrollHint hint) {
  if (!index.isValid()) return;
  const int row = index.row(), top = TopRow(), visible = VisibleRows();
  int target = top;
  switch (hint) {
    case PositionAtTop:
      target = row;
      break;
    case PositionAtBottom:
      target = row - visible + 1;
      break;
    case PositionAtCenter:
      target = row - visible / 2;
      break;
    // Scrolls no further than needed: with top 100 and 30 rows visible, row 120 changes nothing,
    // while row 135 makes 106 the top and so the last whole row shown. Targets outside the range
    // are cut by the scroll bar itself.
    case EnsureVisible:
      if (row < top)
        target = row;
      else if (row >= top + visible)
        target = row - visible + 1;
      break;
  }
  verticalScrollBar()->setValue(target);
}

void TRecordListView::reset() {
  QAbstractItemView::reset();
  // A list sorted or emptied starts again at its top, at once.
  updateGeometries();
  viewport()->update();
}

void TRecordListView::updateGeometries() {
  QAbstractItemView::updateGeometries();
  const int visible = VisibleRows();
  verticalScrollBar()->setSingleStep(1);
  verticalScrollBar()->setPageStep(visible);
  // The last value puts the last row at the bottom: 1000 rows with 30 visible end at 970. A list
  // that fits whole gets the range 0 to 0.
  verticalScrollBar()->setRange(0, std::max(0, Rows() - visible));
  horizontalScrollBar()->setRange(0, 0);
}

void TRecordListView::resizeEvent(QResizeEvent* event) {
  QAbstractItemView::resizeEvent(event);
  updateGeometries();
}

// The distances are in rows, not pixels, so they are not used to shift the contents; the repaint
// reads the new top row from the scroll bar.
void TRecordListView::scrollContentsBy(int, int) { viewport()->update(); }

int TRecordListView::horizontalOffset() const { return 0; }

int TRecordListView::verticalOffset() const { return TopRow() * rowHeight_; }

bool TRecordListView::isIndexHidden(const QModelIndex&) const { return false; }

QModelIndex TRecordListView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers) {
  const int rows = Rows();
  if (rows == 0) return {};
  const QModelIndex current = currentIndex();
  // Without a current row the moves start from -1, so MoveDown reaches row 0, and the clamp below
  // brings MoveUp there too.
  const int row = current.isValid() ? current.row() : -1;
  int next = row;
  switch (cursorAction) {
    case MoveUp:
    case MovePrevious:
      next = row - 1;
      break;
    case MoveDown:
    case MoveNext:
      next = row + 1;
      break;
    case MovePageUp:
      next = row - VisibleRows();
      break;
    case MovePageDown:
      next = row + VisibleRows();
      break;
    case MoveHome:
      next = 0;
      break;
    case MoveEnd:
      next = rows - 1;
      break;
    case MoveLeft:
    case MoveRight:
      break;
  }
  return Row(std::clamp(next, 0, rows - 1));
}

void TRecordListView::setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) {
  if (!selectionModel() || Rows() == 0) return;
  const QRect r = rect.normalized();
  // A Shift selection reaches rows scrolled out above the viewport: negative
  // positions count rows upwards.
  const auto rowAt = [this](int y) {
    // Division rounds towards zero, which would put y = -1 in the top row itself. With rows of 13
    // this form gives -1 for y from -1 to -13, and -2 from -14 on.
    return TopRow() + (y >= 0 ? y / rowHeight_ : -((rowHeight_ - 1 - y) / rowHeight_));
  };
  const int first = std::clamp(rowAt(r.top()), 0, Rows() - 1);
  const int last = std::clamp(rowAt(r.bottom()), 0, Rows() - 1);
  selectionModel()->select(QItemSelection(Row(first), Row(last)), command);
}

QRegion TRecordListView::visualRegionForSelection(const QItemSelection& selection) const {
  // Only the visible part of each range, whatever its length.
  const int top = TopRow(), bottom = top + VisibleRows();
  QRegion region;
  for (const QItemSelectionRange& range : selection) {
    if (range.parent() != rootIndex()) continue;
    // The row at bottom is the one that may be cut off by the viewport's edge; it is included so
    // that its visible part is repainted too.
    const int first = std::max(range.top(), top), last = std::min(range.bottom(), bottom);
    if (first > last) continue;
    region += QRect(0, (first - top) * rowHeight_, viewport()->width(), (last - first + 1) * rowHeight_);
  }
  return region;
}

void TRecordListView::rowsInserted(const QModelIndex& parent, int start, int end) {
  QAbstractItemView::rowsInserted(parent, start, end);
  updateGeometries();
  // Rows added below the viewport leave what is shown as it was.
  if (start <= TopRow() + VisibleRows()) viewport()->update();
}

void TRecordListView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  const int rows = Rows();
  if (rows == 0) return;
  QStyleOptionViewItem option;
  initViewItemOption(&option);
  const QModelIndex current = currentIndex();
  const bool focus = hasFocus() && current.isValid();
  const QRect area = event->rect();
  // Only rows touched by the area to repaint are visited: with row 100 on top and rows of 13, an
  // area from y = 26 to 51 paints rows 102 and 103.
  const int first = TopRow() + std::max(0, area.top()) / rowHeight_;
  const int last = std::min(rows - 1, TopRow() + area.bottom() / rowHeight_);
  for (int row = first; row <= last; ++row) {
    const QModelIndex index = Row(row);
    option.rect = QRect(0, (row - TopRow()) * rowHeight_, viewport()->width(), rowHeight_);
    // One option serves all rows, so its state is rebuilt for each; otherwise a selected row's
    // flags would carry over to the next.
    option.state = QStyle::State_None;
    if (isEnabled()) option.state |= QStyle::State_Enabled;
    if (isActiveWindow()) option.state |= QStyle::State_Active;
    if (selectionModel() && selectionModel()->isSelected(index)) option.state |= QStyle::State_Selected;
    if (focus && index == current) option.state |= QStyle::State_HasFocus;
    itemDelegateForIndex(index)->paint(&painter, option, index);
  }
}

}  // namespace tessaly
