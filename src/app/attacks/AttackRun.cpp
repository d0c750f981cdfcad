#include "app/attacks/AttackRun.h"

#include <atomic>

#include "operations/AttackScheme.h"

namespace tessaly {

TAttackRun::TAttackRun(TJobRunner& jobs, TBenchPictures pictures, std::vector<TAttackSpec> attacks, std::uint64_t seed,
                       TBenchMark mark)
    : pictures_(std::move(pictures)), attacks_(std::move(attacks)), seed_(seed), mark_(std::move(mark)), jobs_(jobs) {}

void TAttackRun::Start() {
  if (job_) return;
  TJobOptions options;
  options.doing = "Running the attacks…";
  options.cancellable = true;
  auto bench = std::make_shared<std::shared_ptr<const IAttackScheme>>();
  // The object outlives its job: it deletes itself only once the job has ended.
  job_ = jobs_.Start(
      this, std::move(options), [this, bench](TJobControl& control) { Work(control, *bench); },
      [this, bench](const std::optional<QString>& error) {
        emit finished(*bench, error.value_or(QString()));
        deleteLater();
      });
}

void TAttackRun::Work(TJobControl& control, std::shared_ptr<const IAttackScheme>& bench) {
  TAttackRequest request;
  request.Scheme = mark_.Scheme;
  request.Source = *pictures_.Source;
  if (mark_.Scheme == TMarkScheme::Robust) {
    request.Payload = mark_.Payload;
    request.Key = mark_.Key;
  } else {
    request.Watermark = *pictures_.Watermark;
    if (pictures_.Marked) request.Marked = *pictures_.Marked;
  }
  TAttackResult made;
  bench = MakeAttackScheme(request, made, &control);
  TBenchOptions options;
  options.Seed = seed_;
  options.Cancel = control.CancelFlag();
  auto ran = std::make_shared<std::atomic<std::size_t>>(0);
  // Queued to this object: what is still queued when it goes is dropped.
  options.OnDone = [this, &control, ran](std::size_t index, const TAttackOutcome& outcome, const TAttackPicture&) {
    control.Progress(++*ran, attacks_.size());
    QMetaObject::invokeMethod(
        this, [this, index, outcome] { emit attackDone(index, outcome); }, Qt::QueuedConnection);
  };
  if (!control.Cancelled()) bench->Run(attacks_, options);
}

}  // namespace tessaly
