#include "app/ImageForm.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

#include "app/BitmapImage.h"
#include "app/WindowMenu.h"

namespace tessaly {

TImageForm::TImageForm(const QString& caption, const QString& imageName, Qt::Alignment placement, QWidget* parent)
    : QWidget(parent), scroll_(new QScrollArea(this)), image_(new QLabel) {
  setWindowTitle(caption);
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  image_->setObjectName(imageName);
  image_->setAlignment(placement);
  image_->setScaledContents(false);  // never stretched
  scroll_->setWidget(image_);
  scroll_->setWidgetResizable(true);
  scroll_->setAlignment(placement);
  scroll_->setFrameShape(QFrame::NoFrame);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(scroll_);
}

void TImageForm::SetPicture(const TBitmap& bitmap) {
  bitmap_ = bitmap;
  picture_ = ToQImage(bitmap);
  image_->setPixmap(QPixmap::fromImage(picture_));
  image_->setMinimumSize(picture_.size());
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

void TImageForm::contextMenuEvent(QContextMenuEvent* event) {
  if (auto* commands = window()->findChild<TWindowMenu*>())
    commands->PictureMenu(*this, this)->popup(event->globalPos());
}

QMdiSubWindow* TImageForm::SubWindow() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

}  // namespace tessaly
