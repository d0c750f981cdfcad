/*
 * Shows a bitmap in a child window. SetPicture keeps the bitmap as given and a converted image for
 * the view, so both must be replaced together.
 */
#include "app/ImageForm.h"

#include <QContextMenuEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QVBoxLayout>

#include "app/BitmapImage.h"
#include "app/PictureView.h"

namespace tessaly {

TImageForm::TImageForm(const QString& caption, const QString& imageName, Qt::Alignment placement, QWidget* parent)
    : QWidget(parent), image_(new TPictureView(placement, this)) {
  setWindowTitle(caption);
  setAttribute(Qt::WA_DeleteOnClose);
  setFocusPolicy(Qt::StrongFocus);
  image_->setObjectName(imageName);
  auto* layout = new QVBoxLayout(this);
  // With margins the view would be smaller than a client area sized to the picture.
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(image_);
}

void TImageForm::SetPicture(const TBitmap& bitmap) {
  bitmap_ = bitmap;
  picture_ = ToQImage(bitmap);
  image_->SetPicture(picture_);
}

void TImageForm::SetClientSize(int width, int height) {
  QMdiSubWindow* sub = SubWindow();
  if (!sub) {
    resize(width, height);
    return;
  }
  // The frame around the client area comes from the subwindow's style.
  const QSize frame = sub->size() - sub->widget()->size();
  // For a 300 by 200 picture in a subwindow 8 wider and 30 taller than its content, this gives 308
  // by 230.
  sub->resize(QSize(width, height) + (frame.isValid() ? frame : QSize()));
}

void TImageForm::contextMenuEvent(QContextMenuEvent* event) {
  emit pictureMenuRequested(this, event->globalPos());
}

// Null while the form is not inside an MDI subwindow.
QMdiSubWindow* TImageForm::SubWindow() const { return qobject_cast<QMdiSubWindow*>(parentWidget()); }

}  // namespace tessaly
