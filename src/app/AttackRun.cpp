#include "app/AttackRun.h"

#include <exception>

#include "app/Session.h"
#include "engine/CryptEngine.h"
#include "engine/Marking.h"
#include "platform/Error.h"
#include "records/RecordList.h"

namespace tessaly {

TAttackRun::TAttackRun(TBenchPictures pictures, std::vector<TAttackSpec> attacks, std::uint64_t seed, QObject* parent)
    : QObject(parent), pictures_(std::move(pictures)), attacks_(std::move(attacks)), seed_(seed) {}

TAttackRun::~TAttackRun() {
  cancel_ = true;
  if (thread_) thread_->wait();
}

void TAttackRun::Start() {
  if (thread_) return;
  thread_ = QThread::create([this] { Work(); });
  thread_->setParent(this);
  thread_->start();
}

void TAttackRun::Work() {
  std::shared_ptr<const TAttackBench> bench;
  QString error;
  try {
    std::shared_ptr<const TBitmap> marked = pictures_.Marked;
    if (!marked) marked = MarkPicture(*pictures_.Source, *pictures_.Watermark).Embedded;
    bench = std::make_shared<const TAttackBench>(*pictures_.Source, *marked, *pictures_.Watermark);
    TBenchOptions options;
    options.Seed = seed_;
    options.Cancel = &cancel_;
    // Queued to this object: what is still queued when it goes is dropped.
    options.OnDone = [this](std::size_t index, const TAttackOutcome& outcome, const TAttackPicture&) {
      QMetaObject::invokeMethod(this, [this, index, outcome] { emit attackDone(index, outcome); }, Qt::QueuedConnection);
    };
    if (!cancel_) bench->Run(attacks_, options);
  } catch (const EPlatformError& e) {
    error = ErrorText(e);
  } catch (const std::exception& e) {
    error = ErrorText(e.what());
  }
  QMetaObject::invokeMethod(this, [this, bench, error] { emit finished(bench, error); }, Qt::QueuedConnection);
}

}  // namespace tessaly
