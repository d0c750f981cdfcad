// "&Histogram" of the View menu: the Histogram window, one at a time,
// placed beside the main window.
#pragma once

#include <QObject>
#include <QPointer>

#include "app/histogram/HistogramWindow.h"
#include "app/shell/Workbench.h"

class QAction;
class QMdiArea;

namespace tessaly {

// "&Histogram": opens the window, or brings it to the front.
class THistogramCommand : public QObject {
  Q_OBJECT
 public:
  THistogramCommand(QMdiArea* area, QAction* action);
  THistogramWindow* Show();

 private:
  QMdiArea* area_;
  QPointer<THistogramWindow> window_;
};

// "&Histogram" in the View menu.
void AddHistogram(const TWorkbench& bench);

}  // namespace tessaly
