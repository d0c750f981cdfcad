// Runs one command through the desktop program, as a whole process, for the
// benchmark to time beside the command-line tool:
//   tessaly-appbench encrypt SOURCE WATERMARK -o MARKED
//   tessaly-appbench decrypt SOURCE MARKED -o WATERMARK
// The main window and the TransValue window are shown (use the offscreen
// platform), the files come from the menu actions' dialogs, and the lists fill
// live as they do for a user. Prints the milliseconds from the first load to
// the end of Save, for a first and a second round (TESSALY_BENCH_ROUNDS asks
// for more): the program's start-up is not counted. TESSALY_BENCH_STEPS=1
// also prints each menu command's time to standard error.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <algorithm>
#include <cstdio>

#include "PassEnd.h"
#include "ScriptedDialogs.h"
#include "app/lists/ValueForm.h"
#include "app/session/Session.h"
#include "app/shell/FormCrypt.h"

using namespace tessaly;

namespace {

// Any message or error the program showed means the round failed.
bool ShowedNothing(const test::ScriptedDialogs& dialogs) {
  for (const QString& text : dialogs.messages + dialogs.errors)
    std::fprintf(stderr, "tessaly-appbench: %s\n", qPrintable(text));
  return dialogs.messages.isEmpty() && dialogs.errors.isEmpty();
}

// Chooses the action; a pass it starts is waited for.
bool Trigger(TFormCrypt& main, const char* name) {
  auto* action = main.findChild<QAction*>(name);
  if (!action || !action->isEnabled()) {
    std::fprintf(stderr, "tessaly-appbench: %s is not available\n", name);
    return false;
  }
  QElapsedTimer clock;
  clock.start();
  action->trigger();
  if (!test::RunUntilPassEnds(main.Session())) return false;
  if (qEnvironmentVariableIsSet("TESSALY_BENCH_STEPS"))
    std::fprintf(stderr, "%s: %lld ms\n", name, static_cast<long long>(clock.elapsed()));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList args = application.arguments();
  if (args.size() != 6 || (args[1] != "encrypt" && args[1] != "decrypt") || args[4] != "-o") {
    std::fprintf(stderr, "usage: tessaly-appbench encrypt|decrypt SOURCE OTHER -o OUT\n");
    return 2;
  }
  const bool encrypt = args[1] == "encrypt";
  auto owned = std::make_unique<test::ScriptedDialogs>();
  test::ScriptedDialogs* dialogs = owned.get();
  TSession session;
  TFormCrypt main(session, std::move(owned));
  TValueForm values(session);
  values.show();
  main.show();
  application.processEvents();

  // The same work as the command-line tool's: two loads, the command, Save,
  // and the windows painted. Twice: once as the first command of a fresh
  // program (its font and glyph caches still cold), once as the next.
  const int rounds = std::max(2, qEnvironmentVariableIntValue("TESSALY_BENCH_ROUNDS"));
  for (int round = 0; round < rounds; ++round) {
    // A new round starts as a user would: with the picture windows closed.
    main.MdiArea()->closeAllSubWindows();
    application.processEvents();
    dialogs->nextFiles = {args[2], args[3], args[5]};
    QElapsedTimer clock;
    clock.start();
    const bool ran = Trigger(main, "OpenSource") && Trigger(main, encrypt ? "OpenWatermark" : "OpenEmbbed") &&
                     Trigger(main, encrypt ? "Encrypt" : "Decrypt") && Trigger(main, "Save");
    application.processEvents();
    const qint64 elapsed = clock.elapsed();
    if (!ShowedNothing(*dialogs) || !ran) return 1;
    std::printf(round + 1 < rounds ? "%lld " : "%lld\n", static_cast<long long>(elapsed));
  }
  return 0;
}
