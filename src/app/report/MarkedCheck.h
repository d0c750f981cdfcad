// Whether the marked picture is whole: after each Decrypt, a warning when it
// differs from the source beyond the hidden bits (in the Report panel and on
// the right of the status bar); and "Check Marked Picture", the tamper map in
// a window of its own with the counts in the Report panel. Both rank the
// source again, off the windows' thread; a check that fails says why in the
// Report panel.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "analysis/Wholeness.h"
#include "app/report/TamperForm.h"
#include "app/shell/Workbench.h"

class QAction;
class QLabel;
class QStatusBar;

namespace tessaly {

class TLastEncrypt;
class TReportDock;
class TElidedLabel;
enum class TCommand;

// The heading of the Report panel's part this check keeps.
inline constexpr const char* kMarkedPictureHeading = "Marked picture";

// The counts of a check as the Report panel lists them.
QString WholenessText(const TWholeness& wholeness);

class TMarkedCheck : public QObject {
  Q_OBJECT
 public:
  // bar: the status bar the warning is shown on, right of the zoom; check:
  // the menu item that opens the tamper map.
  TMarkedCheck(TLastEncrypt& last, TReportDock& report, QMdiArea* area, QStatusBar* bar, QAction* check);
  // Starts the check; the tamper map opens when it is done.
  void Show();
  // The figures (and the map) or the failure of one check, off the windows' thread.
  struct TCheckOutcome {
    std::optional<TWholeness> wholeness;  // none when the check failed
    std::shared_ptr<const TBitmap> map;
    QString error;
  };

 private:
  void DecryptEnded(TCommand command);
  void Clear();
  void UpdateAction();
  void Failed(const QString& error);
  // Checks the source and the marked picture as they are now; `done` is
  // called unless new pictures came meanwhile.
  void Check(std::shared_ptr<const TBitmap> watermark, bool withMap, std::function<void(const TCheckOutcome&)> done);
  // The last Encrypt's watermark while it holds: the carriers are then counted too.
  std::shared_ptr<const TBitmap> Watermark() const;

  TLastEncrypt& last_;
  TReportDock& report_;
  QMdiArea* area_;
  TElidedLabel* warning_;
  QAction* check_;
  int round_ = 0;  // the pictures a background check belongs to: a pass or a load starts a new round
};

// "Check &Marked Picture" in the View menu and the warning on the status bar.
void AddMarkedCheck(const TWorkbench& bench);

}  // namespace tessaly
