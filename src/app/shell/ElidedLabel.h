// A label for the status bar: its whole text when there is room, otherwise as
// much as fits ending in "…", the whole text as its tooltip, and a click on
// it tells.
#pragma once

#include <QLabel>

namespace tessaly {

class TElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit TElidedLabel(QWidget* parent = nullptr);
  // text() stays the whole text; the tooltip follows it.
  void SetText(const QString& text);
  // The text as painted now.
  QString ShownText() const;
  QSize minimumSizeHint() const override;

 signals:
  void clicked();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
};

}  // namespace tessaly
