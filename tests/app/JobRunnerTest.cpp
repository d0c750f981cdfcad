// The job runner on its own: a job's end and its failure text reach the GUI
// thread, the indicator shows what runs and offers Cancel only where the job
// can stop, a job whose owner is gone ends unheard, and the runner waits for
// its jobs as it goes.
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <optional>
#include <stdexcept>

#include "app/session/JobRunner.h"
#include "operations/Progress.h"
#include "platform/Error.h"

using namespace tessaly;

namespace {

enum class Ending { Returns, Platform, Standard, Cancelled };

}  // namespace

Q_DECLARE_METATYPE(Ending)

class JobRunnerTest : public QObject {
  Q_OBJECT

 private slots:
  void endsOnTheGuiThread_data() {
    QTest::addColumn<Ending>("ending");
    QTest::addColumn<std::optional<QString>>("error");
    QTest::newRow("returns") << Ending::Returns << std::optional<QString>();
    QTest::newRow("platform error with a reason")
        << Ending::Platform << std::optional<QString>("Cannot open file a.bmp.\nNo such file or directory");
    QTest::newRow("standard error") << Ending::Standard << std::optional<QString>("bad value.");
  }

  void endsOnTheGuiThread() {
    QFETCH(Ending, ending);
    QFETCH(std::optional<QString>, error);
    TJobRunner runner;
    QObject owner;
    std::optional<std::optional<QString>> ended;
    QThread* endedOn = nullptr;
    runner.Start(
        &owner, {},
        [ending](TJobControl&) {
          if (ending == Ending::Platform) throw EPlatformError("Cannot open file a.bmp", "No such file or directory");
          if (ending == Ending::Standard) throw std::invalid_argument("bad value");
        },
        [&](const std::optional<QString>& e) {
          ended = e;
          endedOn = QThread::currentThread();
        });
    QTRY_VERIFY(ended.has_value());
    QCOMPARE(*ended, error);
    QCOMPARE(endedOn, QThread::currentThread());
  }

  void resultReachesDone() {
    TJobRunner runner;
    QObject owner;
    std::optional<int> got;
    runner.Run<int>(
        &owner, {}, [](TJobControl&) { return 6 * 7; }, [&](int& value) { got = value; }, nullptr);
    QTRY_VERIFY(got.has_value());
    QCOMPARE(*got, 42);
  }

  // The indicator shows a job with a text, with Cancel when it can stop;
  // Cancel reaches the work through its control, as the operations read it.
  void indicatorAndCancel_data() {
    QTest::addColumn<bool>("cancellable");
    QTest::newRow("can stop") << true;
    QTest::newRow("cannot stop") << false;
  }

  void indicatorAndCancel() {
    QFETCH(bool, cancellable);
    QStatusBar bar;
    TJobRunner runner;
    runner.ShowOn(&bar);
    bar.show();
    auto* indicator = bar.findChild<QWidget*>("JobBusy");
    auto* cancel = bar.findChild<QPushButton*>("JobCancel");
    QVERIFY(indicator && cancel && indicator->isHidden());
    QObject owner;
    std::atomic<bool> release{false};
    bool ended = false;
    TJobOptions options;
    options.doing = "Working…";
    options.cancellable = cancellable;
    runner.Start(
        &owner, options,
        [&](TJobControl& control) {
          control.Progress(1, 4);
          while (!release && !(cancellable && control.Cancelled())) QThread::msleep(1);
        },
        [&](const std::optional<QString>&) { ended = true; });
    QVERIFY(runner.Busy());
    QVERIFY(indicator->isVisible());
    QCOMPARE(bar.findChild<QLabel*>()->text(), QString("Working…"));
    QCOMPARE(cancel->isVisible(), cancellable);
    if (cancellable)
      cancel->click();
    else
      release = true;
    QTRY_VERIFY(ended);
    QVERIFY(!runner.Busy());
    QVERIFY(indicator->isHidden());
  }

  void ownerGoneEndsUnheard() {
    TJobRunner runner;
    auto* owner = new QObject;
    std::atomic<bool> release{false};
    bool ended = false;
    auto job = runner.Start(
        owner, {},
        [&](TJobControl&) {
          while (!release) QThread::msleep(1);
        },
        [&](const std::optional<QString>&) { ended = true; });
    delete owner;
    release = true;
    TJobRunner::Wait(job);
    QCoreApplication::processEvents();
    QVERIFY(!ended);
  }

  // A runner that goes asks its jobs to stop and waits for them.
  void goesAfterItsJobs() {
    QObject owner;
    std::atomic<bool> stopped{false};
    {
      TJobRunner runner;
      runner.Start(
          &owner, {},
          [&](TJobControl& control) {
            while (!control.Cancelled()) QThread::msleep(1);
            stopped = true;
          },
          nullptr);
    }
    QVERIFY(stopped);
  }

  // What an operation reads of the control: a cancel stops it with ECancelled.
  void operationsSeeTheCancel() {
    TJobControl control;
    QVERIFY(!control.Cancelled());
    StopIfCancelled(&control);
    control.Cancel();
    QVERIFY_THROWS_EXCEPTION(ECancelled, StopIfCancelled(&control));
  }
};

QTEST_MAIN(JobRunnerTest)
#include "JobRunnerTest.moc"
