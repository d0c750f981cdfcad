// Draws a record line as plain text in one run: no icon, no eliding, no
// per-item style panel, so a full screen of lines paints quickly.
#pragma once

#include <QStyledItemDelegate>

namespace tessaly {

class TRecordLineDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace tessaly
