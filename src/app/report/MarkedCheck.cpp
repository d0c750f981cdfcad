/*
 * Compares the session's marked picture with its source and tells whether pixels were tampered
 * with. After a Decrypt it speaks up only about tampering or an error; from the menu it reports
 * the counts and opens the tamper map. Both ways go through Check(), which has a job do the
 * comparison and passes the outcome to the caller's callback. Clear() raises round_ when a pass
 * starts or a picture is replaced, and an outcome from an earlier round is dropped.
 */
#include "app/report/MarkedCheck.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>
#include <exception>

#include "app/report/ReportDock.h"
#include "app/session/LastEncrypt.h"
#include "app/shell/ElidedLabel.h"
#include "app/shell/MenuCommands.h"
#include "operations/Operations.h"

namespace tessaly {

namespace {

bool Loaded(const TBitmap* bitmap) { return bitmap && !bitmap->Empty(); }

// The negative width pads the name on the right to 22 characters, so the values line up: "Whole"
// gets 17 spaces after it.
QString Line(const char* name, const QString& value) { return QString("%1%2\n").arg(name, -22).arg(value); }

}  // namespace

QString WholenessText(const TWholeness& w) {
  // TamperedPixels is dereferenced below, so a result without a count must end here.
  if (!w.SameSize || !w.TamperedPixels) return Line("Same size", "no");
  QString text = Line("Whole", w.Whole() ? "yes" : "no");
  text += Line("Tampered pixels", QString::number(*w.TamperedPixels));
  text += Line("Tampered box",
               w.Box ? QString("x %1, y %2, %3 x %4").arg(w.Box->X).arg(w.Box->Y).arg(w.Box->Width).arg(w.Box->Height)
                     : QString("none"));
  text += Line("Tampered carriers",
               w.TamperedCarriers ? QString::number(*w.TamperedCarriers) : QString("not counted (no watermark)"));
  text += Line("Carriers for", QString("%1 x %2%3")
                                   .arg(w.CarrierWidth)
                                   .arg(w.CarrierHeight)
                                   .arg(w.HeaderFits ? "" : " (more than the source holds)"));
  return text;
}

TMarkedCheck::TMarkedCheck(TLastEncrypt& last, TReportDock& report, QMdiArea* area, QStatusBar* bar, QAction* check)
    : QObject(check), last_(last), report_(report), area_(area), warning_(new TElidedLabel(bar)), check_(check) {
  warning_->setObjectName("WholenessText");
  warning_->setStyleSheet("color: #b00000");
  bar->addPermanentWidget(warning_);
  connect(warning_, &TElidedLabel::clicked, this, [this] {
    report_.show();
    report_.raise();
  });
  TSession& session = last_.Session();
  connect(check_, &QAction::triggered, this, &TMarkedCheck::Show);
  // What is shown describes the pictures as they were, so it goes when a pass starts, before
  // DecryptEnded() begins a new check at its end.
  connect(&session, &TSession::passStarted, this, &TMarkedCheck::Clear);
  connect(&session, &TSession::pictureReplaced, this, &TMarkedCheck::Clear);
  connect(&session, &TSession::passFinished, this, &TMarkedCheck::DecryptEnded);
  connect(&session, &TSession::pictureReplaced, this, &TMarkedCheck::UpdateAction);
  connect(&session, &TSession::commandStatesChanged, this, &TMarkedCheck::UpdateAction);
  connect(&last_, &TLastEncrypt::changed, this, &TMarkedCheck::UpdateAction);
  UpdateAction();
}

void TMarkedCheck::UpdateAction() {
  const TSession& session = last_.Session();
  check_->setEnabled(!session.PassRunning() && Loaded(session.Picture(TPictureKind::Source).get()) &&
                     Loaded(session.Picture(TPictureKind::Embedded).get()));
}

// Null unless the last Encrypt is valid and a watermark is loaded; the check then goes ahead
// without one.
std::shared_ptr<const TBitmap> TMarkedCheck::Watermark() const {
  std::shared_ptr<const TBitmap> watermark = last_.Session().Picture(TPictureKind::Watermark);
  return last_.Valid() && Loaded(watermark.get()) ? watermark : nullptr;
}

void TMarkedCheck::Clear() {
  ++round_;  // a check still running belongs to pictures no longer shown
  warning_->SetText(QString());
  report_.SetPart(kMarkedPictureHeading, QString());
}

// An outcome without wholeness carries the error text instead, so both callbacks test for that
// first and come here.
void TMarkedCheck::Failed(const QString& error) {
  report_.SetPart(kMarkedPictureHeading, "The check could not be made: " + error);
  report_.show();
}

// Returns without calling done when either picture is missing or empty. Otherwise done gets an
// outcome with either the wholeness or an error, unless Clear() has run in the meantime.
void TMarkedCheck::Check(std::shared_ptr<const TBitmap> watermark, bool withMap,
                         std::function<void(const TCheckOutcome&)> done) {
  TSession& session = last_.Session();
  std::shared_ptr<const TBitmap> source = session.Picture(TPictureKind::Source);
  std::shared_ptr<const TBitmap> marked = session.Picture(TPictureKind::Embedded);
  if (!Loaded(source.get()) || !Loaded(marked.get())) return;
  // Ranking a large source again takes a good part of a second: off the
  // windows' thread, on the pictures as they are now.
  const auto ended = [this, round = round_, done](const TCheckOutcome& outcome) {
    // The captured round is the number when the check began: one begun at 4 is dropped, result or
    // error, once Clear() has made it 5.
    if (round == round_) done(outcome);
  };
  // The job holds the shared pointers by value, so the bitmaps live on even if the session
  // replaces its pictures meanwhile.
  session.Jobs().Run<TCheckOutcome>(
      this, {},
      [source, marked, watermark = std::move(watermark), withMap](TJobControl&) {
        TVerifyRequest request{*source, *marked, std::nullopt, withMap};
        if (watermark) request.Watermark = *watermark;
        TVerifyResult result = RunVerify(request);
        TCheckOutcome outcome;
        outcome.wholeness = result.Wholeness;
        if (result.Map) outcome.map = std::make_shared<const TBitmap>(std::move(*result.Map));
        return outcome;
      },
      [ended](TCheckOutcome& outcome) { ended(outcome); },
      [ended](const QString& error) {
        ended(TCheckOutcome{std::nullopt, nullptr, error});
      });
}

void TMarkedCheck::DecryptEnded(TCommand command) {
  if (command != TCommand::Decrypt) return;
  Check(nullptr, false, [this](const TCheckOutcome& outcome) {
    if (!outcome.wholeness) return Failed(outcome.error);
    const TWholeness& wholeness = *outcome.wholeness;
    // No count, as for pictures of different sizes, or a count of 0 shows nothing; 3 tampered
    // pixels set both the status bar and the Report.
    if (!wholeness.TamperedPixels || *wholeness.TamperedPixels == 0) return;
    const QString warning = QString::fromStdString(NotWholeWarning(*wholeness.TamperedPixels));
    warning_->SetText(warning);
    report_.SetPart(kMarkedPictureHeading, warning + "\n" + WholenessText(wholeness));
    report_.show();
  });
}

void TMarkedCheck::Show() {
  // The action's enabled state serves as the test below, so it is brought up to date first.
  UpdateAction();
  if (!check_->isEnabled()) return;
  Check(Watermark(), true, [this](const TCheckOutcome& outcome) {
    if (!outcome.wholeness) return Failed(outcome.error);
    report_.SetPart(kMarkedPictureHeading, WholenessText(*outcome.wholeness) + Line("Tamper Map", kTamperLegend));
    report_.show();
    // Pictures of different sizes have no map: the counts say so.
    if (outcome.map && !outcome.map->Empty()) OpenImageForm<TTamperForm>(area_, outcome.map);
  });
}

void AddMarkedCheck(const TWorkbench& bench) {
  // No pointer is kept: the constructor makes the action its parent, which deletes it.
  new TMarkedCheck(
      bench.Last, bench.Report, bench.Area, bench.Bar,
      AddMenuCommand(bench.View, "CheckMarked", "Check &Marked Picture", {Qt::CTRL | Qt::SHIFT | Qt::Key_M}));
}

}  // namespace tessaly
