#include "app/pictures/ImageForm.h"

#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QVBoxLayout>
#include <algorithm>

#include "app/pictures/PictureImage.h"
#include "app/pictures/PictureView.h"

namespace tessaly {

TImageForm::TImageForm(const TPictureWindowKind& kind, QWidget* parent)
    : QWidget(parent), kind_(kind), image_(new TPictureView(kind.Placement, this)) {
  setWindowTitle(kind.Caption);
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  image_->setObjectName(kind.ImageName);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(image_);
  connect(image_, &TPictureView::zoomChanged, this, &TImageForm::FitWindowToZoom);
}

void TImageForm::SetPicture(std::shared_ptr<const TBitmap> bitmap) {
  rows_ = TPictureImage(std::move(bitmap));
  image_->SetPicture(rows_.BottomUp());
}

void TImageForm::ShowInstead(const QImage& bottomUp) {
  image_->SetShown(bottomUp.isNull() ? rows_.BottomUp() : bottomUp);
  if (instead_ == !bottomUp.isNull()) return;
  instead_ = !bottomUp.isNull();
  emit shownChanged();
}

void TImageForm::FitWindowToZoom() {
  QMdiSubWindow* sub = SubWindow();
  if (!sub || !sub->mdiArea() || sub->isMaximized() || sub->isMinimized()) return;
  // The client area as far as the MDI area shows it.
  const QRect shown =
      sub->mdiArea()->viewport()->rect().intersected(QRect(mapTo(sub->mdiArea()->viewport(), QPoint(0, 0)), size()));
  if (shown.size() == size() || shown.isEmpty()) return;
  // No larger than the picture needs, nor smaller than the part shown.
  const QSize needed = image_->sizeHint().expandedTo(shown.size()).boundedTo(size());
  if (needed != size()) SetClientSize(needed.width(), needed.height());
}

void TImageForm::SetClientSize(int width, int height) {
  QMdiSubWindow* sub = SubWindow();
  if (!sub) {
    resize(width, height);
    return;
  }
  // The frame around the client area comes from the subwindow's style.
  const QSize frame = sub->size() - sub->widget()->size();
  sub->resize(QSize(width, height) + (frame.isValid() ? frame : QSize()));
}

void TImageForm::FitToArea() {
  QMdiSubWindow* sub = SubWindow();
  QMdiArea* area = sub ? sub->mdiArea() : nullptr;
  if (area && !sub->isMaximized() && !sub->isMinimized()) sub->setGeometry(area->viewport()->rect());
  image_->FitToWindow();
  // No larger than the picture at that zoom.
  const QSize needed = image_->sizeHint().boundedTo(size());
  if (needed != size()) SetClientSize(needed.width(), needed.height());
}

void PlaceInView(QMdiSubWindow& sub) {
  const QMdiArea* area = sub.mdiArea();
  if (!area || sub.isMaximized()) return;
  // Room for the title bar's left end: its icon and the caption's first letters.
  const int titleHeight = sub.size().height() - (sub.widget() ? sub.widget()->height() : 0);
  const QSize room(std::min(sub.width(), 120), std::max(titleHeight, 24));
  const QRect view = area->viewport()->rect();
  // A window that fits the view is wholly in it.
  const int right = view.width() - (sub.width() <= view.width() ? sub.width() : room.width());
  const int bottom = view.height() - (sub.height() <= view.height() ? sub.height() : room.height());
  const QPoint at(std::clamp(sub.x(), 0, std::max(0, right)), std::clamp(sub.y(), 0, std::max(0, bottom)));
  if (at != sub.pos()) sub.move(at);
}

void TImageForm::contextMenuEvent(QContextMenuEvent* event) { emit pictureMenuRequested(this, event->globalPos()); }

QMdiSubWindow* TImageForm::SubWindow() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

TImageForm* CurrentForm(const QMdiArea& area) {
  QMdiSubWindow* sub = area.currentSubWindow();
  return sub ? qobject_cast<TImageForm*>(sub->widget()) : nullptr;
}

}  // namespace tessaly
