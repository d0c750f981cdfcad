#include "app/pictures/PictureView.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace tessaly {

TPictureView::TPictureView(Qt::Alignment placement, QWidget* parent)
    : QAbstractScrollArea(parent), placement_(placement) {
  setFrameShape(QFrame::NoFrame);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  viewport()->setMouseTracking(true);
  viewport()->setCursor(Qt::CrossCursor);
  zoomField_ = new QLineEdit(this);
  zoomField_->setObjectName("ZoomField");
  zoomField_->setToolTip("Zoom: type a percentage");
  zoomField_->setAlignment(Qt::AlignRight);
  zoomField_->setFixedWidth(zoomField_->fontMetrics().horizontalAdvance("00000 %") + 12);
  connect(zoomField_, &QLineEdit::editingFinished, this, &TPictureView::TypedZoom);
  ShowZoom();
}

QString ZoomText(double zoom) { return QString::number(zoom * 100, 'g', 4) + " %"; }

std::optional<double> ParseZoomText(const QString& text) {
  QString number = text.trimmed();
  if (number.endsWith('%')) number.chop(1);
  bool ok = false;
  const double percent = number.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(percent) || percent <= 0) return std::nullopt;
  return percent / 100;
}

void TPictureView::ShowZoom() {
  zoomField_->setText(ZoomText(zoom_));
  PlaceZoomField();
}

// Over the picture's bottom-right corner, inside the scroll bars: the
// window keeps the picture's natural size.
void TPictureView::PlaceZoomField() {
  const QRect room = viewport()->geometry();
  const QSize size = zoomField_->sizeHint().expandedTo(QSize(zoomField_->width(), 0));
  zoomField_->setGeometry(QRect(room.right() + 1 - zoomField_->width(), room.bottom() + 1 - size.height(),
                                zoomField_->width(), size.height()));
  // A small picture is not hidden behind it: the zoom is in the status bar too.
  zoomField_->setVisible(room.width() >= 3 * zoomField_->width() && room.height() >= 3 * size.height());
  zoomField_->raise();
}

void TPictureView::TypedZoom() {
  // A zoom beyond the first and last steps stops at them; a text that is
  // no zoom shows the one there is again.
  if (const std::optional<double> zoom = ParseZoomText(zoomField_->text())) SetZoom(*zoom);
  ShowZoom();
}

void TPictureView::SetPicture(const QImage& bottomUp) {
  picture_ = bottomUp;
  marker_.reset();
  UpdateScrollBars();
  updateGeometry();
  viewport()->update();
}

void TPictureView::SetShown(const QImage& bottomUp) {
  if (bottomUp.size() != picture_.size()) return;
  picture_ = bottomUp;
  viewport()->update();
}

QSize TPictureView::sizeHint() const { return ContentSize(); }

QSize TPictureView::ContentSize() const {
  const double zoom = Zoom();
  return {static_cast<int>(std::ceil(picture_.width() * zoom)), static_cast<int>(std::ceil(picture_.height() * zoom))};
}

QPoint TPictureView::Origin() const {
  const QSize content = ContentSize(), room = viewport()->size();
  // A picture smaller than the view stands centred or at the top-left.
  const int x = content.width() < room.width() && (placement_ & Qt::AlignHCenter) ? (room.width() - content.width()) / 2
                                                                                  : -horizontalScrollBar()->value();
  const int y = content.height() < room.height() && (placement_ & Qt::AlignVCenter)
                    ? (room.height() - content.height()) / 2
                    : -verticalScrollBar()->value();
  return {x, y};
}

void TPictureView::UpdateScrollBars() {
  // A picture that fits the whole area needs no scroll bars, even if they
  // are shown now.
  const QSize content = ContentSize(), whole = maximumViewportSize();
  const bool fits = content.width() <= whole.width() && content.height() <= whole.height();
  const QSize room = fits ? whole : viewport()->size();
  horizontalScrollBar()->setRange(0, std::max(0, content.width() - room.width()));
  horizontalScrollBar()->setPageStep(room.width());
  horizontalScrollBar()->setSingleStep(std::max(1, static_cast<int>(Zoom())));
  verticalScrollBar()->setRange(0, std::max(0, content.height() - room.height()));
  verticalScrollBar()->setPageStep(room.height());
  verticalScrollBar()->setSingleStep(std::max(1, static_cast<int>(Zoom())));
}

QRect TPictureView::InSight() const {
  const QRect shown = viewport()->visibleRegion().boundingRect();
  return shown.isEmpty() ? viewport()->rect() : shown;
}

