// The image windows: an MDI child showing a picture at its natural size,
// scrollable when the window is smaller, and zoomable. The windows share the
// engine's pictures instead of copying them.
#pragma once

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>
#include <memory>

#include "app/pictures/PictureImage.h"
#include "pictures/Bitmap.h"

class QMdiArea;
class QMdiSubWindow;

namespace tessaly {

class TPictureView;

// What tells one kind of picture window from another: the windows differ
// only in this, and each kind is a class of its own only to be found by it
// (qobject_cast, FormExists).
struct TPictureWindowKind {
  const char* Caption;
  const char* ImageName;  // the picture control's object name
  Qt::Alignment Placement;
  const char* ProposedFile;  // what Save Picture As proposes
  bool IsPicture = true;     // false: a map drawn from pictures
};

class TImageForm : public QWidget {
  Q_OBJECT
 public:
  // Shows the bitmap; the window holds it, so it stays as it was given.
  void SetPicture(std::shared_ptr<const TBitmap> bitmap);
  // The size of the client area: the picture's size.
  void SetClientSize(int width, int height);
  QMdiSubWindow* SubWindow() const;
  // A copy of the picture's colours, rows from the top.
  QImage Picture() const { return ToQImage(Bitmap()); }
  QSize PictureSize() const { return rows_.Size(); }
  QRgb PixelColour(QPoint pixel) const { return rows_.Pixel(pixel); }
  // The bitmap the window shows, as it was given.
  const TBitmap& Bitmap() const { return rows_.Bitmap(); }
  std::shared_ptr<const TBitmap> SharedBitmap() const { return rows_.Shared(); }
  // Paints an image of the picture's size, bottom row first, instead of the
  // picture (a null image: the picture again); the pixel colours, the
  // clipboard and Save Picture As stay the picture's.
  void ShowInstead(const QImage& bottomUp);
  // Whether the window shows a picture (not a map made of pictures, nor a
  // bit plane in the picture's place).
  bool ShowsPicture() const { return kind_.IsPicture && !instead_; }
  // The zoomable view the picture is shown in.
  TPictureView* View() const { return image_; }
  // "Fit to Window": the window into the part of the area in view, the
  // picture into the window at the zoom that shows it whole, then the window
  // around the picture.
  void FitToArea();
  // The file name Save Picture As proposes for this window's picture.
  QString ProposedFileName() const { return kind_.ProposedFile; }

 signals:
  // The window's context menu is asked for at a point of the screen.
  void pictureMenuRequested(tessaly::TImageForm* form, QPoint at);
  // ShowInstead changed what is shown.
  void shownChanged();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  TImageForm(const TPictureWindowKind& kind, QWidget* parent);

 private:
  // Keeps the part of the picture in view in the area's view when a zoom
  // leaves the window larger than the picture needs.
  void FitWindowToZoom();

  const TPictureWindowKind& kind_;
  TPictureView* image_;
  TPictureImage rows_;
  bool instead_ = false;
};

// Moves a window of the area, its size kept, into the area's view; one
// larger than the view so that its title bar's left end is in it (the area
// scrolls to the rest).
void PlaceInView(QMdiSubWindow& sub);

// The picture window the area's current window holds, if it holds one.
TImageForm* CurrentForm(const QMdiArea& area);

// Opens a window of type Form in the MDI area on the bitmap, with the
// picture's size as its client size, its title bar in view.
template <class Form>
Form* OpenImageForm(QMdiArea* area, std::shared_ptr<const TBitmap> bitmap) {
  auto* form = new Form(nullptr);
  QMdiSubWindow* sub = area->addSubWindow(form);
  sub->setAttribute(Qt::WA_DeleteOnClose);
  const QSize size = bitmap ? QSize(bitmap->Width(), bitmap->Height()) : QSize();
  form->SetPicture(std::move(bitmap));
  sub->show();
  form->SetClientSize(size.width(), size.height());
  PlaceInView(*sub);
  area->setActiveSubWindow(sub);
  return form;
}

}  // namespace tessaly
