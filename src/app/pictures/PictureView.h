// A picture shown at a zoom from 1/16 to 32 times, scrollable (also by
// dragging it), with a field where the zoom is typed, painting only
// the part in view: larger than 100 % each pixel is a square (nearest
// neighbour), from 8 times on with a thin grid between them. It tells which
// pixel the mouse is over and which one was clicked, and can mark one pixel.
// The picture is given bottom row first (a bitmap's rows as they lie in
// memory, see BitmapImage.h) and painted the right way up.
#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <optional>

class QLineEdit;

namespace tessaly {

class TPictureView : public QAbstractScrollArea {
  Q_OBJECT
 public:
  // placement: where a picture smaller than the view stands (centred, or top-left).
  explicit TPictureView(Qt::Alignment placement, QWidget* parent = nullptr);

  // bottomUp: the picture's rows, its bottom row first.
  void SetPicture(const QImage& bottomUp);
  // Paints another image of the picture's size in its place (a view of the
  // same pixels, also bottom row first); zoom, scrolling and marker stay.
  void SetShown(const QImage& bottomUp);
  QSize PictureSize() const { return picture_.size(); }

  // The zoom steps, natural size among them: each about sqrt 2 times the
  // one before, on round fractions and whole numbers.
  static constexpr double kZooms[] = {1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6, 1.0 / 4, 1.0 / 3, 1.0 / 2, 2.0 / 3, 1, 1.5,
                                      2,        3,        4,       6,       8,       12,      16,      24,      32};
  static constexpr int kNaturalStep = 8;
  static constexpr int kGridFrom = 8;  // zoom from which the grid is drawn
  double Zoom() const { return zoom_; }
  // Zooms keeping the picture point under `anchor` (viewport coordinates;
  // the centre of the part of the viewport in sight when not given) where
  // it is; between the first and the last step.
  void SetZoom(double zoom, std::optional<QPoint> anchor = std::nullopt);
  void SetZoomStep(int step, std::optional<QPoint> anchor = std::nullopt);
  // The next step up or down from the zoom there is.
  void ZoomIn(std::optional<QPoint> anchor = std::nullopt);
  void ZoomOut(std::optional<QPoint> anchor = std::nullopt);
  void NaturalSize() { SetZoomStep(kNaturalStep); }
  // The zoom at which the whole picture is seen in the part of the view in sight.
  void FitToWindow();
  bool CanZoomIn() const;
  bool CanZoomOut() const;

  // Marks one pixel (or none) and scrolls it into view.
  void SetMarker(std::optional<QPoint> pixel);
  std::optional<QPoint> Marker() const { return marker_; }

  // The picture's pixel under a viewport point, if any; and where a pixel's
  // square lies in the viewport.
  std::optional<QPoint> PixelAt(QPointF point) const;
  QRectF PixelRect(QPoint pixel) const;

  QSize sizeHint() const override;

 signals:
  void pixelHovered(QPoint pixel);
  void pixelLeft();
  void pixelClicked(QPoint pixel);
  void zoomChanged(double zoom);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  QSize ContentSize() const;
  QPoint Origin() const;  // where pixel (0, 0) stands in the viewport
  QRect InSight() const;  // the part of the viewport the screen shows
  void UpdateScrollBars();
  void PaintGrid(QPainter& painter, QRect pixels) const;
  void PaintMarker(QPainter& painter) const;
  void Hover(QPointF point);
  void PlaceZoomField();
  void ShowZoom();
  void TypedZoom();

  QImage picture_;
  Qt::Alignment placement_;
  double zoom_ = 1;
  std::optional<QPoint> marker_;
  std::optional<QPoint> hovered_;
  // Where a drag took hold of the picture, and the scroll position then;
  // a press becomes a drag once it moves the desktop's drag distance.
  std::optional<QPoint> grab_;
  QPoint grabScroll_;
  bool dragging_ = false;
  QLineEdit* zoomField_;
};

// "150 %" for 1.5, "6.25 %" for 1/16; and back, with or without the sign.
QString ZoomText(double zoom);
std::optional<double> ParseZoomText(const QString& text);

}  // namespace tessaly
