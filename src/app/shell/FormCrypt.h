// The main window: menus, the three loads, Encrypt, Decrypt, Save and Exit,
// the busy indicator, and the parent area of the image windows. The work
// itself is the session's. It makes every menu in one place and hands each
// window and helper the menu, dialogs and session it needs.
#pragma once

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

#include "app/session/Session.h"
#include "app/shell/Dialogs.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QStatusBar;

namespace tessaly {

class TElidedLabel;

class TFormCrypt : public QMainWindow {
  Q_OBJECT
 public:
  // dialogs: the file dialogs and message boxes to use (Qt's when null).
  explicit TFormCrypt(TSession& session, std::unique_ptr<IDialogs> dialogs = nullptr, QWidget* parent = nullptr);
  ~TFormCrypt() override;

  TSession& Session() { return session_; }
  QMdiArea* MdiArea() const { return mdiArea_; }
  QString StatusText() const;
  IDialogs& Dialogs() { return *dialogs_; }

  // Whether an image window of type Form (or derived from it) is open.
  template <class Form>
  bool FormExists() const {
    bool found = false;
    for (QMdiSubWindow* sub : mdiArea_->subWindowList())
      if (!sub->isHidden() && qobject_cast<Form*>(sub->widget())) found = true;
    return found;
  }

 public slots:
  void OpenSourceClick();
  void OpenWatermarkClick();
  void OpenEmbbedClick();
  void EncryptClick();
  void DecryptClick();
  void SaveClick();
  void Exit1Click();
  void ShowValueClick();
  // A load: the refusals for the windows open, then the file given, or the
  // one chosen in the open dialog when none is given, into the session.
  void LoadPicture(tessaly::TPictureKind kind, const QString& fileName = QString());

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void CreateMenus();
  void CreateClientArea();
  void CreateHelpers();
  void ConnectSession();
  // The enabling rules, as the session gives them.
  void UpdateMenus();
  // Encrypt and Decrypt: a refusal, or the pass with the busy indicator.
  void RunCommand(TCommand command);
  void PassStarted();
  void PassEnded(const std::optional<QString>& error);
  void ShowResult(TCommand command, std::shared_ptr<const TBitmap> bitmap);
  void SetStatus(const QString& text);

  TSession& session_;
  std::unique_ptr<IDialogs> dialogs_;

  // Components, named as the menus and the tests know them.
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
  QMenu* View1;
  QMenu* Robust1;
  QMenu* Window1;
  QMenu* Help1;
  QStatusBar* StBar;
  QProgressBar* PBar;

  QMdiArea* mdiArea_;
  TElidedLabel* statusText_;
  QString openFileName_;  // the one open dialog proposes the file chosen last
  QString saveFileName_;
  bool closeRequested_ = false;
  bool busyCursor_ = false;  // set by PassStarted until PassEnded
};

}  // namespace tessaly
