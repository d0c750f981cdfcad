// The program's two windows over one session with scripted dialogs and a
// folder of its own, for the tests of the desktop commands.
#pragma once

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <utility>

#include "ScriptedDialogs.h"
#include "app/lists/ValueForm.h"
#include "app/session/Session.h"
#include "app/shell/FormCrypt.h"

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
    values = new TValueForm(*session, nullptr, &main->Dialogs());
    // The one shown last is the active one.
    QWidget* active = valuesActive ? static_cast<QWidget*>(values) : main;
    (valuesActive ? static_cast<QWidget*>(main) : values)->show();
    active->show();
    QApplication::setActiveWindow(active);
    QVERIFY(QTest::qWaitForWindowActive(active));
  }

  // Also in the middle of a pass, as the program ends; once more does nothing.
  void Stop() {
    delete std::exchange(values, nullptr);
    delete std::exchange(main, nullptr);
    delete std::exchange(session, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(QApplication::topLevelWidgets().size(), 0);
  }

  // Checks the main window's action is enabled and chooses it, with the file
  // its dialog is to return, if any. A pass it starts (Encrypt, Decrypt) is
  // waited for, the windows working meanwhile.
  void Trigger(const char* name, const QString& file = QString()) {
    if (!file.isEmpty()) dialogs->nextFiles.push_back(File(file));
    QAction* action = Action(name);
    QVERIFY2(action && action->isEnabled(), name);
    action->trigger();
    WaitForPass();
  }

  // Until the pass that runs, if any, has ended (passFinished or passFailed).
  void WaitForPass() { QTRY_VERIFY_WITH_TIMEOUT(!session->PassRunning(), 120000); }

  // Starts the command's pass on the session and waits for its end: whether
  // it started and ended well.
  bool RunPass(TCommand command) {
    QSignalSpy failed(session, &TSession::passFailed);
    if (!session->Start(command)) return false;
    WaitForPass();
    return !QTest::currentTestFailed() && failed.isEmpty();
  }

  void CloseAll() {
    Trigger("WindowCloseAll");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
};

}  // namespace tessaly::test
