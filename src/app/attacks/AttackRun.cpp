#include "app/attacks/AttackRun.h"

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
  request.Attacks = attacks_;
  request.Seed = seed_;
  // Queued to this object: what is still queued when it goes is dropped.
  request.OnDone = [this](std::size_t index, const TAttackOutcome& outcome, const TAttackPicture&) {
    QMetaObject::invokeMethod(
        this, [this, index, outcome] { emit attackDone(index, outcome); }, Qt::QueuedConnection);
  };
  TAttackResult result;
  bench = MakeAttackScheme(request, result, &control);
  // The control is the operation's progress: it moves the bar and stops the
  // attacks not yet started when Cancel is pressed.
  if (!control.Cancelled()) RunAttackScheme(*bench, request, result, &control);
}

}  // namespace tessaly
