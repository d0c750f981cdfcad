/*
 * Answers a view from the row count announced last, so lines appended since stay unseen until
 * Sync() announces them.
 */
#include "app/RecordListModel.h"

namespace tessaly {

int TRecordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

// Both counts are tested, as the list may have shrunk since the last Sync().
QVariant TRecordListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.row() >= shown_ ||
      index.row() >= list_.Items.Count())
    return {};
  char buf[kRecordLineLength];
  const std::string_view line = list_.LineView(index.row(), buf);
  return QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
}

void TRecordListModel::Sync() {
  const int count = static_cast<int>(list_.Items.Count());
  // Appending from 100 to 140 lines inserts rows 100 to 139; a new generation or a smaller count
  // resets the model.
  if (list_.Generation() != generation_ || count < shown_) {
    beginResetModel();
    generation_ = list_.Generation();
    shown_ = count;
    endResetModel();
  } else if (count > shown_) {
    beginInsertRows(QModelIndex(), shown_, count - 1);
    shown_ = count;
    endInsertRows();
  }
}

}  // namespace tessaly
