// The main window: menus, the three loads, Encrypt, Decrypt, Save and Exit,
// the busy indicator, and the parent area of the image windows. The work
// itself is the engine's.
#pragma once

#include <QElapsedTimer>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

#include "app/Dialogs.h"
#include "engine/CryptEngine.h"
#include "platform/Error.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;

namespace tessaly {

class TValueForm;

class TFormCrypt : public QMainWindow, private IBusyIndicator {
  Q_OBJECT
 public:
  // dialogs: the file dialogs and message boxes to use (Qt's when null).
  explicit TFormCrypt(std::unique_ptr<IDialogs> dialogs = nullptr, QWidget* parent = nullptr);
  ~TFormCrypt() override;

  // The TransValue window, created right after the main window: its record
  // lists are the engine's.
  void AttachValueForm(TValueForm* valueForm);

  TCryptEngine& Engine() { return *engine_; }
  bool PassRunning() const { return passRunning_; }
  // How often, at most, the windows get a turn during a pass (about a frame;
  // 0 gives them every chance, for tests that act in the middle of a pass).
  void SetFrameInterval(qint64 ms) { frameMs_ = ms; }
  QMdiArea* MdiArea() const { return mdiArea_; }
  // The number of open image windows of type Form (or derived from it).
  template <class Form>
  bool FormExists() const {
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
      if (!sub->isHidden() && qobject_cast<Form*>(sub->widget())) return true;
    return false;
  }

  // Components, named as the menu and the tests know them.
  QMenu* File1;
  QMenu* Edit1;
  QAction* OpenSource;
  QAction* Save1;  // separator in "&Load"
  QAction* Encrypt;
  QAction* N1;
  QAction* OpenWatermark;
  QAction* Exit1;
  QAction* N2;
  QAction* Save;
  QAction* Decrypt;
  QAction* OpenEmbbed;
  QAction* N3;
  QAction* ShowValue;
  QStatusBar* StBar;
  QProgressBar* PBar;

  QString StatusText() const;

 public slots:
  void OpenSourceClick();
  void OpenWatermarkClick();
  void OpenEmbbedClick();
  void EncryptClick();
  void DecryptClick();
  void SaveClick();
  void Exit1Click();
  void ShowValueClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // The busy indicator the engine drives.
  void SetStatus(const std::string& text) override;
  void StepProgress() override;
  void ProcessMessages() override;
  void HideProgress() override;
  void ShowResultImage(const TBitmap& bitmap) override;

  void Flush();
  // Runs a pass with loads, Encrypt, Decrypt and Save held back, and gives
  // them back their states afterwards.
  void RunPass(const std::function<void()>& pass);
  // A load: fresh bitmap in the field, read from the file; false on error.
  bool LoadInto(std::unique_ptr<TBitmap>& field, bool to24Bits);
  std::optional<QString> AskOpenFile();
  void ShowError(const EPlatformError& error);
  void FormDestroy();

  std::unique_ptr<IDialogs> dialogs_;
  std::unique_ptr<TCryptEngine> engine_;
  TValueForm* valueForm_ = nullptr;
  QMdiArea* mdiArea_;
  QLabel* statusText_;
  QString openFileName_;  // the one open dialog proposes the file chosen last
  QString saveFileName_;
  TProgressPosition progress_;
  QElapsedTimer sinceFlush_;
  unsigned calls_ = 0;
  qint64 frameMs_ = 16;  // pending window messages: about once a frame
  bool passRunning_ = false;
  bool closeRequested_ = false;
};

}  // namespace tessaly
