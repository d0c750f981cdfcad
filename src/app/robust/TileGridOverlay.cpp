#include "app/robust/TileGridOverlay.h"

#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <numbers>

#include "app/pictures/PictureView.h"

namespace tessaly {

namespace {

// At most this many lines of a tile grid are drawn (a picture shrunk very far).
constexpr int kMostGridLines = 4000;

}  // namespace

TTileGridOverlay::TTileGridOverlay(TPictureView& view, const TRobustReading& reading)
    : QWidget(view.viewport()), view_(view) {
  setObjectName("TileGrid");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  // The tile's sides, turned counter-clockwise as seen (the y axis points
  // down). The offset is the centre of the marked picture's first pixel; its
  // tile begins at that pixel's corner, half a marked pixel back each way.
  const double side = reading.Scale * reading.TilePeriod, turn = reading.Rotation * std::numbers::pi / 180;
  a_ = side * QPointF(std::cos(turn), -std::sin(turn));
  b_ = side * QPointF(std::sin(turn), std::cos(turn));
  const QPointF pixel = reading.TilePeriod > 0 ? (a_ + b_) / reading.TilePeriod : QPointF();
  corner_ = QPointF(reading.OffsetX + 0.5, reading.OffsetY + 0.5) - pixel / 2;
  view.viewport()->installEventFilter(this);
  setGeometry(view.viewport()->rect());
  raise();
}

bool TTileGridOverlay::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_.viewport() && event->type() == QEvent::Resize) setGeometry(view_.viewport()->rect());
  return QWidget::eventFilter(watched, event);
}

void TTileGridOverlay::paintEvent(QPaintEvent* event) {
  const double det = a_.x() * b_.y() - a_.y() * b_.x();
  const QSize size = view_.PictureSize();
  if (!(std::abs(det) > 1) || size.isEmpty()) return;
  // Which tiles the picture's corners lie in: the lines to draw.
  double least[2] = {HUGE_VAL, HUGE_VAL}, most[2] = {-HUGE_VAL, -HUGE_VAL};
  for (const QPointF p :
       {QPointF(0, 0), QPointF(size.width(), 0), QPointF(0, size.height()), QPointF(size.width(), size.height())}) {
    const QPointF d = p - corner_;
    const double n[2] = {(d.x() * b_.y() - d.y() * b_.x()) / det, (a_.x() * d.y() - a_.y() * d.x()) / det};
    for (int k = 0; k < 2; ++k)
      least[k] = std::min(least[k], std::floor(n[k])), most[k] = std::max(most[k], std::ceil(n[k]));
  }
  if (most[0] - least[0] + most[1] - least[1] > kMostGridLines) return;
  const double zoom = view_.Zoom();
  const QPointF origin = view_.PixelRect(QPoint(0, 0)).topLeft();
  const auto at = [&](double i, double j) { return origin + zoom * (corner_ + i * a_ + j * b_); };
  QPainter painter(this);
  painter.setClipRect(QRectF(origin, QSizeF(size) * zoom).intersected(QRectF(event->rect())));
  painter.setRenderHint(QPainter::Antialiasing);
  // A dark edge under a light line: seen on any picture.
  for (const QPen& pen : {QPen(QColor(0, 0, 0, 140), 3), QPen(QColor(255, 230, 0), 1)}) {
    painter.setPen(pen);
    for (double i = least[0]; i <= most[0]; ++i) painter.drawLine(at(i, least[1]), at(i, most[1]));
    for (double j = least[1]; j <= most[1]; ++j) painter.drawLine(at(least[0], j), at(most[0], j));
  }
}

}  // namespace tessaly
