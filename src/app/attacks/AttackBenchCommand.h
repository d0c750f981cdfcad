// "&Attacks…" of the View menu: the Attacks window, a window of its own
// placed beside the main window, for the source and the watermark (with the
// last Encrypt's marked picture while it holds). The attacked picture and
// the watermark rebuilt from it open as image windows of their own kinds.
#pragma once

#include <QObject>
#include <QPointer>

#include "app/attacks/AttackForm.h"
#include "app/shell/Workbench.h"

class QAction;
class QMdiArea;

namespace tessaly {

class TLastEncrypt;

class TAttackBenchCommand : public QObject {
  Q_OBJECT
 public:
  // main: the window the Attacks window stays with; area: where the
  // attacked pictures open.
  TAttackBenchCommand(TLastEncrypt& last, IDialogs& dialogs, QWidget* main, QMdiArea* area, QAction* action);
  TAttackForm* Show();
  // The pictures a run takes now, or nothing.
  std::optional<TBenchPictures> Pictures() const;

 private:
  void UpdateAction();
  void OpenAttacked(const QString& name, std::shared_ptr<const TBitmap> attacked,
                    std::shared_ptr<const TBitmap> watermark);

  TLastEncrypt& last_;
  IDialogs& dialogs_;
  QWidget* main_;
  QMdiArea* area_;
  QAction* action_;
  QPointer<TAttackForm> form_;
};

// "&Attacks…" in the View menu.
void AddAttackBench(const TWorkbench& bench);

}  // namespace tessaly
