// The "&Robust" menu: "Add Robust Mark…" on the source picture, its result
// in a "Robust Marked Image" window; "Use as Source", which makes that
// picture the source Encrypt hides the watermark in (the robust mark first,
// the hidden bits on top); "Read Robust Mark" on the active picture window,
// the reading in the Report panel and the tile grid it found drawn over the
// picture; and "Show Tile Grid", which shows or hides those grids. Marking
// and reading run as jobs (TJobRunner), shown on the status bar meanwhile.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/robust/RobustMarkedForm.h"
#include "app/robust/TileGridOverlay.h"
#include "app/shell/Workbench.h"
#include "robust/RobustMark.h"

class QAction;
class QMainWindow;
class QMenu;

namespace tessaly {

class IDialogs;
class TPictureView;
class TReportDock;
class TJobControl;
class TSession;

// The heading of the Report panel's part the reading is in.
inline constexpr const char* kRobustHeading = "Robust mark";

class TRobustMenu : public QObject {
  Q_OBJECT
 public:
  // menu: the Robust menu, which the commands fill; report: where readings
  // are shown. The work runs as the session's jobs, shown on the status bar.
  TRobustMenu(QMainWindow& main, QMenu& menu, QMdiArea* area, IDialogs& dialogs, TSession& session,
              TReportDock& report);
  // A mark is being added or read.
  bool Busy() const { return busy_; }

  // What a mark or a reading gave, off the windows' thread.
  struct TRobustOutcome {
    std::shared_ptr<const TBitmap> marked;
    TRobustReading reading;
    QString error;  // empty when it went well
  };

 private:
  void AddMark();
  void ReadMark();
  void UseAsSource();
  void UpdateActions();
  // The Robust Marked Image to use: the current window when it is one, else
  // the one active last.
  TRobustMarkedForm* MarkedForm() const;
  // Runs work as a job, the status bar showing `doing`.
  void Run(const QString& doing, std::function<TRobustOutcome(TJobControl&)> work,
           std::function<void(const TRobustOutcome&)> done);
  void Read(QPointer<TImageForm> form, const QString& picture, const TRobustOutcome& outcome);

  QMainWindow& main_;
  QMdiArea* area_;
  IDialogs& dialogs_;
  TSession& session_;
  TReportDock& report_;
  QAction* add_;
  QAction* read_;
  QAction* use_;
  QAction* grid_;
  bool busy_ = false;
  // The grids drawn, one a picture at most; gone with their pictures' windows.
  std::vector<QPointer<TTileGridOverlay>> grids_;
};

// The Robust menu's commands.
void AddRobustCommands(const TWorkbench& bench);

}  // namespace tessaly
