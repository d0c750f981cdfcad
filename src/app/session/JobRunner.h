// The one way work leaves the GUI thread. A job runs on Qt's global pool
// (the one the application waits for as it ends); while it runs, the status
// bar shows what it does with a busy or progress bar, and Cancel where the
// job can stop. Its end comes back on the GUI thread: the result, or the
// failure as the user reads it (ErrorText). Windows ask the runner; none
// starts a thread, a future or a watcher of its own.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "operations/Progress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;

namespace tessaly {

// What a job's work sees of its runner: whether it is asked to stop, and
// where it tells how far it has come; the operations take it as their
// progress. Safe from any thread.
class TJobControl final : public IProgress {
 public:
  bool Cancelled() const override { return cancel_.load(std::memory_order_relaxed); }
  void Cancel() { cancel_.store(true, std::memory_order_relaxed); }
  // `done` of `total` steps; the indicator shows it at its next look.
  void Progress(std::size_t done, std::size_t total) override;
  // Thousandths done, or -1 while the job has told nothing.
  int Permille() const { return permille_.load(std::memory_order_relaxed); }

 private:
  std::atomic<bool> cancel_{false};
  std::atomic<int> permille_{-1};
};

struct TJobOptions {
  // Shown beside the bar while the job runs; a job without it runs unseen
  // (its window shows its state itself).
  QString doing;
  // Cancel is offered: the work looks at its control and stops.
  bool cancellable = false;
  // The job needs a thread at once, beside any other job, because it waits
  // for the GUI thread now and then (a pass handing over its lists).
  bool beside = false;
};

class TJobRunner : public QObject {
  Q_OBJECT
 public:
  explicit TJobRunner(QObject* parent = nullptr);
  // Jobs still running are asked to stop and waited for; their ends are dropped.
  ~TJobRunner() override;

  // Puts the indicator on the right of a status bar (once).
  void ShowOn(QStatusBar* bar);

  class TJob;
  using TWork = std::function<void(TJobControl&)>;
  // The failure's text, or nothing when the work returned.
  using TEnded = std::function<void(const std::optional<QString>& error)>;

  // Starts work on the pool. `ended` follows on the GUI thread once the work
  // has returned or thrown, unless `owner` has gone meanwhile. The work must
  // hold what it reads (shared pictures, copies): windows may close meanwhile.
  std::shared_ptr<TJob> Start(QObject* owner, TJobOptions options, TWork work, TEnded ended);

  // The same with a result: `done` gets what the work returned, `failed`
  // the failure's text.
  template <class R>
  std::shared_ptr<TJob> Run(QObject* owner, TJobOptions options, std::function<R(TJobControl&)> work,
                            std::function<void(R&)> done, std::function<void(const QString&)> failed) {
    auto result = std::make_shared<std::optional<R>>();
    return Start(
        owner, std::move(options), [result, work = std::move(work)](TJobControl& control) { *result = work(control); },
        [result, done = std::move(done), failed = std::move(failed)](const std::optional<QString>& error) {
          if (!error && *result) return done(**result);
          if (failed) failed(error.value_or(QString()));
        });
  }

  // Asks the job to stop; its end follows as usual.
  static void Cancel(const std::shared_ptr<TJob>& job);
  // Waits until the job's work has returned (its end may still be queued).
  static void Wait(const std::shared_ptr<TJob>& job);
  // A job the indicator shows is running.
  bool Busy() const;

 signals:
  void busyChanged(bool busy);

 private:
  void Ended(const std::shared_ptr<TJob>& job, const std::optional<QString>& error);
  void UpdateIndicator();

  std::vector<std::shared_ptr<TJob>> jobs_;  // started, their ends not yet handled
  QWidget* indicator_ = nullptr;
  QLabel* text_ = nullptr;
  QProgressBar* bar_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QTimer* look_ = nullptr;
};

class TJobRunner::TJob {
 public:
  TJobControl Control;
  TJobOptions Options;

 private:
  friend class TJobRunner;
  void Body(TJobRunner* runner, const std::shared_ptr<TJob>& self) noexcept;

  QPointer<QObject> owner_;
  TWork work_;
  TEnded ended_;
  std::mutex mutex_;
  std::condition_variable returned_;
  bool done_ = false;
};

}  // namespace tessaly
