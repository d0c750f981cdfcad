// The program for bench/latency.sh: the main window and the TransValue window
// on a real display, the two pictures loaded through the menu, then Encrypt
// (or Decrypt) run ROUNDS times one after another while a script presses keys.
//   tessaly-latencybench encrypt|decrypt SOURCE OTHER ROUNDS
// Prints, in CLOCK_REALTIME nanoseconds so that the script can match them with
// its key presses:
//   ready                  the pictures are loaded, the first pass follows
//   pass START END         one pass, from the command to its end
//   menu T                 a menu popup painted for the first time since shown
// and, for each pass, the longest the GUI thread went without its event loop
// turning (a 2 ms timer's largest gap) on standard error:
//   stall MS
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMdiArea>
#include <QMenu>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "PassEnd.h"
#include "ScriptedDialogs.h"
#include "app/lists/ValueForm.h"
#include "app/session/Session.h"
#include "app/shell/FormCrypt.h"

using namespace tessaly;

namespace {

long long Now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Notes the first paint of each menu popup after it is shown.
class TMenuWatch : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (!qobject_cast<QMenu*>(watched)) return false;
    if (event->type() == QEvent::Show) watched->setProperty("benchShown", true);
    if (event->type() == QEvent::Paint && watched->property("benchShown").toBool()) {
      watched->setProperty("benchShown", false);
      std::printf("menu %lld\n", Now());
      std::fflush(stdout);
    }
    return false;
  }
};

class TStallWatch {
 public:
  TStallWatch() {
    timer_.setInterval(2);
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] { longest_ = std::max(longest_, clock_.restart()); });
  }
  void start() {
    longest_ = 0;
    clock_.start();
    timer_.start();
  }
  void stop() {
    timer_.stop();
    std::fprintf(stderr, "stall %lld\n", static_cast<long long>(std::max(longest_, clock_.elapsed())));
  }

 private:
  QTimer timer_;
  QElapsedTimer clock_;
  qint64 longest_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const QStringList args = application.arguments();
  if (args.size() != 5 || (args[1] != "encrypt" && args[1] != "decrypt")) {
    std::fprintf(stderr, "usage: tessaly-latencybench encrypt|decrypt SOURCE OTHER ROUNDS\n");
    return 2;
  }
  const bool encrypt = args[1] == "encrypt";
  const int rounds = std::max(1, args[4].toInt());
  auto owned = std::make_unique<test::ScriptedDialogs>();
  test::ScriptedDialogs* dialogs = owned.get();
  TSession session;
  TFormCrypt main(session, std::move(owned));
  TValueForm values(session);
  TMenuWatch watch;
  application.installEventFilter(&watch);
  values.show();
  main.show();
  main.activateWindow();

  // The event loop's longest gap during a pass, with no display involved.
  TStallWatch stall;
  int status = 0;
  QTimer::singleShot(500, &main, [&] {
    dialogs->nextFiles = {args[2], args[3]};
    main.findChild<QAction*>("OpenSource")->trigger();
    main.findChild<QAction*>(encrypt ? "OpenWatermark" : "OpenEmbbed")->trigger();
    main.activateWindow();
    std::printf("ready\n");
    std::fflush(stdout);
    for (int round = 0; round < rounds && status == 0; ++round) {
      // A pause between passes, with the windows live, as a user would leave.
      QTimer pause;
      pause.setSingleShot(true);
      QEventLoop wait;
      QObject::connect(&pause, &QTimer::timeout, &wait, &QEventLoop::quit);
      pause.start(400);
      wait.exec();
      QAction* command = main.findChild<QAction*>(encrypt ? "Encrypt" : "Decrypt");
      if (!command || !command->isEnabled()) {
        status = 1;
        break;
      }
      const long long start = Now();
      stall.start();
      command->trigger();
      if (!test::RunUntilPassEnds(session)) status = 1;
      stall.stop();
      std::printf("pass %lld %lld\n", start, Now());
      std::fflush(stdout);
    }
    if (!dialogs->messages.isEmpty() || !dialogs->errors.isEmpty()) status = 1;
    application.exit(status);
  });
  return application.exec();
}