void TPictureView::SetZoom(double zoom, std::optional<QPoint> anchor) {
  zoom = std::clamp(zoom, kZooms[0], kZooms[std::size(kZooms) - 1]);
  if (zoom == zoom_) return;
  const QPoint at = anchor.value_or(InSight().center());
  const QPointF picturePoint = QPointF(at - Origin()) / zoom_;
  zoom_ = zoom;
  ShowZoom();
  // The window may take another size for the new zoom first.
  emit zoomChanged(zoom_);
  UpdateScrollBars();
  // The same picture point under the anchor, where the scroll bars allow.
  horizontalScrollBar()->setValue(static_cast<int>(std::lround(picturePoint.x() * zoom_ - at.x())));
  verticalScrollBar()->setValue(static_cast<int>(std::lround(picturePoint.y() * zoom_ - at.y())));
  updateGeometry();
  viewport()->update();
}

void TPictureView::SetZoomStep(int step, std::optional<QPoint> anchor) {
  SetZoom(kZooms[std::clamp(step, 0, static_cast<int>(std::size(kZooms)) - 1)], anchor);
}

// Steps compare with a margin: a fitted zoom a hair below a step zooms in to
// the step after it.
void TPictureView::ZoomIn(std::optional<QPoint> anchor) {
  for (const double step : kZooms)
    if (step > zoom_ * 1.001) return SetZoom(step, anchor);
}

void TPictureView::ZoomOut(std::optional<QPoint> anchor) {
  for (auto step = std::rbegin(kZooms); step != std::rend(kZooms); ++step)
    if (*step < zoom_ / 1.001) return SetZoom(*step, anchor);
}

bool TPictureView::CanZoomIn() const { return zoom_ * 1.001 < kZooms[std::size(kZooms) - 1]; }
bool TPictureView::CanZoomOut() const { return zoom_ / 1.001 > kZooms[0]; }

void TPictureView::FitToWindow() {
  if (picture_.isNull()) return;
  // The room without scroll bars, as far as the screen shows it.
  QSize room = maximumViewportSize();
  const QRect sight = InSight();
  if (sight.size() != viewport()->size()) room = room.boundedTo(sight.size());
  SetZoom(std::min(static_cast<double>(room.width()) / picture_.width(),
                   static_cast<double>(room.height()) / picture_.height()),
          InSight().center());
}

std::optional<QPoint> TPictureView::PixelAt(QPointF point) const {
  const QPointF at = (point - QPointF(Origin())) / Zoom();
  const QPoint pixel(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
  if (!picture_.rect().contains(pixel)) return std::nullopt;
  return pixel;
}

QRectF TPictureView::PixelRect(QPoint pixel) const {
  const double zoom = Zoom();
  return {QPointF(Origin()) + QPointF(pixel) * zoom, QSizeF(zoom, zoom)};
}

void TPictureView::SetMarker(std::optional<QPoint> pixel) {
  if (pixel && !picture_.rect().contains(*pixel)) pixel.reset();
  if (pixel == marker_) return;
  marker_ = pixel;
  if (marker_) {
    // Into view: centred when it is not already well inside.
    const QPointF centre = PixelRect(*marker_).center();
    if (!viewport()->rect().adjusted(8, 8, -8, -8).contains(centre.toPoint())) {
      const QPointF content = centre - QPointF(Origin());
      horizontalScrollBar()->setValue(static_cast<int>(content.x()) - viewport()->width() / 2);
      verticalScrollBar()->setValue(static_cast<int>(content.y()) - viewport()->height() / 2);
    }
  }
  viewport()->update();
}

void TPictureView::paintEvent(QPaintEvent* event) {
  QPainter painter(viewport());
  if (picture_.isNull()) return;
  const double zoom = Zoom();
  const QPoint origin = Origin();
  // The picture pixels under the area to paint; below 100 % starting on a
  // whole screen pixel, so that the squares do not shift as the view scrolls.
  const QRect area = event->rect().intersected(QRect(origin, ContentSize()));
  if (area.isEmpty()) return;
  const int per = zoom < 1 ? static_cast<int>(std::lround(1 / zoom)) : 1;
  const int left = static_cast<int>(std::floor((area.left() - origin.x()) / zoom)) / per * per;
  const int top = static_cast<int>(std::floor((area.top() - origin.y()) / zoom)) / per * per;
  const int right =
      std::min(picture_.width(), static_cast<int>(std::ceil((area.right() + 1 - origin.x()) / zoom)) + per);
  const int bottom =
      std::min(picture_.height(), static_cast<int>(std::ceil((area.bottom() + 1 - origin.y()) / zoom)) + per);
  const QRect pixels(QPoint(left, top), QPoint(right - 1, bottom - 1));
  const QRectF target(QPointF(origin) + QPointF(pixels.topLeft()) * zoom, QSizeF(pixels.size()) * zoom);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  // The rows bottom-up, turned over onto the target.
  const QRectF rows(pixels.left(), picture_.height() - 1 - pixels.bottom(), pixels.width(), pixels.height());
  painter.save();
  painter.setTransform(QTransform(1, 0, 0, -1, 0, target.top() + target.bottom()));
  painter.drawImage(target, picture_, rows);
  painter.restore();
  if (zoom >= kGridFrom) PaintGrid(painter, pixels);
  if (marker_) PaintMarker(painter);
}

void TPictureView::PaintGrid(QPainter& painter, QRect pixels) const {
  // One filled screen pixel a line: the quickest thing to draw.
  const double zoom = Zoom();
  const QPoint origin = Origin();
  const auto at = [zoom](int pixel, int from) { return from + static_cast<int>(pixel * zoom); };
  const int top = at(pixels.top(), origin.y()), bottom = at(pixels.bottom() + 1, origin.y());
  const int left = at(pixels.left(), origin.x()), right = at(pixels.right() + 1, origin.x());
  const QColor grid(128, 128, 128, 120);
  for (int x = pixels.left(); x <= pixels.right() + 1; ++x)
    painter.fillRect(QRect(at(x, origin.x()), top, 1, bottom - top), grid);
  for (int y = pixels.top(); y <= pixels.bottom() + 1; ++y)
    painter.fillRect(QRect(left, at(y, origin.y()), right - left, 1), grid);
}

void TPictureView::PaintMarker(QPainter& painter) const {
  // A black and white frame around the pixel, at least 9 screen pixels
  // across, so it shows on any colour at any zoom.
  const QRectF pixel = PixelRect(*marker_);
  const double side = std::max(9.0, pixel.width() + 4);
  const QRectF frame(pixel.center() - QPointF(side / 2, side / 2), QSizeF(side, side));
  painter.setBrush(Qt::NoBrush);
  painter.setPen(QPen(Qt::black, 3));
  painter.drawRect(frame);
  painter.setPen(QPen(Qt::white, 1));
  painter.drawRect(frame);
}

void TPictureView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  PlaceZoomField();
}

