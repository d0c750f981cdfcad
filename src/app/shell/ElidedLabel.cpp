/*
 * Paints a label's text cut to the width it has, while text() keeps the full string. ShownText
 * works out the cut from the current font and width at each call, so no shortened copy can go
 * stale.
 */
#include "app/shell/ElidedLabel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

namespace tessaly {

TElidedLabel::TElidedLabel(QWidget* parent) : QLabel(parent) {
  // Narrower than its text when the bar has no more room.
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void TElidedLabel::SetText(const QString& text) {
  setText(text);
  setToolTip(text);
}

QString TElidedLabel::ShownText() const {
  return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

QSize TElidedLabel::minimumSizeHint() const {
  const QSize whole = QLabel::minimumSizeHint();
  // If eight x's and the ellipsis take 60 pixels, a 400 pixel text may shrink to 60, while a 20
  // pixel one keeps 20.
  return {std::min(whole.width(), fontMetrics().horizontalAdvance(QString(8, 'x') + QChar(0x2026))), whole.height()};
}

void TElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), static_cast<int>(alignment()) | Qt::TextSingleLine, palette(),
                        isEnabled(), ShownText(), foregroundRole());
}

void TElidedLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && !text().isEmpty()) emit clicked();
  QLabel::mousePressEvent(event);
}

}  // namespace tessaly
