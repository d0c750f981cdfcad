// The program's two windows over one session with scripted dialogs and a
// folder of its own, for the tests of the desktop commands.
#pragma once

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "ScriptedDialogs.h"
#include "app/Main.h"
#include "app/Session.h"
#include "app/TransValue.h"

namespace tessaly::test {

struct DesktopFixture {
  ScriptedDialogs* dialogs = nullptr;
  TSession* session = nullptr;
  TFormCrypt* main = nullptr;
  TValueForm* values = nullptr;
  std::unique_ptr<QTemporaryDir> dir;

  QString File(const QString& name) const { return dir->filePath(name); }
  QAction* Action(const char* name) const { return main->findChild<QAction*>(name); }

  // Both windows shown, the one given active.
  void Start(bool valuesActive) {
    dir = std::make_unique<QTemporaryDir>();
    auto owned = std::make_unique<ScriptedDialogs>();
    dialogs = owned.get();
    session = new TSession;
    main = new TFormCrypt(*session, std::move(owned));
    values = new TValueForm(*session);
    // The one shown last is the active one.
    QWidget* active = valuesActive ? static_cast<QWidget*>(values) : main;
    (valuesActive ? static_cast<QWidget*>(main) : values)->show();
    active->show();
    QApplication::setActiveWindow(active);
    QVERIFY(QTest::qWaitForWindowActive(active));
  }

  void Stop() {
    delete values;
    delete main;
    delete session;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);
  }

  // Checks the main window's action is enabled and chooses it, with the file
  // its dialog is to return, if any.
  void Trigger(const char* name, const QString& file = QString()) {
    if (!file.isEmpty()) dialogs->nextFiles.push_back(File(file));
    QAction* action = Action(name);
    QVERIFY2(action && action->isEnabled(), name);
    action->trigger();
  }
};

}  // namespace tessaly::test
