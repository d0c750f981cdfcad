// The tile grid a robust reading found, over the picture it was read in.
#pragma once

#include <QPointF>
#include <QWidget>

#include "robust/RobustMark.h"

namespace tessaly {

class TPictureView;

// The lattice of the mark's tiles a reading found, drawn over the picture a
// view shows, following its zoom and scrolling.
class TTileGridOverlay : public QWidget {
  Q_OBJECT
 public:
  TTileGridOverlay(TPictureView& view, const TRobustReading& reading);
  // The tile's two sides, in the picture's pixels, and a corner of a tile.
  QPointF SideA() const { return a_; }
  QPointF SideB() const { return b_; }
  QPointF Corner() const { return corner_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TPictureView& view_;
  QPointF a_, b_, corner_;
};

}  // namespace tessaly
