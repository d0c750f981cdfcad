// A list model over a TRecordList: lines are formatted only when a row is
// painted, and rows are announced in batches by Sync().
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QString>

#include "app/session/ListGate.h"
#include "records/RecordList.h"

namespace tessaly {

class TRecordListModel : public QAbstractListModel {
  Q_OBJECT
 public:
  // gate: when the list may be read while a pass writes it (none: always).
  explicit TRecordListModel(TRecordList& list, QObject* parent = nullptr, TListGate* gate = nullptr)
      : QAbstractListModel(parent), list_(list), gate_(gate) {}

  TRecordList& List() { return list_; }
  // Waits until the list may be read, for as long as the hold lives.
  TListGate::THold Hold() const { return gate_ ? gate_->Hold() : TListGate::THold(nullptr); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  // Tells the views what changed since the last call: one insertion for lines
  // appended, one reset when lines moved or went.
  void Sync();

 private:
  bool Readable() const { return !gate_ || gate_->Readable(); }

  TRecordList& list_;
  TListGate* gate_;
  // The rows painted last: while a pass writes the list they are painted
  // from here; a row not here is painted again once the list may be read.
  mutable QHash<int, QString> painted_;
  mutable bool missed_ = false;
  int shown_ = 0;  // rows the views know of
  std::uint64_t generation_ = 0;
};

}  // namespace tessaly
