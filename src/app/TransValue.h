// The TransValue window: the three record lists side by side under their
// headings and column labels, at fixed positions.
#pragma once

#include <QWidget>
#include <array>

#include "app/RecordListModel.h"
#include "records/RecordList.h"

class QLabel;
class QListView;

namespace tessaly {

class TValueForm : public QWidget {
  Q_OBJECT
 public:
  explicit TValueForm(QWidget* parent = nullptr);

  // The record lists, for the engine.
  TRecordList& UnsortList() { return unsort_; }
  TRecordList& SortList() { return sort_; }
  TRecordList& NewList() { return new_; }

  // Shows what the lists hold now (rows appended, or a fresh start).
  void SyncLists();

  QListView* LB_RGB_Unsort;
  QListView* LB_RGB_sort;
  QListView* LB_RGB_New;

 private:
  TRecordList unsort_, sort_, new_;
  std::array<TRecordListModel*, 3> models_{};
};

}  // namespace tessaly
