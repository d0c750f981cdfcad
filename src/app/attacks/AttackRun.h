// The attack bench run as a job (TJobRunner): the marked picture made first
// when there is none (the robust mark always made on the source), the source
// ranked once, the attacks on as many threads as there are cores. Each attack
// done and the end are reported on the GUI thread, through signals. Whoever
// starts a run never waits for it: it cancels it, and the run ends in the
// background and deletes itself.
#pragma once

#include <QObject>
#include <QString>
#include <memory>

#include "analysis/AttackBench.h"
#include "app/session/JobRunner.h"
#include "robust/RobustMark.h"

namespace tessaly {

// What a bench runs on. Without a marked picture, the watermark is hidden
// in the source first, as Encrypt does.
struct TBenchPictures {
  std::shared_ptr<const TBitmap> Source, Watermark, Marked;
  QString SourceName;  // the source's file name, for the chart's title
};

// The mark a run measures: the watermark's hidden bits, or the robust mark
// of a payload made on the source with a key.
struct TBenchMark {
  TMarkScheme Scheme = TMarkScheme::Hidden;
  TRobustPayload Payload;
  std::string Key;
};

class TAttackRun : public QObject {
  Q_OBJECT
 public:
  // Made with new and without a parent: once started, it lives until its
  // work has ended, then deletes itself (deleteLater, after `finished`).
  TAttackRun(TJobRunner& jobs, TBenchPictures pictures, std::vector<TAttackSpec> attacks, std::uint64_t seed,
             TBenchMark mark = {});
  // The runner's pool is the one the application waits for as it ends: a
  // run still going then is cancelled first by its window.
  void Start();
  // The attacks still to run are left out; `finished` follows.
  void Cancel() { TJobRunner::Cancel(job_); }
  std::size_t Count() const { return attacks_.size(); }

 signals:
  void attackDone(std::size_t index, const tessaly::TAttackOutcome& outcome);
  // The bench the outcomes came from (to put an attack's picture together
  // again); an error text, empty when the run ended well or was cancelled.
  void finished(std::shared_ptr<const tessaly::IAttackScheme> bench, const QString& error);

 private:
  // The job's work; what the windows see comes back through `done`.
  void Work(TJobControl& control, std::shared_ptr<const IAttackScheme>& bench);

  TBenchPictures pictures_;
  std::vector<TAttackSpec> attacks_;
  std::uint64_t seed_;
  TBenchMark mark_;
  TJobRunner& jobs_;
  std::shared_ptr<TJobRunner::TJob> job_;
};

}  // namespace tessaly
