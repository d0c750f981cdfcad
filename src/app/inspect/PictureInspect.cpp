/*
 * Connects the image windows to the zoom commands, the status bar and the pixel inspector. Every
 * image window found in the area is attached once, and from then on its view's signals lead to
 * Describe for hovering, ZoomChanged for zooming and the inspector for clicks. The inspector
 * answers a selection with a signal that makes MarkSelected set or clear the marker in each image
 * window. The zoom commands act on whichever window is current when they are triggered.
 */
#include "app/inspect/PictureInspect.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>

#include "app/inspect/PixelInspector.h"
#include "app/pictures/ImageForm.h"
#include "app/pictures/PictureView.h"
#include "app/session/Session.h"
#include "engine/PixelValues.h"

namespace tessaly {

QString DescribePixel(QPoint pixel, qint64 rasterIndex, QRgb colour, std::optional<qint64> rank) {
  QString text = QString("x %1, y %2, index %3, R %4 G %5 B %6, value %7")
                     .arg(pixel.x())
                     .arg(pixel.y())
                     .arg(rasterIndex)
                     .arg(qRed(colour))
                     .arg(qGreen(colour))
                     .arg(qBlue(colour))
                     .arg(GetPixelValue(qRed(colour), qGreen(colour), qBlue(colour)));
  if (rank) text += QString(", rank %1").arg(*rank);
  return text;
}

// Four significant digits without trailing zeros: a zoom of 1 reads "Zoom 100 %", one of 1/3 reads
// "Zoom 33.33 %".
QString DescribeZoom(double zoom) { return QString("Zoom %1 %").arg(zoom * 100, 0, 'g', 4); }

namespace {

QAction* ZoomAction(QMenu* menu, const char* name, const QString& text, QList<QKeySequence> keys) {
  QAction* action = menu->addAction(text);
  action->setObjectName(name);
  action->setShortcuts(keys);
  return action;
}

}  // namespace

TPictureInspect::TPictureInspect(TSession& session, QMainWindow* window, QMenu* view, QMdiArea* area, QStatusBar* bar)
    : QObject(window), session_(session), area_(area), pixelText_(new QLabel(bar)), zoomText_(new QLabel(bar)) {
  // On many keyboards plus is the shifted equals key, so Ctrl with the bare key zooms in too.
  zoomIn_ = ZoomAction(view, "ZoomIn", "Zoom &In",
                       {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
  zoomOut_ = ZoomAction(view, "ZoomOut", "Zoom &Out", {QKeySequence(Qt::CTRL | Qt::Key_Minus)});
  naturalSize_ = ZoomAction(view, "NaturalSize", "&Natural Size", {QKeySequence(Qt::CTRL | Qt::Key_0)});
  fitToWindow_ = ZoomAction(view, "FitToWindow", "&Fit to Window", {QKeySequence(Qt::CTRL | Qt::Key_9)});
  connect(fitToWindow_, &QAction::triggered, this, [this] {
    if (TImageForm* f = CurrentForm(*area_)) f->FitToArea();
  });
  connect(zoomIn_, &QAction::triggered, this, [this] {
    if (TImageForm* f = CurrentForm(*area_)) f->View()->ZoomIn();
  });
  connect(zoomOut_, &QAction::triggered, this, [this] {
    if (TImageForm* f = CurrentForm(*area_)) f->View()->ZoomOut();
  });
  connect(naturalSize_, &QAction::triggered, this, [this] {
    if (TImageForm* f = CurrentForm(*area_)) f->View()->NaturalSize();
  });

  pixelText_->setObjectName("PixelText");
  zoomText_->setObjectName("ZoomText");
  bar->addPermanentWidget(pixelText_);
  bar->addPermanentWidget(zoomText_);

  // Image windows are taken on as they come into the area.
  area_->viewport()->installEventFilter(this);
  connect(area_, &QMdiArea::subWindowActivated, this, &TPictureInspect::CurrentChanged);
  TPixelInspector& inspector = session_.Inspector();
  connect(&inspector, &TPixelInspector::pixelSelected, this, &TPictureInspect::MarkSelected);
  connect(&inspector, &TPixelInspector::rankingReady, this, [this] {
    if (hoveredForm_) Describe(hoveredForm_, hovered_);
  });
  CurrentChanged();
}

bool TPictureInspect::eventFilter(QObject* watched, QEvent* event) {
  // ChildAdded arrives while the sub window is still being put together, when its picture may not
  // be in place yet. The queued call runs once control is back in the event loop. The event itself
  // is passed on, not consumed.
  if (event->type() == QEvent::ChildAdded)
    QMetaObject::invokeMethod(
        this, [this] { CurrentChanged(); }, Qt::QueuedConnection);
  return QObject::eventFilter(watched, event);
}

void TPictureInspect::CurrentChanged() {
  // Goes over all windows, not just the current one, and relies on Attach to pass over those
  // already taken on.
  for (QMdiSubWindow* sub : area_->subWindowList())
    if (auto* form = qobject_cast<TImageForm*>(sub->widget())) Attach(form);
  ZoomChanged();
}

void TPictureInspect::ZoomChanged() {
  TImageForm* form = CurrentForm(*area_);
  // With no image window current, form is null: the four commands are disabled and the zoom text
  // is emptied.
  for (QAction* action : {naturalSize_, fitToWindow_}) action->setEnabled(form);
  zoomIn_->setEnabled(form && form->View()->CanZoomIn());
  zoomOut_->setEnabled(form && form->View()->CanZoomOut());
  zoomText_->setText(form ? DescribeZoom(form->View()->Zoom()) : QString());
}

void TPictureInspect::Attach(TImageForm* form) {
  // The mark is kept on the form itself. Without it each activation would connect the signals once
  // more, and one click would be handled several times.
  if (form->property("inspected").toBool()) return;
  form->setProperty("inspected", true);
  TPictureView* view = form->View();
  connect(view, &TPictureView::pixelHovered, this, [this, form](QPoint pixel) { Describe(form, pixel); });
  connect(view, &TPictureView::pixelLeft, this, [this, form] { Describe(form, std::nullopt); });
  connect(view, &TPictureView::zoomChanged, this, [this, form] {
    if (form == CurrentForm(*area_)) ZoomChanged();
  });
  connect(view, &TPictureView::pixelClicked, this, [this, form](QPoint pixel) {
    TPixelInspector& inspector = session_.Inspector();
    // RasterIndex counts with the width of the source, so it fits only a picture the lists
    // describe. A click in a picture of another width selects nothing.
    if (inspector.Describes(form->PictureSize())) inspector.SelectPixel(inspector.RasterIndex(pixel));
  });
  // A window opened after a pixel was selected gets its marker now, not at the next selection.
  MarkSelected();
}

void TPictureInspect::Describe(TImageForm* form, std::optional<QPoint> pixel) {
  if (!pixel) {
    // A leave from a window other than the last one hovered must not wipe the text that the newer
    // window has written.
    if (form == hoveredForm_) pixelText_->clear();
    return;
  }
  hoveredForm_ = form;
  hovered_ = *pixel;
  const QSize picture = form->PictureSize();
  // Raster indices start at 1 and run row by row: in a picture 100 wide, x 3, y 2 gives 2 * 100 +
  // 3 + 1 = 204. The widening comes before the product, so a large picture does not overflow int.
  // The form's own width is used, which gives an index even to pictures the lists know nothing of.
  const qint64 index = qint64{pixel->y()} * picture.width() + pixel->x() + 1;
  TPixelInspector& inspector = session_.Inspector();
  // Asking for a rank also starts building the ranking if needed. Until that is complete the
  // answer is empty and the text leaves the rank out.
  const std::optional<qint64> rank = inspector.Describes(picture) ? inspector.RankOf(index) : std::nullopt;
  pixelText_->setText(DescribePixel(*pixel, index, form->PixelColour(*pixel), rank));
}

void TPictureInspect::MarkSelected() {
  TPixelInspector& inspector = session_.Inspector();
  const qint64 selected = inspector.Selected();
  for (QMdiSubWindow* sub : area_->subWindowList()) {
    auto* form = qobject_cast<TImageForm*>(sub->widget());
    if (!form) continue;
    const bool marked = selected > 0 && inspector.Describes(form->PictureSize());
    // PixelOf undoes the raster index: at width 100, index 204 gives 203 % 100 = 3 and 203 / 100 =
    // 2. An empty value takes away a marker set earlier.
    form->View()->SetMarker(marked ? std::optional(inspector.PixelOf(selected)) : std::nullopt);
  }
}

void AddPictureInspect(const TWorkbench& bench) {
  // The main window becomes the parent and deletes the object with itself.
  new TPictureInspect(bench.Session, &bench.Main, &bench.View, bench.Area, bench.Bar);
}

}  // namespace tessaly
