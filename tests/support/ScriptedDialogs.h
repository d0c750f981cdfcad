// Dialogs for tests and the program benchmark: file names come from a queue,
// answers to questions too, and messages are recorded.
#pragma once

#include <QStringList>
#include <deque>

#include "app/shell/Dialogs.h"

namespace tessaly::test {

class ScriptedDialogs : public IDialogs {
 public:
  // What the next open or save dialog returns; nullopt is a cancel.
  std::deque<std::optional<QString>> nextFiles;
  // What the next questions are answered; an empty queue answers No.
  std::deque<bool> nextAnswers;
  // What the next number questions and item menus answer; an empty queue cancels.
  std::deque<std::optional<int>> nextNumbers;
  std::deque<std::optional<int>> nextChoices;
  // What the robust mark's dialogs answer; an empty queue cancels.
  std::deque<std::optional<TRobustMarkAnswer>> nextMarks;
  std::deque<std::optional<QString>> nextKeys;
  QList<QStringList> menus;           // the items of each menu offered
  QStringList proposed;               // the file name each dialog proposed
  QStringList messages;               // ShowMessage texts
  QStringList errors;                 // error display texts
  QStringList questions;              // Confirm texts and the titles of number questions
  QStringList labels;                 // the labels of number questions
  QList<std::pair<int, int>> ranges;  // the least and most number each one takes
  QStringList abouts;                 // the About boxes' texts
  int dialogsOpened = 0;

  std::optional<QString> OpenPicture(QWidget*, const QString& proposedName) override;
  std::optional<QString> SavePicture(QWidget*, const QString& proposedName) override;
  void ShowMessage(QWidget*, const QString& text) override { messages << text; }
  bool Confirm(QWidget*, const QString& text) override;
  void ShowError(QWidget*, const QString& text) override { errors << text; }
  std::optional<QString> SaveText(QWidget*, const QString& proposedName) override { return Next(proposedName); }
  std::optional<QString> SaveFile(QWidget*, const QString& proposedName, const QString&, const QString&) override {
    return Next(proposedName);
  }
  std::optional<int> AskNumber(QWidget*, const QString& title, const QString& label, int, int min, int max) override;
  void ShowAbout(QWidget*, const QString&, const QString& text) override { abouts << text; }
  std::optional<int> ChooseItem(QWidget*, const QPoint&, const QStringList& items) override;
  std::optional<TRobustMarkAnswer> AskRobustMark(QWidget*) override;
  std::optional<QString> AskRobustKey(QWidget*) override;

 private:
  std::optional<QString> Next(const QString& proposedName);
};

}  // namespace tessaly::test
