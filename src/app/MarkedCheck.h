// Whether the marked picture is whole: after each Decrypt, a warning when it
// differs from the source beyond the hidden bits (in the Report panel and on
// the right of the status bar); and "Check Marked Picture", the tamper map in
// a window of its own with the counts in the Report panel.
#pragma once

#include <QObject>

#include "analysis/Wholeness.h"
#include "app/ImageForm.h"

class QAction;
class QLabel;
class QStatusBar;

namespace tessaly {

class TLastEncrypt;
class TReportDock;
enum class TCommand;

// The source's grey levels halved, changed pixels red, changed carriers orange.
class TTamperForm : public TImageForm {
  Q_OBJECT
 public:
  explicit TTamperForm(QWidget* parent = nullptr);
  QString ProposedFileName() const override { return "tamper.png"; }
};

// The heading of the Report panel's part this check keeps.
inline constexpr const char* kMarkedPictureHeading = "Marked picture";
extern const char* const kTamperLegend;

// The counts of a check as the Report panel lists them.
QString WholenessText(const TWholeness& wholeness);

class TMarkedCheck : public QObject {
  Q_OBJECT
 public:
  // bar: the status bar the warning is shown on, right of the zoom; check:
  // the menu item that opens the tamper map.
  TMarkedCheck(TLastEncrypt& last, TReportDock& report, QMdiArea* area, QStatusBar* bar, QAction* check);
  TTamperForm* Show();

 private:
  void DecryptEnded(TCommand command);
  void Clear();
  void UpdateAction();
  // The last Encrypt's watermark while it holds: the carriers are then counted too.
  const TBitmap* Watermark() const;

  TLastEncrypt& last_;
  TReportDock& report_;
  QMdiArea* area_;
  QLabel* warning_;
  QAction* check_;
  int round_ = 0;  // the Decrypt (or clearing) a background check belongs to
};

}  // namespace tessaly
