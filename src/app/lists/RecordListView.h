// A list view for very long lists of rows of one fixed height.
//
// Every row has the same height, so where a row is drawn is plain
// arithmetic: adding rows only moves the scroll bar's end, and painting
// touches the visible rows alone, however many millions of rows there are.
// The vertical scroll bar counts rows, so any row count fits its range.
#pragma once

#include <QAbstractItemView>

namespace tessaly {

class TRecordListView : public QAbstractItemView {
  Q_OBJECT
 public:
  explicit TRecordListView(int rowHeight, QWidget* parent = nullptr);

  // The first row at the top of the viewport.
  int TopRow() const;

  QRect visualRect(const QModelIndex& index) const override;
  QModelIndex indexAt(const QPoint& point) const override;
  void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
  void reset() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void updateGeometries() override;
  void scrollContentsBy(int dx, int dy) override;
  int horizontalOffset() const override;
  int verticalOffset() const override;
  bool isIndexHidden(const QModelIndex& index) const override;
  QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
  void setSelection(const QRect& rect, QItemSelectionModel::SelectionFlags command) override;
  QRegion visualRegionForSelection(const QItemSelection& selection) const override;
  void rowsInserted(const QModelIndex& parent, int start, int end) override;

 private:
  int Rows() const;
  int VisibleRows() const;  // rows that fit whole in the viewport, at least 1
  QModelIndex Row(int row) const;

  int rowHeight_;
};

}  // namespace tessaly
