// "Bit &Plane" in the View menu: the current picture window shows one bit of
// one channel as a black and white picture (bit set: white) instead of the
// picture. Alt+Up and Alt+Down raise and lower the bit, Alt+Right and
// Alt+Left step through Red, Green, Blue and Grey (neither wraps), each
// turning the plane on; Alt+0 turns it off. The plane shown is named on the
// right of the status bar, beside the zoom. The pixel under the mouse, the
// marker and the zoom stay the picture's.
#pragma once

#include <QObject>
#include <optional>

#include "analysis/BitPlane.h"
#include "app/shell/Workbench.h"

class QAction;
class QLabel;
class QMainWindow;
class QMdiArea;
class QMenu;
class QStatusBar;

namespace tessaly {

class TImageForm;

struct TPlaneChoice {
  TPlaneChannel Channel = TPlaneChannel::Red;
  int Bit = 0;
};

class TBitPlaneCommand : public QObject {
  Q_OBJECT
 public:
  // The keys are the window's, so they work wherever its focus is.
  TBitPlaneCommand(QMainWindow* window, QMenu* view, QMdiArea* area, QStatusBar* bar);
  // The plane the window shows instead of its picture, if any.
  static std::optional<TPlaneChoice> Shown(const TImageForm& form);

 private:
  // The plane is made once per choice, one byte a pixel, so a repaint at
  // any zoom copies only the part in view, as for the picture.
  void Show(TImageForm* form, std::optional<TPlaneChoice> choice);
  void Step(int bits, int channels);
  void Update();

  QMdiArea* area_;
  QAction* toggle_;
  QList<QAction*> keys_;
  QLabel* planeText_;
};

// "Bit &Plane" in the View menu, its keys and its status bar part.
void AddBitPlanes(const TWorkbench& bench);

}  // namespace tessaly
