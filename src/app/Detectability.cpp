/*
 * Estimates in the background how detectable a mark is and keeps the latest result together with
 * the pictures it belongs to. Wanted names the pictures of interest: the last Encrypt's pair while
 * that is valid, otherwise the active image window's picture. Request starts the work, Finished
 * stores it and signals, and Lines shows it only if it still matches Wanted.
 */
#include "app/Detectability.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

#include "analysis/StegoReport.h"
#include "app/Changes.h"
#include "app/ImageForm.h"

namespace tessaly {

TDetectability::TDetectability(TLastEncrypt& last, QMdiArea* area, QObject* parent)
    : QObject(parent), last_(last), area_(area) {
  connect(&work_, &QFutureWatcher<Estimates>::finished, this, &TDetectability::Finished);
  connect(&last_, &TLastEncrypt::changed, this, &TDetectability::changed);
  if (area_) connect(area_, &QMdiArea::subWindowActivated, this, &TDetectability::changed);
}

TDetectability::Pictures TDetectability::Wanted() const {
  const TSession& session = last_.Session();
  if (last_.Valid()) return {session.Picture(TPictureKind::Source), session.Picture(TPictureKind::Embedded), QString()};
  QMdiSubWindow* sub = area_ ? area_->currentSubWindow() : nullptr;
  const auto* form = sub ? qobject_cast<const TImageForm*>(sub->widget()) : nullptr;
  if (!form || form->Bitmap().Empty()) return {};
  return {form->SharedBitmap(), nullptr, form->windowTitle()};
}

void TDetectability::Request() {
  const Pictures wanted = Wanted();
  // One estimate runs at a time, and a request made meanwhile is dropped, not queued. A listener
  // has to call Request again after changed to get newer pictures worked out.
  if (!wanted.picture || (done_ && done_->of == wanted) || running_) return;
  running_ = wanted;
  // The pictures are captured by value, so the worker reads none of this object's fields.
  work_.setFuture(QtConcurrent::run([wanted] {
    Estimates estimates{wanted, {}, {}};
    try {
      estimates.picture = EstimateChannels(*wanted.picture);
      if (wanted.marked) estimates.marked = EstimateChannels(*wanted.marked);
    } catch (const std::exception&) {
      // Left null: a picture the estimators cannot read has no estimates.
    }
    return estimates;
  }));
}

void TDetectability::Finished() {
  // Cleared before the signal, so that a listener can call Request straight from its slot.
  running_.reset();
  done_ = work_.result();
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

}  // namespace tessaly
