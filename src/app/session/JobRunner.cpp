/*
 * Runs work on the thread pool and brings its end back to the GUI thread. Start lists the job in
 * jobs_ and queues its Body; Body runs the work, posts Ended to the runner's thread and then marks
 * the job as returned; Ended takes it off the list and calls the callback. jobs_ and the indicator
 * belong to the GUI thread; progress and cancelling cross threads through the atomics in
 * TJobControl.
 */
#include "app/session/JobRunner.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRunnable>
#include <QStatusBar>
#include <QThreadPool>
#include <QTimer>
#include <algorithm>
#include <exception>

#include "app/session/Session.h"

namespace tessaly {

namespace {

// How often the indicator looks at a job's progress.
constexpr int kLookMs = 100;

}  // namespace

// 250 of 400 gives 625; done above total counts as total, so the value stays within 0 to 1000. A
// total of 0 is ignored, which avoids dividing by zero and keeps the last value.
void TJobControl::Progress(std::size_t done, std::size_t total) {
  if (total == 0) return;
  permille_.store(static_cast<int>(std::min<std::size_t>(done, total) * 1000 / total), std::memory_order_relaxed);
}

TJobRunner::TJobRunner(QObject* parent) : QObject(parent) {}

// All are cancelled before the first wait, so they wind down side by side. Body uses the runner's
// pointer, so the runner must outlast it.
TJobRunner::~TJobRunner() {
  for (const std::shared_ptr<TJob>& job : jobs_) job->Control.Cancel();
  for (const std::shared_ptr<TJob>& job : jobs_) Wait(job);
}

void TJobRunner::ShowOn(QStatusBar* bar) {
  if (indicator_) return;
  indicator_ = new QWidget(bar);
  indicator_->setObjectName("JobBusy");
  text_ = new QLabel(indicator_);
  bar_ = new QProgressBar(indicator_);
  bar_->setMaximumWidth(120);
  bar_->setTextVisible(false);
  cancel_ = new QPushButton("Cancel", indicator_);
  cancel_->setObjectName("JobCancel");
  cancel_->setFlat(true);
  auto* layout = new QHBoxLayout(indicator_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(text_);
  layout->addWidget(bar_);
  layout->addWidget(cancel_);
  bar->addPermanentWidget(indicator_);
  indicator_->hide();
  look_ = new QTimer(this);
  look_->setInterval(kLookMs);
  connect(look_, &QTimer::timeout, this, &TJobRunner::UpdateIndicator);
  // Cancel stops the job the indicator shows: the last one started.
  connect(cancel_, &QPushButton::clicked, this, [this] {
    for (auto job = jobs_.rbegin(); job != jobs_.rend(); ++job)
      if (!(*job)->Options.doing.isEmpty()) return (*job)->Control.Cancel();
  });
}

bool TJobRunner::Busy() const {
  return std::any_of(jobs_.begin(), jobs_.end(),
                     [](const std::shared_ptr<TJob>& job) { return !job->Options.doing.isEmpty(); });
}

// Shows the newest job that has a text. Besides Start and Ended, the look_ timer calls it, since
// progress is polled, not signalled.
void TJobRunner::UpdateIndicator() {
  if (!indicator_) return;
  const TJob* shown = nullptr;
  for (auto job = jobs_.rbegin(); job != jobs_.rend() && !shown; ++job)
    if (!(*job)->Options.doing.isEmpty()) shown = job->get();
  if (!shown) {
    look_->stop();
    indicator_->hide();
    return;
  }
  text_->setText(shown->Options.doing);
  if (const int permille = shown->Control.Permille(); permille >= 0) {
    bar_->setRange(0, 1000);
    bar_->setValue(permille);
  } else {
    bar_->setRange(0, 0);  // busy: no steps to count
  }
  cancel_->setVisible(shown->Options.cancellable);
  cancel_->setEnabled(!shown->Control.Cancelled());
  indicator_->show();
  if (!look_->isActive()) look_->start();
}

std::shared_ptr<TJobRunner::TJob> TJobRunner::Start(QObject* owner, TJobOptions options, TWork work, TEnded ended) {
  auto job = std::make_shared<TJob>();
  job->Options = std::move(options);
  job->owner_ = owner;
  job->work_ = std::move(work);
  job->ended_ = std::move(ended);
  // Taken before the job is listed, so busyChanged is emitted as the first shown job starts, not
  // for a second one beside it.
  const bool wasBusy = Busy();
  jobs_.push_back(job);
  QRunnable* task = QRunnable::create([this, job] { job->Body(this, job); });
  QThreadPool* pool = QThreadPool::globalInstance();
  if (job->Options.beside) {
    // Counted beside the pool's limit: it starts now, whatever else runs.
    pool->reserveThread();
    pool->startOnReservedThread(task);
  } else {
    pool->start(task);
  }
  UpdateIndicator();
  if (Busy() != wasBusy) emit busyChanged(Busy());
  return job;
}

void TJobRunner::TJob::Body(TJobRunner* runner, const std::shared_ptr<TJob>& self) noexcept {
  std::optional<QString> error;
  try {
    work_(Control);
  } catch (...) {
    error = ErrorText(std::current_exception());
  }
  try {
    work_ = nullptr;  // what it held goes here, off the GUI thread
    // Posted before the job counts as returned: the runner, which waits for
    // that as it goes, is still there.
    QMetaObject::invokeMethod(
        runner, [runner, self, error] { runner->Ended(self, error); }, Qt::QueuedConnection);
  } catch (...) {
    // No memory to say it has ended: the job stays shown as running.
  }
  // done_ changes under the mutex, so Wait cannot test it and then miss the notification.
  std::lock_guard lock(mutex_);
  done_ = true;
  returned_.notify_all();
}

void TJobRunner::Ended(const std::shared_ptr<TJob>& job, const std::optional<QString>& error) {
  const bool wasBusy = Busy();
  jobs_.erase(std::remove(jobs_.begin(), jobs_.end(), job), jobs_.end());
  UpdateIndicator();
  if (Busy() != wasBusy) emit busyChanged(Busy());
  // Moved out so that what the callback holds goes when this returns, even if someone keeps the
  // job. It runs last, with the job off the list, so it may start another.
  TEnded ended = std::move(job->ended_);
  if (ended && job->owner_) ended(error);
}

void TJobRunner::Cancel(const std::shared_ptr<TJob>& job) {
  if (job) job->Control.Cancel();
}

void TJobRunner::Wait(const std::shared_ptr<TJob>& job) {
  if (!job) return;
  std::unique_lock lock(job->mutex_);
  job->returned_.wait(lock, [&] { return job->done_; });
}

}  // namespace tessaly
