// The commands of one TransValue list: going to a line, finding a raster
// index, selecting several lines, copying them and saving the whole list.
// They act on what the list holds when chosen; a running pass does no work
// for them.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>

class QAbstractItemView;
class QAction;

namespace tessaly {

class IDialogs;
class TRecordListModel;

class TListCommands : public QObject {
  Q_OBJECT
 public:
  // fileName: the name Save List As proposes, as the command-line tool names
  // the list's file.
  TListCommands(QAbstractItemView& view, TRecordListModel& model, IDialogs& dialogs, const QString& fileName);

  void GoToLine();
  void FindRasterIndex();
  void CopyLines();
  void SaveListAs();

  // The most lines one copy puts on the clipboard.
  static constexpr std::int64_t kMaxCopyLines = 1'000'000;

 private:
  QAction* AddCommand(const char* name, const QString& text, const QKeySequence& shortcut);
  std::int64_t Rows() const;
  void Select(std::int64_t row);

  QAbstractItemView& view_;
  TRecordListModel& model_;
  IDialogs& dialogs_;
  QString fileName_;
};

}  // namespace tessaly
