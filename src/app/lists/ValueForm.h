// The TransValue window: the three record lists side by side under their
// headings and column labels, at fixed positions. It follows the session's
// lists as they fill.
#pragma once

#include <QWidget>
#include <array>
#include <memory>

#include "app/lists/RecordListModel.h"

class QAbstractItemView;

namespace tessaly {

class IDialogs;
class TSession;

class TValueForm : public QWidget {
  Q_OBJECT
 public:
  // dialogs: for the lists' commands (Qt's when null).
  explicit TValueForm(TSession& session, QWidget* parent = nullptr, IDialogs* dialogs = nullptr);
  ~TValueForm() override;

  // Shows what the lists hold now (rows appended, or a fresh start).
  void SyncLists();

 private:
  QAbstractItemView* LB_RGB_Unsort;
  QAbstractItemView* LB_RGB_sort;
  QAbstractItemView* LB_RGB_New;
  std::array<TRecordListModel*, 3> models_{};
  std::unique_ptr<IDialogs> ownDialogs_;
};

}  // namespace tessaly
