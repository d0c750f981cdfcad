// The pass runner on its own: how the way a pass fails reaches the user, and
// a pass given up while its worker stands still for the windows.
#include <QtTest>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>

#include "app/session/PassRunner.h"
#include "app/session/Session.h"
#include "platform/Error.h"

using namespace tessaly;

namespace {

enum class Failure { None, Platform, PlatformWithReason, Refused, OutOfMemory, Standard, Other };

void Fail(Failure failure) {
  switch (failure) {
    case Failure::None:
      return;
    case Failure::Platform:
      throw EPlatformError("List index out of bounds (1)");
    case Failure::PlatformWithReason:
      throw EPlatformError("Cannot create file x", "No space left on device");
    case Failure::Refused:
      throw ERefused("Load a source image before you encrypt.");
    case Failure::OutOfMemory:
      throw std::bad_alloc();
    case Failure::Standard:
      throw std::length_error("vector::reserve");
    case Failure::Other:
      throw 7;
  }
}

}  // namespace

Q_DECLARE_METATYPE(Failure)

class PassRunnerTest : public QObject {
  Q_OBJECT

 private slots:
  void failureTexts_data() {
    QTest::addColumn<Failure>("failure");
    QTest::addColumn<std::optional<QString>>("text");
    QTest::newRow("none") << Failure::None << std::optional<QString>();
    QTest::newRow("platform error") << Failure::Platform << std::optional<QString>("List index out of bounds (1)");
    QTest::newRow("platform error with the system's reason")
        << Failure::PlatformWithReason << std::optional<QString>("Cannot create file x.\nNo space left on device");
    QTest::newRow("refusal") << Failure::Refused << std::optional<QString>("Load a source image before you encrypt.");
    QTest::newRow("memory ran out") << Failure::OutOfMemory << std::optional<QString>("Out of memory.");
    QTest::newRow("any other standard error") << Failure::Standard << std::optional<QString>("vector::reserve.");
    QTest::newRow("not a standard error") << Failure::Other << std::optional<QString>("Internal error.");
  }

  // Status texts and steps come first, then the end with the failure's text.
  void failureTexts() {
    QFETCH(Failure, failure);
    QFETCH(std::optional<QString>, text);
    TJobRunner jobs;
    TPassRunner runner(jobs);
    QStringList seen;
    std::optional<std::optional<QString>> ended;
    connect(&runner, &TPassRunner::statusChanged, this, [&](const QString& status) { seen << status; });
    connect(&runner, &TPassRunner::finished, this, [&](const std::optional<QString>& error) { ended = error; });
    IBusyIndicator& busy = runner.Indicator();
    QVERIFY(runner.Start(
        [&] {
          busy.SetStatus("Sorting ....");
          busy.StepProgress();
          Fail(failure);
        },
        nullptr));
    QVERIFY(runner.Busy());
    QVERIFY(!runner.Start([] {}, nullptr));  // one pass at a time
    QTRY_VERIFY(ended.has_value());
    QVERIFY(!runner.Busy());
    QCOMPARE(*ended, text);
    QCOMPARE(seen, QStringList{"Sorting ...."});
  }

  // The worker stands still for a turn the windows never take; Stop lets it
  // go, gives the pass up at its next step, and nothing reports its end.
  void stopWhileTheWorkerWaitsForATurn() {
    TJobRunner jobs;
    TPassRunner runner(jobs);
    runner.SetFrameInterval(0);
    QSignalSpy finished(&runner, &TPassRunner::finished);
    IBusyIndicator& busy = runner.Indicator();
    QVERIFY(runner.Start(
        [&] {
          for (;;) busy.StepProgress();
        },
        nullptr));
    while (!runner.Gate().Readable()) std::this_thread::yield();
    runner.Stop();
    QVERIFY(!runner.Busy());
    QCoreApplication::processEvents();
    QCOMPARE(finished.count(), 0);
    // The runner takes the next pass as usual.
    QVERIFY(runner.Start([] {}, nullptr));
    QVERIFY(finished.wait());
  }
};

QTEST_MAIN(PassRunnerTest)
#include "PassRunnerTest.moc"
