#include "app/session/PassRunner.h"

#include <QCoreApplication>
#include <QEvent>

#include "app/session/Session.h"

namespace tessaly {

namespace {

const auto kTurnEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const auto kEndTurnEvent = static_cast<QEvent::Type>(QEvent::registerEventType());
const auto kEndedEvent = static_cast<QEvent::Type>(QEvent::registerEventType());

// The windows' turn. It carries the event that ends it, made on the worker,
// where an allocation that fails ends the pass and not the program.
class TListTurnEvent : public QEvent {
 public:
  TListTurnEvent() : QEvent(kTurnEvent), end(std::make_unique<QEvent>(kEndTurnEvent)) {}
  std::unique_ptr<QEvent> end;
};

// Thrown through the engine from its next step when the pass is given up.
struct TPassGivenUp {};

}  // namespace

TPassRunner::TPassRunner(TJobRunner& jobs, QObject* parent) : QObject(parent), jobs_(jobs) {}

TPassRunner::~TPassRunner() { Stop(); }

bool TPassRunner::Start(TWork work, TShare share) {
  if (busy_) return false;
  ended_ = std::make_unique<QEvent>(kEndedEvent);
  work_ = std::move(work);
  share_ = std::move(share);
  error_.reset();
  stop_.store(false);
  busy_ = true;
  emit started();
  // The windows get their first turn a frame after the pass begins: a pass
  // shorter than that runs without stopping.
  sinceFlush_.start();
  calls_ = 0;
  gate_.Start();
  try {
    // Beside any other job: the worker waits for the windows every frame.
    TJobOptions options;
    options.beside = true;
    worker_ = jobs_.Start(
        this, std::move(options), [this](TJobControl&) { Work(); }, nullptr);
  } catch (...) {  // no thread to run it on
    error_ = ErrorText(std::current_exception());
    gate_.Finish();
    // Ended as a worker ends, so that `finished` always comes from the event loop.
    QCoreApplication::postEvent(this, ended_.release());
  }
  return true;
}

void TPassRunner::Stop() {
  if (worker_) {
    stop_.store(true);
    gate_.Abandon();
    TJobRunner::Wait(worker_);
    worker_.reset();
  }
  gate_.Finish();
  // What the worker still had queued, its end among it, is dropped.
  QCoreApplication::removePostedEvents(this);
  busy_ = false;
}

void TPassRunner::Work() noexcept {
  try {
    work_();
  } catch (...) {
    if (!stop_.load()) error_ = ErrorText(std::current_exception());
  }
  gate_.Finish();
  // Posted last: the windows have seen everything the pass queued for them.
  QCoreApplication::postEvent(this, ended_.release());
}

void TPassRunner::Ended() {
  // Its last step, posting this event, is done: the wait is short.
  TJobRunner::Wait(worker_);
  worker_.reset();
  busy_ = false;
  work_ = nullptr;
  share_ = nullptr;
  std::optional<QString> error = std::move(error_);
  error_.reset();
  emit finished(error);
}

bool TPassRunner::event(QEvent* event) {
  if (event->type() == kTurnEvent) {
    emit progressChanged(Position());
    emit listsChanged();
    // The views repaint at low priority, before this: the lists are painted
    // while the worker still stands still.
    QCoreApplication::postEvent(this, static_cast<TListTurnEvent*>(event)->end.release(), Qt::LowEventPriority);
    return true;
  }
  if (event->type() == kEndTurnEvent) {
    gate_.EndTurn();
    return true;
  }
  if (event->type() == kEndedEvent) {
    Ended();
    return true;
  }
  return QObject::event(event);
}

void TPassRunner::ThrowIfStopped() const {
  if (stop_.load(std::memory_order_relaxed)) throw TPassGivenUp{};
}

void TPassRunner::SetStatus(const std::string& text) {
  ThrowIfStopped();
  QMetaObject::invokeMethod(
      this, [this, status = QString::fromStdString(text)] { emit statusChanged(status); }, Qt::QueuedConnection);
  // The text of a stage is seen before its work starts: the windows get a
  // turn now when they have not had one for a frame.
  if (sinceFlush_.elapsed() >= frameMs_.load(std::memory_order_relaxed)) Flush();
}

void TPassRunner::StepProgress() {
  progress_.Step();
  position_.store(progress_.Position, std::memory_order_relaxed);
  ProcessMessages();
}

void TPassRunner::ProcessMessages() {
  // Called once per row or record: look at the clock only now and then.
  gate_.Checkpoint();
  ThrowIfStopped();
  if ((++calls_ & 63) != 0) return;
  if (sinceFlush_.elapsed() >= frameMs_.load(std::memory_order_relaxed)) Flush();
}

void TPassRunner::Flush() {
  auto turn = std::make_unique<TListTurnEvent>();
  // The worker stands still while the windows take in the lists.
  gate_.Turn([&] { QCoreApplication::postEvent(this, turn.release()); });
  sinceFlush_.start();
  ThrowIfStopped();
}

void TPassRunner::ResultReady(const TBitmap& bitmap) {
  ThrowIfStopped();
  std::shared_ptr<const TBitmap> shared = share_(bitmap);
  QMetaObject::invokeMethod(
      this, [this, shared] { emit resultReady(shared); }, Qt::QueuedConnection);
}

}  // namespace tessaly
