/*
 * Compares the marked picture with its source on two occasions: in the background after a Decrypt
 * that ran to its end, and at once when the menu item is triggered. Session signals drive it: a
 * starting pass or a replaced picture clears the warning and the report part, and a finished
 * Decrypt starts a check on a pool thread, whose result returns to the windows' thread through a
 * future watcher. round_ ties a result to the pictures it was started for, so that a late one is
 * dropped.
 */
#include "app/MarkedCheck.h"

#include <QAction>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <QLabel>
#include <QStatusBar>
#include <exception>

#include "app/Changes.h"
#include "app/ReportDock.h"

namespace tessaly {

namespace {

// A failed load leaves an empty bitmap in the engine rather than none, so a null test alone would
// let it through.
bool Loaded(const TBitmap* bitmap) { return bitmap && !bitmap->Empty(); }

// The negative width pads the name with blanks on the right to 22 characters, so that values line
// up in the panel's fixed-width font: "Tampered carriers" has 17 and gets five blanks.
QString Line(const char* name, const QString& value) { return QString("%1%2\n").arg(name, -22).arg(value); }

}  // namespace

const char* const kTamperLegend = "red: pixel changed beyond the hidden bits, orange: carrier's hidden bits changed";

// Without equal sizes there is nothing to compare pixel by pixel, so the text ends after one line;
// past that test TamperedPixels holds a value and may be dereferenced.
QString WholenessText(const TWholeness& w) {
  if (!w.SameSize || !w.TamperedPixels) return Line("Same size", "no");
  QString text = Line("Whole", w.Whole() ? "yes" : "no");
  text += Line("Tampered pixels", QString::number(*w.TamperedPixels));
  text += Line("Tampered box", w.Box ? QString("x %1, y %2, %3 x %4").arg(w.Box->X).arg(w.Box->Y).arg(w.Box->Width)
                                                .arg(w.Box->Height)
                                          : QString("none"));
  text += Line("Tampered carriers",
               w.TamperedCarriers ? QString::number(*w.TamperedCarriers) : QString("not counted (no watermark)"));
  text += Line("Carriers for", QString("%1 x %2%3")
                                   .arg(w.CarrierWidth)
                                   .arg(w.CarrierHeight)
                                   .arg(w.HeaderFits ? "" : " (more than the source holds)"));
  return text;
}

TTamperForm::TTamperForm(QWidget* parent) : TImageForm("Tamper Map", "ImageTamper", Qt::AlignCenter, parent) {
  setToolTip(QString("The marked picture against the source: ") + kTamperLegend);
}

TMarkedCheck::TMarkedCheck(TLastEncrypt& last, TReportDock& report, QMdiArea* area, QStatusBar* bar, QAction* check)
    : QObject(check), last_(last), report_(report), area_(area), warning_(new QLabel(bar)), check_(check) {
  warning_->setObjectName("WholenessText");
  warning_->setStyleSheet("color: #b00000");
  bar->addPermanentWidget(warning_);
  TSession& session = last_.Session();
  connect(check_, &QAction::triggered, this, &TMarkedCheck::Show);
  connect(&session, &TSession::passStarted, this, &TMarkedCheck::Clear);
  connect(&session, &TSession::pictureReplaced, this, &TMarkedCheck::Clear);
  connect(&session, &TSession::passFinished, this, &TMarkedCheck::DecryptEnded);
  connect(&session, &TSession::pictureReplaced, this, &TMarkedCheck::UpdateAction);
  // The session emits this right after passRunning_ changes, at both ends of a pass, which greys
  // the item during the pass and gives it back afterwards.
  connect(&session, &TSession::commandStatesChanged, this, &TMarkedCheck::UpdateAction);
  connect(&last_, &TLastEncrypt::changed, this, &TMarkedCheck::UpdateAction);
  UpdateAction();
}

void TMarkedCheck::UpdateAction() {
  const TCryptEngine& engine = last_.Session().Engine();
  check_->setEnabled(!last_.Session().PassRunning() && Loaded(engine.Source()) && Loaded(engine.Embedded()));
}

const TBitmap* TMarkedCheck::Watermark() const {
  const TBitmap* watermark = last_.Session().Engine().Watermark();
  return last_.Valid() && Loaded(watermark) ? watermark : nullptr;
}

void TMarkedCheck::Clear() {
  ++round_;  // a check still running belongs to pictures no longer shown
  warning_->clear();
  // An empty text makes SetPart() remove the part, heading included.
  report_.SetPart(kMarkedPictureHeading, QString());
}

// Connected to passFinished alone, so a Decrypt that fails starts no check. The shared pointers
// keep both pictures alive until the check ends, even if a load gives the engine new ones
// meanwhile.
void TMarkedCheck::DecryptEnded(TCommand command) {
  if (command != TCommand::Decrypt) return;
  const TCryptEngine& engine = last_.Session().Engine();
  std::shared_ptr<const TBitmap> source = engine.SharedPicture(TPictureKind::Source);
  std::shared_ptr<const TBitmap> marked = engine.SharedPicture(TPictureKind::Embedded);
  if (!Loaded(source.get()) || !Loaded(marked.get())) return;
  // Ranking a large source again takes a good part of a second: off the
  // windows' thread, on the pictures as this Decrypt had them.
  const int round = ++round_;
  auto* watcher = new QFutureWatcher<std::optional<TWholeness>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, round] {
    watcher->deleteLater();
    const std::optional<TWholeness> wholeness = watcher->result();
    // With round_ at 2, a Decrypt's start makes it 3 through Clear() and its end 4; a load during
    // the check makes it 5, and the result carrying 4 is dropped here. A count of 0 also ends
    // silently.
    if (round != round_ || !wholeness || !wholeness->TamperedPixels || *wholeness->TamperedPixels == 0) return;
    const QString warning = QString::fromStdString(NotWholeWarning(*wholeness->TamperedPixels));
    warning_->setText(warning);
    report_.SetPart(kMarkedPictureHeading, warning + "\n" + WholenessText(*wholeness));
    report_.show();
  });
  // The future is set after the connection above, so the end of a quick check cannot be missed.
  // The task captures the two pictures and not this object, and turns an exception into an empty
  // result, which keeps result() from throwing in the handler.
  watcher->setFuture(QtConcurrent::run([source, marked]() -> std::optional<TWholeness> {
    try {
      return CheckWholeness(*source, *marked);
    } catch (const std::exception&) {
      return std::nullopt;  // memory ran out: Decrypt's own result stands
    }
  }));
}

// Runs the check on the windows' thread. Refreshing the item's state first makes it the
// precondition for direct callers too: no pass running and both pictures loaded, which is what
// allows the dereferences below.
TTamperForm* TMarkedCheck::Show() {
  UpdateAction();
  if (!check_->isEnabled()) return nullptr;
  const TCryptEngine& engine = last_.Session().Engine();
  auto map = std::make_shared<TBitmap>();
  TWholeness wholeness;
  try {
    wholeness = CheckWholeness(*engine.Source(), *engine.Embedded(), Watermark(), map.get());
  } catch (const std::exception&) {
    return nullptr;
  }
  report_.SetPart(kMarkedPictureHeading, WholenessText(wholeness) + Line("Tamper Map", kTamperLegend));
  report_.show();
  if (map->Empty()) return nullptr;  // pictures of different sizes: the counts say so
  return OpenImageForm<TTamperForm>(area_, std::move(map));
}

}  // namespace tessaly
