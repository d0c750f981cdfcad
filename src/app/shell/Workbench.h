// What a workbench feature (a window or command of the View or Robust menu)
// is handed as it plugs into the main window: a feature is a folder with one
// Add… function taking this, and one line in TFormCrypt::CreateHelpers that
// calls it. The function adds its menu commands (their keys with them), its
// status bar parts and its windows' commands; it owns nothing of the shell.
#pragma once

class QMainWindow;
class QMdiArea;
class QMenu;
class QStatusBar;

namespace tessaly {

class IDialogs;
class TLastEncrypt;
class TReportDock;
class TSession;

struct TWorkbench {
  QMainWindow& Main;
  TSession& Session;
  IDialogs& Dialogs;
  QMdiArea* Area;
  // Right of the status text; the parts are added left to right.
  QStatusBar* Bar;
  QMenu& View;
  QMenu& Robust;
  TLastEncrypt& Last;
  TReportDock& Report;
};

// One feature's plug.
using TAddFeature = void (*)(const TWorkbench& bench);

}  // namespace tessaly
