// Runs one command through the desktop program, as a whole process, for the
// benchmark to time beside the command-line tool:
//   tessaly-appbench encrypt SOURCE WATERMARK -o MARKED
//   tessaly-appbench decrypt SOURCE MARKED -o WATERMARK
// The main window and the TransValue window are shown (use the offscreen
// platform), the files come from the menu actions' dialogs, and the lists fill
// live as they do for a user. Prints the milliseconds from the first load to
// the end of Save, for a first and a second round: the program's start-up is
// not counted.
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <algorithm>
#include <cstdio>
#include <deque>

#include "app/Dialogs.h"
#include "app/Main.h"
#include "app/TransValue.h"

using namespace tessaly;

namespace {

// Answers each file dialog with the next name; any message is a failure.
class QueuedDialogs : public IDialogs {
 public:
  std::deque<QString> files;
  bool failed = false;
  std::optional<QString> OpenPicture(QWidget*, const QString&) override { return Next(); }
  std::optional<QString> SavePicture(QWidget*, const QString&) override { return Next(); }
  void ShowMessage(QWidget*, const QString& text) override { Fail(text); }
  void ShowError(QWidget*, const QString& text) override { Fail(text); }

 private:
  std::optional<QString> Next() {
    if (files.empty()) return std::nullopt;
    QString f = files.front();
    files.pop_front();
    return f;
  }
  void Fail(const QString& text) {
    std::fprintf(stderr, "tessaly-appbench: %s\n", qPrintable(text));
    failed = true;
  }
};

bool Trigger(TFormCrypt& main, const char* name) {
  auto* action = main.findChild<QAction*>(name);
  if (!action || !action->isEnabled()) {
    std::fprintf(stderr, "tessaly-appbench: %s is not available\n", name);
    return false;
  }
  QElapsedTimer clock;
  clock.start();
  action->trigger();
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
  auto owned = std::make_unique<QueuedDialogs>();
  QueuedDialogs* dialogs = owned.get();
  TFormCrypt main(std::move(owned));
  TValueForm values;
  main.AttachValueForm(&values);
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
    dialogs->files = {args[2], args[3], args[5]};
    QElapsedTimer clock;
    clock.start();
    const bool ran = Trigger(main, "OpenSource") && Trigger(main, encrypt ? "OpenWatermark" : "OpenEmbbed") &&
                     Trigger(main, encrypt ? "Encrypt" : "Decrypt") && Trigger(main, "Save");
    application.processEvents();
    const qint64 elapsed = clock.elapsed();
    if (!ran || dialogs->failed) return 1;
    std::printf(round + 1 < rounds ? "%lld " : "%lld\n", static_cast<long long>(elapsed));
  }
  return 0;
}
