/*
 * Answers the views from its own row count, which moves only in Sync, so the list can grow between
 * calls without the views hearing of it. While the list may not be read, data serves texts
 * remembered from earlier paints and notes a miss; the next Sync that may read makes the views ask
 * again.
 */
#include "app/lists/RecordListModel.h"

namespace tessaly {

int TRecordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

QVariant TRecordListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || index.row() < 0 || index.row() >= shown_) return {};
  if (!Readable()) {
    const auto kept = painted_.constFind(index.row());
    if (kept != painted_.constEnd()) return *kept;
    missed_ = true;
    return {};
  }
  // The list may have shrunk since the last Sync, so shown_ alone does not bound the read.
  if (index.row() >= list_.Items.Count()) return {};
  char buf[kRecordLineLength];
  const std::string_view line = list_.LineView(index.row(), buf);
  QString text = QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
  // A few screens of rows: enough for every list view on the screen.
  if (painted_.size() >= 4096) painted_.clear();
  painted_.insert(index.row(), text);
  return text;
}

void TRecordListModel::Sync() {
  if (!Readable()) return;
  if (missed_ && shown_ > 0) {
    missed_ = false;
    emit dataChanged(index(0), index(shown_ - 1), {Qt::DisplayRole});
  }
  const int count = static_cast<int>(list_.Items.Count());
  if (list_.Generation() != generation_ || count < shown_) {
    beginResetModel();
    painted_.clear();
    generation_ = list_.Generation();
    shown_ = count;
    endResetModel();
  } else if (count > shown_) {
    // With 100 rows shown and 150 held, rows 100 to 149 are announced; remembered texts stay, as
    // no line moved.
    beginInsertRows(QModelIndex(), shown_, count - 1);
    shown_ = count;
    endInsertRows();
  }
}

}  // namespace tessaly
