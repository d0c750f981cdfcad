// The "&Seal" menu, after the Robust menu: "Seal Picture…" seals the active
// picture window with a key into a "Sealed Image" window; "Check Seal"
// checks the active picture window without the original: the changed
// blocks drawn over it in a "Seal Map" window (as the tamper map is), the
// picture with those blocks rebuilt in a "Restored Image" window, and what
// was found in the Report panel. Both run as jobs (TJobRunner). After each
// Encrypt, a warning when its source held a seal made with the public key.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "app/pictures/ImageForm.h"
#include "app/seal/SealDialog.h"
#include "app/shell/Workbench.h"
#include "operations/SealOperations.h"

class QAction;
class QMainWindow;
class QMenu;

namespace tessaly {

class IDialogs;
class TJobControl;
class TReportDock;
class TSession;
enum class TCommand;

// "Sealed Image": a picture with the seal added.
class TSealedForm : public TImageForm {
  Q_OBJECT
 public:
  explicit TSealedForm(QWidget* parent = nullptr);
};

// "Seal Map": the checked picture's grey levels halved, changed blocks red.
class TSealMapForm : public TImageForm {
  Q_OBJECT
 public:
  explicit TSealMapForm(QWidget* parent = nullptr);
};

// "Restored Image": the checked picture with its changed blocks rebuilt.
class TRestoredForm : public TImageForm {
  Q_OBJECT
 public:
  explicit TRestoredForm(QWidget* parent = nullptr);
};

// The heading of the Report panel's part the seal's results are in.
inline constexpr const char* kSealHeading = "Seal";

class TSealMenu : public QObject {
  Q_OBJECT
 public:
  TSealMenu(QMainWindow& main, QMenu& menu, QMdiArea* area, IDialogs& dialogs, TSession& session, TReportDock& report);
  // Work is running.
  bool Busy() const { return busy_; }

  // Asks for the key (and, with withBlock, the block size); nothing when
  // cancelled. The seal's dialog unless replaced (tests answer it here).
  std::function<std::optional<TSealAnswer>(bool withBlock)> Ask;

  // What sealing or checking gave, off the windows' thread.
  struct TSealOutcome {
    std::shared_ptr<const TBitmap> picture;  // sealed, or restored
    std::shared_ptr<const TBitmap> map;      // the changed blocks over the picture
    std::optional<TSealResult> sealed;
    std::optional<TSealCheck> check;  // its Restored moved to picture
    QString error;                    // empty when it went well
  };

 private:
  void Seal();
  void Check();
  void UpdateActions();
  void Run(const QString& doing, std::function<TSealOutcome(TJobControl&)> work,
           std::function<void(const TSealOutcome&)> done);
  void ShowReport(const QString& text);
  // After Encrypt: warns when its source held a seal of the public key,
  // which the hidden bits break.
  void EncryptEnded(TCommand command);

  QMainWindow& main_;
  QMdiArea* area_;
  IDialogs& dialogs_;
  TSession& session_;
  TReportDock& report_;
  QAction* seal_;
  QAction* check_;
  bool busy_ = false;
};

// The Seal menu and its commands, placed after the Robust menu.
void AddSealCommands(const TWorkbench& bench);

}  // namespace tessaly
