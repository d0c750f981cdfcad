// Dialogs for tests and the program benchmark: file names come from a queue,
// answers to questions too, and messages are recorded.
#pragma once

#include <QStringList>
#include <deque>

#include "app/Dialogs.h"

namespace tessaly::test {

class ScriptedDialogs : public IDialogs {
 public:
  // What the next open or save dialog returns; nullopt is a cancel.
  std::deque<std::optional<QString>> nextFiles;
  // What the next questions are answered; an empty queue answers No.
  std::deque<bool> nextAnswers;
  QStringList proposed;   // the file name each dialog proposed
  QStringList messages;   // ShowMessage texts
  QStringList errors;     // error display texts
  QStringList questions;  // Confirm texts
  int dialogsOpened = 0;

  std::optional<QString> OpenPicture(QWidget*, const QString& proposedName) override;
  std::optional<QString> SavePicture(QWidget*, const QString& proposedName) override;
  void ShowMessage(QWidget*, const QString& text) override { messages << text; }
  bool Confirm(QWidget*, const QString& text) override;
  void ShowError(QWidget*, const QString& text) override { errors << text; }

 private:
  std::optional<QString> Next(const QString& proposedName);
};

}  // namespace tessaly::test
