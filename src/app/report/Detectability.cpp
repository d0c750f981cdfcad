/*
 * Picks the pictures to describe, has their estimates worked out in a job and hands them out as
 * text lines or table rows. Wanted() is asked afresh each time, so Request() skips pictures
 * already done, and Lines() and Rows() give figures only while these belong to the pictures wanted
 * now. Finished() stores a result and emits changed, the cue to read again.
 */
#include "app/report/Detectability.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <exception>

#include "analysis/StegoReport.h"
#include "app/pictures/ImageForm.h"
#include "app/session/LastEncrypt.h"
#include "operations/Operations.h"

namespace tessaly {

TDetectability::TDetectability(TLastEncrypt& last, QMdiArea* area, QObject* parent)
    : QObject(parent), last_(last), area_(area) {
  connect(&last_, &TLastEncrypt::changed, this, &TDetectability::changed);
  if (area_) connect(area_, &QMdiArea::subWindowActivated, this, &TDetectability::FollowWindow);
}

void TDetectability::FollowWindow() {
  // A window activated again comes through here again; without the unique connection each visit
  // would add one more changed per shownChanged.
  if (TImageForm* form = CurrentForm(*area_))
    connect(form, &TImageForm::shownChanged, this, &TDetectability::changed, Qt::UniqueConnection);
  emit changed();
}

TDetectability::Pictures TDetectability::Wanted() const {
  const TSession& session = last_.Session();
  if (last_.Valid()) return {session.Picture(TPictureKind::Source), session.Picture(TPictureKind::Embedded), QString()};
  const TImageForm* form = area_ ? CurrentForm(*area_) : nullptr;
  if (!form || form->Bitmap().Empty() || !form->ShowsPicture()) return {};
  return {form->SharedBitmap(), nullptr, form->windowTitle()};
}

void TDetectability::Request() {
  const Pictures wanted = Wanted();
  // A running job holds back a new one even for other pictures; Finished() clears running_ and
  // emits changed, after which a call can get through.
  if (!wanted.picture || (done_ && done_->of == wanted) || running_) return;
  running_ = wanted;
  last_.Session().Jobs().Run<Estimates>(
      this, {},
      [wanted](TJobControl&) {
        Estimates estimates{wanted, {}, {}};
        try {
          estimates.picture = RunAnalyze({*wanted.picture}).Estimates;
          if (wanted.marked) estimates.marked = RunAnalyze({*wanted.marked}).Estimates;
        } catch (const std::exception&) {
          // Left null: a picture the estimators cannot read has no estimates.
        }
        return estimates;
      },
      [this](Estimates& estimates) { Finished(std::move(estimates)); },
      [this, wanted](const QString&) {
        // A failed job counts as done, without figures; otherwise running_ would stay set and
        // block later requests.
        Finished(Estimates{wanted, {}, {}});
      });
}

void TDetectability::Finished(Estimates estimates) {
  // Reset before the signal, so that a listener calling Request() from it is not turned away.
  running_.reset();
  done_ = std::move(estimates);
  emit changed();
}

std::vector<TFigureLine> TDetectability::Lines() const {
  const Pictures wanted = Wanted();
  if (!wanted.picture) return {};
  if (!done_ || !(done_->of == wanted)) return {{"Detectability", "(worked out in the background)"}};
  if (done_->of.marked) return DetectLines(done_->picture, done_->marked);
  std::vector<TFigureLine> lines{{"Detectability", done_->of.name.toStdString()}};
  for (TFigureLine& line : EstimateLines(done_->picture)) lines.push_back(std::move(line));
  return lines;
}

std::vector<TDetectability::TDetectRow> TDetectability::Rows() const {
  const Pictures wanted = Wanted();
  if (!wanted.picture || !done_ || !(done_->of == wanted)) return {};
  const char* const names[] = {"Red", "Green", "Blue"};
  const bool pair = done_->of.marked != nullptr;
  std::vector<TDetectRow> rows;
  for (int i = 0; i < 3; ++i) {
    const auto channel = [i](const TChannelEstimates& e) { return i == 0 ? e.r : i == 1 ? e.g : e.b; };
    // A pair gives six rows, "Red source", "Red marked" and so on; one picture gives three, "Red"
    // to "Blue".
    if (!pair) {
      rows.push_back({names[i], channel(done_->picture)});
    } else {
      rows.push_back({QString(names[i]) + " source", channel(done_->picture)});
      rows.push_back({QString(names[i]) + " marked", channel(done_->marked)});
    }
  }
  return rows;
}

}  // namespace tessaly
