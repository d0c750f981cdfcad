/*
 * Ties a menu action to a single Histogram window: triggering the action runs Show, which builds
 * the window if there is none and then brings it to the front.
 */
#include "app/histogram/HistogramCommand.h"

#include <QAction>
#include <QMdiArea>

#include "app/shell/MenuCommands.h"
#include "app/shell/WindowMenu.h"

namespace tessaly {

THistogramCommand::THistogramCommand(QMdiArea* area, QAction* action) : QObject(action), area_(area) {
  connect(action, &QAction::triggered, this, &THistogramCommand::Show);
}

THistogramWindow* THistogramCommand::Show() {
  // WA_DeleteOnClose destroys the window when it is closed and the QPointer then reads null, so
  // the next Show builds a new one.
  if (!window_) {
    window_ = new THistogramWindow(area_, area_->window());
    window_->setAttribute(Qt::WA_DeleteOnClose);
    PlaceBeside(*area_->window(), *window_);
  }
  window_->show();
  window_->raise();
  window_->activateWindow();
  return window_;
}

void AddHistogram(const TWorkbench& bench) {
  // The action is the command's QObject parent and deletes it, so the pointer need not be kept.
  new THistogramCommand(bench.Area,
                        AddMenuCommand(bench.View, "ShowHistogram", "&Histogram", {Qt::CTRL | Qt::SHIFT | Qt::Key_H}));
}

}  // namespace tessaly
