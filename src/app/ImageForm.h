// The image windows: an MDI child showing its own copy of a picture at its
// natural size, scrollable when the window is smaller, and zoomable.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

#include "pictures/Bitmap.h"

class QMdiArea;
class QMdiSubWindow;

namespace tessaly {

class TPictureView;

class TImageForm : public QWidget {
  Q_OBJECT
 public:
  // Puts a copy of the bitmap into the image control.
  void SetPicture(const TBitmap& bitmap);
  // The size of the client area: the picture's size.
  void SetClientSize(int width, int height);
  QMdiSubWindow* SubWindow() const;
  const QImage& Picture() const { return picture_; }
  // The window's own copy of the bitmap it shows, as it was given.
  const TBitmap& Bitmap() const { return bitmap_; }
  // The zoomable view the picture is shown in.
  TPictureView* View() const { return image_; }
  // The file name Save Picture As proposes for this window's picture.
  virtual QString ProposedFileName() const = 0;

 signals:
  // The window's context menu is asked for at a point of the screen.
  void pictureMenuRequested(tessaly::TImageForm* form, QPoint at);

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  TImageForm(const QString& caption, const QString& imageName, Qt::Alignment placement, QWidget* parent);

 private:
  TPictureView* image_;
  QImage picture_;
  TBitmap bitmap_;
};

// Opens a window of type Form in the MDI area on a copy of the bitmap, with
// the picture's size as its client size.
template <class Form>
Form* OpenImageForm(QMdiArea* area, const TBitmap& bitmap) {
  auto* form = new Form(nullptr);
  QMdiSubWindow* sub = area->addSubWindow(form);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  form->SetPicture(bitmap);
  sub->show();
  form->SetClientSize(bitmap.Width(), bitmap.Height());
  area->setActiveSubWindow(sub);
  return form;
}

}  // namespace tessaly