void TPictureView::scrollContentsBy(int, int) { viewport()->update(); }

void TPictureView::Hover(QPointF point) {
  const std::optional<QPoint> pixel = PixelAt(point);
  if (pixel == hovered_) return;
  hovered_ = pixel;
  if (pixel)
    emit pixelHovered(*pixel);
  else
    emit pixelLeft();
}

void TPictureView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (grab_ && !dragging_ && (at - *grab_).manhattanLength() >= QApplication::startDragDistance()) {
    dragging_ = true;
    viewport()->setCursor(Qt::ClosedHandCursor);
  }
  if (dragging_) {
    const QPoint moved = at - *grab_;
    horizontalScrollBar()->setValue(grabScroll_.x() - moved.x());
    verticalScrollBar()->setValue(grabScroll_.y() - moved.y());
  }
  Hover(event->position());
}

void TPictureView::mousePressEvent(QMouseEvent* event) {
  const bool left = event->button() == Qt::LeftButton;
  if (!left && event->button() != Qt::MiddleButton) return QAbstractScrollArea::mousePressEvent(event);
  grab_ = event->position().toPoint();
  grabScroll_ = {horizontalScrollBar()->value(), verticalScrollBar()->value()};
  // The middle button only drags; the left one also picks the pixel, as a
  // click always did.
  dragging_ = !left;
  if (dragging_) viewport()->setCursor(Qt::ClosedHandCursor);
  if (const std::optional<QPoint> pixel = PixelAt(event->position()); left && pixel) emit pixelClicked(*pixel);
}

void TPictureView::mouseReleaseEvent(QMouseEvent* event) {
  if (!grab_) return QAbstractScrollArea::mouseReleaseEvent(event);
  grab_.reset();
  dragging_ = false;
  viewport()->setCursor(Qt::CrossCursor);
}

void TPictureView::leaveEvent(QEvent* event) {
  QAbstractScrollArea::leaveEvent(event);
  hovered_.reset();
  emit pixelLeft();
}

void TPictureView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) return QAbstractScrollArea::wheelEvent(event);
  const int notches = event->angleDelta().y() / 120;
  for (int i = 0; i < notches; ++i) ZoomIn(event->position().toPoint());
  for (int i = 0; i > notches; --i) ZoomOut(event->position().toPoint());
  event->accept();
}

}  // namespace tessaly
