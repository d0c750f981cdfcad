// The main window with scripted dialogs and a temporary folder, for tests that
// drive it through its menu actions.
#pragma once

#include <QAction>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ScriptedDialogs.h"
#include "app/Main.h"
#include "app/Session.h"

namespace tessaly::test {

class MainWindowFixture {
 protected:
  ScriptedDialogs* dialogs = nullptr;
  TSession* session = nullptr;
  TFormCrypt* main = nullptr;
  std::unique_ptr<QTemporaryDir> dir;

  void OpenMainWindow() {
    dir = std::make_unique<QTemporaryDir>();
    auto owned = std::make_unique<ScriptedDialogs>();
    dialogs = owned.get();
    session = new TSession;
    main = new TFormCrypt(*session, std::move(owned));
    main->show();
  }

  void CloseMainWindow() {
    delete main;
    delete session;
    main = nullptr;
    session = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  QString File(const QString& name) const { return dir->filePath(name); }
  QAction* Action(const char* name) const { return main->findChild<QAction*>(name); }

  // Finds the action by object name, checks it is enabled, and triggers it.
  void Trigger(const char* name) {
    QAction* action = Action(name);
    QVERIFY2(action && action->isEnabled(), name);
    action->trigger();
  }

  // A load command whose dialog answers with the file.
  void Load(const char* action, const QString& file) {
    dialogs->nextFiles.push_back(File(file));
    Trigger(action);
  }
};

}  // namespace tessaly::test
