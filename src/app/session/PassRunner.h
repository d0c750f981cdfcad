// Runs one Encrypt or Decrypt pass at a time as a job (TJobRunner) while the
// windows keep working. It is the engine's busy indicator: the worker's status
// texts, progress and result reach the GUI thread as queued signals, and about
// once a frame the worker stands still (TListGate) while the windows take in
// the lists. The GUI thread never waits for the worker, except when the runner
// goes with a pass still running: the pass is then given up at its next step.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "app/session/JobRunner.h"
#include "app/session/ListGate.h"
#include "engine/BusyIndicator.h"

namespace tessaly {

class TPassRunner : public QObject, private IBusyIndicator {
  Q_OBJECT
 public:
  // The passes run as jobs of `jobs`, which must outlive the runner.
  explicit TPassRunner(TJobRunner& jobs, QObject* parent = nullptr);
  ~TPassRunner() override;

  // What the engine reports to while the worker runs a pass.
  IBusyIndicator& Indicator() { return *this; }

  // The pass itself, run on the worker; it may throw (see ErrorText).
  using TWork = std::function<void()>;
  // The result the pass announced, shared with the windows (worker thread).
  using TShare = std::function<std::shared_ptr<const TBitmap>(const TBitmap&)>;
  // Starts a pass: `started` is emitted at once, `finished` once its worker
  // has ended. False, and nothing happens, while a pass runs.
  bool Start(TWork work, TShare share);
  // From Start until `finished` is emitted.
  bool Busy() const { return busy_; }
  // Gives up a running pass at its next step and waits for its worker; no
  // `finished` follows.
  void Stop();

  // When the windows may read the record lists during a pass.
  TListGate& Gate() { return gate_; }
  // How often the worker stops for the windows (about a frame; 0 gives them
  // every chance, for tests that act in the middle of a pass).
  void SetFrameInterval(qint64 ms) { frameMs_.store(ms, std::memory_order_relaxed); }
  int Position() const { return position_.load(std::memory_order_relaxed); }

 signals:
  void started();
  void statusChanged(const QString& text);
  void progressChanged(int position);
  // The worker stands still: the lists may be read until control returns to
  // the event loop.
  void listsChanged();
  void resultReady(std::shared_ptr<const tessaly::TBitmap> bitmap);
  // The worker has ended; the error as the user sees it, or nothing.
  void finished(const std::optional<QString>& error);

 protected:
  bool event(QEvent* event) override;

 private:
  void SetStatus(const std::string& text) override;
  void StepProgress() override;
  // The engine's chance for the windows: the worker processes no messages
  // itself; here it may be given up, and every frame it stands still while
  // the windows take their turn (Flush).
  void ProcessMessages() override;
  void ResultReady(const TBitmap& bitmap) override;
  // Worker thread: the whole pass; nothing escapes it.
  void Work() noexcept;
  // Worker thread: the windows' turn, every frame.
  void Flush();
  void ThrowIfStopped() const;
  void Ended();

  TListGate gate_;
  TJobRunner& jobs_;
  std::shared_ptr<TJobRunner::TJob> worker_;  // from Start until it has been waited for
  TWork work_;
  TShare share_;
  bool busy_ = false;
  std::atomic<bool> stop_{false};
  // Made on the GUI thread before the worker starts: a worker that cannot
  // allocate still has an event to say it has ended.
  std::unique_ptr<QEvent> ended_;
  std::optional<QString> error_;  // the worker's until `finished`
  TProgressPosition progress_;    // the worker's during a pass
  std::atomic<int> position_{0};
  QElapsedTimer sinceFlush_;
  unsigned calls_ = 0;
  std::atomic<qint64> frameMs_{16};
};

}  // namespace tessaly
