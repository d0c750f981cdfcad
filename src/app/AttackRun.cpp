/*
 * Runs a list of attacks on a thread of the global pool and brings the results back to the GUI
 * thread. Start queues Work, which builds the bench that the mark's scheme calls for, runs it, and
 * posts each outcome and then one closing signal through the event loop. The object deletes itself
 * after that signal, so it must live on the heap.
 */
#include "app/AttackRun.h"

#include <QThreadPool>
#include <exception>

#include "analysis/RobustAttackBench.h"
#include "app/Session.h"
#include "engine/CryptEngine.h"
#include "engine/Marking.h"
#include "platform/Error.h"
#include "records/RecordList.h"

namespace tessaly {

TAttackRun::TAttackRun(TBenchPictures pictures, std::vector<TAttackSpec> attacks, std::uint64_t seed, TBenchMark mark)
    : pictures_(std::move(pictures)), attacks_(std::move(attacks)), seed_(seed), mark_(std::move(mark)) {}

void TAttackRun::Start() {
  // A second Work would still be using this object when the first one's deleteLater destroys it.
  if (started_) return;
  started_ = true;
  QThreadPool::globalInstance()->start([this] { Work(); });
}

void TAttackRun::Work() {
  std::shared_ptr<const IAttackScheme> bench;
  QString error;
  try {
    if (mark_.Scheme == TMarkScheme::Robust) {
      bench = std::make_shared<const TRobustAttackBench>(*pictures_.Source, mark_.Payload, mark_.Key);
    } else {
      std::shared_ptr<const TBitmap> marked = pictures_.Marked;
      if (!marked) marked = MarkPicture(*pictures_.Source, *pictures_.Watermark).Embedded;
      bench = std::make_shared<const TAttackBench>(*pictures_.Source, *marked, *pictures_.Watermark);
    }
    TBenchOptions options;
    options.Seed = seed_;
    options.Cancel = &cancel_;
    // Queued to this object: what is still queued when it goes is dropped.
    options.OnDone = [this](std::size_t index, const TAttackOutcome& outcome, const TAttackPicture&) {
      QMetaObject::invokeMethod(
          this, [this, index, outcome] { emit attackDone(index, outcome); }, Qt::QueuedConnection);
    };
    // A cancel that comes while the bench is being built skips the run, yet finished is still
    // emitted, with the bench and no error.
    if (!cancel_) bench->Run(attacks_, options);
  } catch (...) {
    // No exception may leave a pool thread, so it travels on as text; the bench is null if
    // building it failed.
    error = FailureText(std::current_exception());
  }
  // The last the worker does with this object: from here on it is the GUI thread's.
  QMetaObject::invokeMethod(
      this,
      [this, bench, error] {
        emit finished(bench, error);
        deleteLater();
      },
      Qt::QueuedConnection);
}

}  // namespace tessaly
