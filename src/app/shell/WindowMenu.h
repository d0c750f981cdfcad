// The "&Window" menu of the main window: arranging, closing and going
// through the image windows, keeping the active one's picture, and the list
// of open windows, and the context menu of the image windows. Its shortcuts
// work whatever widget of the main window has the focus.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>

#include "app/pictures/ImageForm.h"

class QAction;
class QActionGroup;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QWidget;

namespace tessaly {

class TSession;

class IDialogs;
class TImageForm;

class TWindowMenu : public QObject {
  Q_OBJECT
 public:
  // main: the window whose shortcuts the commands are; menu: where they go.
  TWindowMenu(QWidget& main, QMenu* menu, QMdiArea& area, IDialogs& dialogs, TSession& session);

  QMenu* Menu() const { return menu_; }
  // The image window the commands act on: the active one, or the one last
  // active while the main window is in the background.
  TImageForm* CurrentForm() const { return tessaly::CurrentForm(area_); }

  // Asks for a file name (the one the window proposes) and, when no file
  // is replaced or the user agrees, writes the window's own copy of its
  // picture there with the safe save.
  void SavePictureAs(TImageForm& form);
  // Puts the window's picture on the clipboard.
  static void CopyPicture(const TImageForm& form);
  // The commands of one image window, for its context menu.
  QMenu* PictureMenu(TImageForm& form, QWidget* parent);

 private:
  QAction* AddCommand(const char* name, const QString& text, const QKeySequence& shortcut);
  // The open windows at the menu's end, the current one checked.
  void ListWindows();
  // The window list, the commands of the current window enabled while there
  // is one, and each window's context menu connected once.
  void FollowWindows();
  void OfferPictureMenu(tessaly::TImageForm* form, QPoint at);

  QWidget& main_;
  TSession& session_;
  QMdiArea& area_;
  IDialogs& dialogs_;
  QMenu* menu_;
  QAction* separator_;
  QActionGroup* windows_;
  QList<QAction*> formCommands_;  // act on the current window
  QString saveDir_;               // where the last picture was saved
};

// Places the two windows side by side, the pair centred, where the screen
// has room for both; otherwise leaves them where they are and says so.
bool PlaceSideBySide(QWidget& main, QWidget& window);

// Puts a window of its own beside `main`, inside the screen and covering
// none of the program's other windows: on main's right, else on its left,
// below or above it, else beside, below or above another of them; lower, to
// a third of its height, where only that leaves a place free. A window
// larger than the screen shrinks to it. Where no place is free, the place
// among those that covers the least of the others.
void PlaceBeside(const QWidget& main, QWidget& window);

// Whether `window`, framed by `frame` (screen coordinates), would cover none
// of the program's other windows.
bool CoversNone(const QWidget& window, const QRect& frame);

}  // namespace tessaly
