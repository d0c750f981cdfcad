// A list model over a TRecordList: lines are formatted only when a row is
// painted, and rows are announced in batches by Sync().
#pragma once

#include <QAbstractListModel>

#include "records/RecordList.h"

namespace tessaly {

class TRecordListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  explicit TRecordListModel(TRecordList& list, QObject* parent = nullptr) : QAbstractListModel(parent), list_(list) {}

  TRecordList& List() { return list_; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Tells the views what changed since the last call: one insertion for lines
  // appended, one reset when lines moved or went.
  void Sync();

 private:
  TRecordList& list_;
  int shown_ = 0;  // rows the views know of
  std::uint64_t generation_ = 0;
};

}  // namespace tessaly
