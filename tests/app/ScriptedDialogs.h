// Dialogs for tests: file names come from a queue, messages are recorded.
#pragma once

#include <QStringList>
#include <deque>

#include "app/Dialogs.h"

namespace tessaly::test {

class ScriptedDialogs : public IDialogs {
 public:
  // What the next open or save dialog returns; nullopt is a cancel.
  std::deque<std::optional<QString>> nextFiles;
  QStringList proposed;  // the file name each dialog proposed
  QStringList messages;  // ShowMessage texts
  QStringList errors;    // error display texts
  int dialogsOpened = 0;

  std::optional<QString> OpenPicture(QWidget*, const QString& proposedName) override { return Next(proposedName); }
  std::optional<QString> SavePicture(QWidget*, const QString& proposedName) override { return Next(proposedName); }
  void ShowMessage(QWidget*, const QString& text) override { messages << text; }
  void ShowError(QWidget*, const QString& text) override { errors << text; }

 private:
  std::optional<QString> Next(const QString& proposedName) {
    ++dialogsOpened;
    proposed << proposedName;
    if (nextFiles.empty()) return std::nullopt;
    auto f = nextFiles.front();
    nextFiles.pop_front();
    return f;
  }
};

}  // namespace tessaly::test
