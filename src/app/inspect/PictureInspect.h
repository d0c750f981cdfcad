// What the image windows add to the main window: the zoom commands of the
// "&View" menu, and on the right of the status bar the pixel under the mouse
// and the zoom of the current image window. A click on a pixel selects it in
// the session's inspector; the pixel selected there is marked in every image
// window of the picture the lists describe.
#pragma once

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <optional>

#include "app/shell/Workbench.h"

class QAction;
class QLabel;
class QMainWindow;
class QMdiArea;
class QMenu;
class QStatusBar;

namespace tessaly {

class TImageForm;
class TSession;

// The text describing a pixel: where it is, its colour, its pixel value and,
// when known, its rank.
QString DescribePixel(QPoint pixel, qint64 rasterIndex, QRgb colour, std::optional<qint64> rank);
QString DescribeZoom(double zoom);

class TPictureInspect : public QObject {
  Q_OBJECT
 public:
  // view: the menu the zoom commands are added to.
  TPictureInspect(TSession& session, QMainWindow* window, QMenu* view, QMdiArea* area, QStatusBar* bar);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Attach(TImageForm* form);
  void CurrentChanged();
  // The zoom commands and text follow the current window's zoom.
  void ZoomChanged();
  void Describe(TImageForm* form, std::optional<QPoint> pixel);
  void MarkSelected();

  TSession& session_;
  QMdiArea* area_;
  QLabel* pixelText_;
  QLabel* zoomText_;
  QAction* zoomIn_;
  QAction* zoomOut_;
  QAction* naturalSize_;
  QAction* fitToWindow_;
  QPointer<TImageForm> hoveredForm_;
  QPoint hovered_;
};

// Zoom and the pixel under the pointer: View menu commands and status bar parts.
void AddPictureInspect(const TWorkbench& bench);

}  // namespace tessaly
