/*
 * Fills the Window menu, keeps it in step with the MDI area, and finds places on screen for
 * top-level windows. The constructor adds the fixed commands and then a separator; FollowWindows
 * rebuilds the window list behind it whenever the menu is about to show or the active subwindow
 * changes. Close, save and copy look up the current image window when they are triggered, not when
 * the menu was built. The placing functions at the end share no state with the menu and work from
 * frame geometries alone.
 */
#include "app/shell/WindowMenu.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <algorithm>
#include <optional>

#include "app/pictures/ImageForm.h"
#include "app/session/Session.h"
#include "app/shell/Dialogs.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

// A window's own Close item would make Ctrl+F4 ambiguous while the focus is
// inside it; the Window menu's Close does the same for the current window.
void ReleaseCloseShortcut(QMdiSubWindow& sub) {
  if (!sub.systemMenu()) return;
  const QKeySequence closeKeys(Qt::CTRL | Qt::Key_F4);
  for (QAction* action : sub.systemMenu()->actions()) {
    QList<QKeySequence> keys = action->shortcuts();
    // Only Ctrl+F4 is taken away. The action keeps its other keys, and a later call for the same
    // window finds nothing to remove.
    if (keys.removeAll(closeKeys) > 0) action->setShortcuts(keys);
  }
}

}  // namespace

// Items appear in the order they are added here. ListWindows appends its items at the end of the
// menu, so separator_ has to be the last item added.
TWindowMenu::TWindowMenu(QWidget& main, QMenu* menu, QMdiArea& area, IDialogs& dialogs, TSession& session)
    : QObject(&main), main_(main), session_(session), area_(area), dialogs_(dialogs), menu_(menu) {
  setObjectName("WindowMenu");
  connect(AddCommand("WindowCascade", "&Cascade", {}), &QAction::triggered, &area_, &QMdiArea::cascadeSubWindows);
  connect(AddCommand("WindowTile", "&Tile", {}), &QAction::triggered, &area_, &QMdiArea::tileSubWindows);
  menu_->addSeparator();
  QAction* close = AddCommand("WindowClose", "Cl&ose", QKeySequence(Qt::CTRL | Qt::Key_F4));
  connect(close, &QAction::triggered, this, [this] {
    if (TImageForm* form = CurrentForm()) form->SubWindow()->close();
  });
  connect(AddCommand("WindowCloseAll", "Close A&ll", {}), &QAction::triggered, &area_, &QMdiArea::closeAllSubWindows);
  menu_->addSeparator();
  connect(AddCommand("WindowNext", "Ne&xt", QKeySequence(Qt::CTRL | Qt::Key_Tab)), &QAction::triggered, &area_,
          &QMdiArea::activateNextSubWindow);
  connect(AddCommand("WindowPrevious", "Pre&vious", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)),
          &QAction::triggered, &area_, &QMdiArea::activatePreviousSubWindow);
  menu_->addSeparator();
  QAction* save = AddCommand("SavePictureAs", "Save Picture &As…", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  connect(save, &QAction::triggered, this, [this] {
    if (TImageForm* form = CurrentForm()) SavePictureAs(*form);
  });
  QAction* copy = AddCommand("CopyPicture", "Co&py Picture", QKeySequence(Qt::CTRL | Qt::Key_C));
  connect(copy, &QAction::triggered, this, [this] {
    if (TImageForm* form = CurrentForm()) CopyPicture(*form);
  });
  // FollowWindows disables these three while there is no current image window; the other commands
  // stay enabled.
  formCommands_ = {close, save, copy};
  separator_ = menu_->addSeparator();
  windows_ = new QActionGroup(this);
  windows_->setExclusive(true);
  // A caption can change without any activation, so the list is also rebuilt just before the menu
  // opens.
  connect(menu_, &QMenu::aboutToShow, this, &TWindowMenu::FollowWindows);
  connect(&area_, &QMdiArea::subWindowActivated, this, &TWindowMenu::FollowWindows);
  // Comes last because it uses formCommands_, separator_ and windows_.
  FollowWindows();
}

void TWindowMenu::FollowWindows() {
  ListWindows();
  // This runs many times for the same window. Without the unique connection each run would add
  // another one, and a single request would open several menus. Qt can recognise a repeated
  // connection to a member function but not to a lambda.
  for (QMdiSubWindow* sub : area_.subWindowList())
    if (auto* form = qobject_cast<TImageForm*>(sub->widget()))
      connect(form, &TImageForm::pictureMenuRequested, this, &TWindowMenu::OfferPictureMenu, Qt::UniqueConnection);
  const bool current = CurrentForm() != nullptr;
  for (QAction* action : formCommands_) action->setEnabled(current);
}

// Each request gets a new menu with the form as its parent. popup returns at once, so nothing here
// waits for the choice.
void TWindowMenu::OfferPictureMenu(TImageForm* form, QPoint at) { PictureMenu(*form, form)->popup(at); }

QAction* TWindowMenu::AddCommand(const char* name, const QString& text, const QKeySequence& shortcut) {
  QAction* action = menu_->addAction(text);
  action->setObjectName(name);
  // An empty sequence, as Cascade and Tile pass, leaves the command without a key.
  action->setShortcut(shortcut);
  // Whatever widget of the main window has the focus, also an image window's.
  action->setShortcutContext(Qt::WindowShortcut);
  main_.addAction(action);
  return action;
}

void TWindowMenu::ListWindows() {
  // The list is built anew each time. actions() returns a list of its own, so taking items out of
  // the group does not disturb the loop, and deleting an action also removes it from the menu.
  for (QAction* action : windows_->actions()) {
    windows_->removeAction(action);
    delete action;
  }
  const QList<QMdiSubWindow*> subs = area_.subWindowList();
  separator_->setVisible(!subs.isEmpty());
  QMdiSubWindow* current = area_.currentSubWindow();
  for (int i = 0; i < subs.size(); ++i) {
    QMdiSubWindow* sub = subs[i];
    ReleaseCloseShortcut(*sub);
    const QString caption = sub->widget()->windowTitle();
    // Windows of one caption are told apart by their number among them.
    int same = 0, nth = 0;
    // For captions A, B, A the first window ends with same 2 and nth 1, the third with same 2 and
    // nth 2, and B with same 1. The texts become "A (1)", "B" and "A (2)".
    for (QMdiSubWindow* other : subs)
      if (other->widget()->windowTitle() == caption) {
        ++same;
        if (other == sub) nth = same;
      }
    QString text = same > 1 ? QString("%1 (%2)").arg(caption).arg(nth) : caption;
    // A single & would be read as a mnemonic mark and vanish from the caption. The doubling has to
    // come before the next line puts the item's own & in front.
    text.replace('&', "&&");
    // Only the first nine windows get a digit as their key.
    if (i < 9) text = QString("&%1 %2").arg(i + 1).arg(text);
    QAction* action = menu_->addAction(text);
    action->setObjectName(QString("WindowItem%1").arg(i + 1));
    action->setCheckable(true);
    action->setChecked(sub == current);
    windows_->addAction(action);
    // The window may be gone by the time its item is chosen; the pointer is then null and the item
    // does nothing.
    QPointer<QMdiSubWindow> target(sub);
    connect(action, &QAction::triggered, this, [this, target] {
      if (target) area_.setActiveSubWindow(target);
    });
  }
}

void TWindowMenu::SavePictureAs(TImageForm& form) {
  const QString dir = saveDir_.isEmpty() ? QDir::currentPath() : saveDir_;
  const std::optional<QString> file = dialogs_.SavePicture(&main_, QDir(dir).filePath(form.ProposedFileName()));
  if (!file || !AllowReplace(dialogs_, &main_, *file)) return;
  // Set before the write, so the next proposal starts in this folder even when the save fails. A
  // cancelled dialog or a refused replacement leaves it as it was.
  saveDir_ = QFileInfo(*file).absolutePath();
  if (const std::optional<QString> error = session_.SavePicture(form.Bitmap(), *file))
    dialogs_.ShowError(&main_, *error);
}

void TWindowMenu::CopyPicture(const TImageForm& form) { QGuiApplication::clipboard()->setImage(form.Picture()); }

// The items act on the form given, whichever window is current. The menu deletes itself on
// closing, so a caller must not keep the pointer. Its parent need not be the form, which is why
// the items hold the form by a guarded pointer.
QMenu* TWindowMenu::PictureMenu(TImageForm& form, QWidget* parent) {
  auto* menu = new QMenu(parent);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  QPointer<TImageForm> target(&form);
  QAction* save = menu->addAction("Save Picture &As…", this, [this, target] {
    if (target) SavePictureAs(*target);
  });
  save->setObjectName("PictureSaveAs");
  QAction* copy = menu->addAction("Co&py Picture", this, [target] {
    if (target) CopyPicture(*target);
  });
  copy->setObjectName("PictureCopy");
  return menu;
}

bool PlaceSideBySide(QWidget& main, QWidget& window) {
  const QScreen* screen = main.screen();
  if (!screen) return false;
  const QRect free = screen->availableGeometry();
  // The frame the window system adds; before it is known, room for a title
  // bar and thin borders.
  QSize frame = main.frameGeometry().size() - main.size();
  // Both windows are reckoned with main's frame. isEmpty is true when either side is 0, so a title
  // bar without side borders gets this default too.
  if (frame.isEmpty()) frame = QSize(8, 32);
  constexpr int kGap = 12;
  const QSize first = main.size() + frame, second = window.size() + frame;
  const int width = first.width() + kGap + second.width();
  if (width > free.width() || std::max(first.height(), second.height()) > free.height()) return false;
  // Frames 800 and 600 wide make 1412 with the gap. On a screen 1920 wide starting at 0, main goes
  // to 254 and the window to 1066.
  const int left = free.left() + (free.width() - width) / 2;
  // Keeps main's own top unless the taller window would then leave the screen. The height check
  // above ensures that the upper bound is not below the lower one, as clamp requires.
  const int top = std::clamp(main.pos().y(), free.top(), free.bottom() + 1 - std::max(first.height(), second.height()));
  main.move(left, top);
  window.move(left + first.width() + kGap, top);
  return true;
}

namespace {

// The frames of the program's windows on screen, but `window`'s.
QList<QRect> WindowsShown(const QWidget& window) {
  QList<QRect> shown;
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    // Open menus and tooltips are top-level widgets as well; their types are not accepted below,
    // so they take no place.
    const Qt::WindowType type = other->windowType();
    if (other != &window && other->isVisible() && !other->isMinimized() &&
        (type == Qt::Window || type == Qt::Dialog || type == Qt::Tool))
      shown << other->frameGeometry();
  }
  return shown;
}

}  // namespace

bool CoversNone(const QWidget& window, const QRect& frame) {
  // The frame is tested as given, so it can be a place the window has not moved to yet. Frames
  // that merely touch do not count as covering.
  const QList<QRect> taken = WindowsShown(window);
  return std::none_of(taken.begin(), taken.end(), [&](const QRect& other) { return other.intersects(frame); });
}

void PlaceBeside(const QWidget& main, QWidget& window) {
  const QScreen* screen = main.screen();
  if (!screen) return;
  const QRect free = screen->availableGeometry();
  // The frame the window system adds; before it is known, room for a title
  // bar and thin borders.
  QSize frame = window.frameGeometry().size() - window.size();
  if (frame.isEmpty()) frame = QSize(8, 32);
  // Each side is limited separately. A minimum size can still keep the window larger than the
  // screen, so the steps below do not rely on it fitting.
  window.resize(window.size().boundedTo(free.size() - frame));
  const QList<QRect> taken = WindowsShown(window);
  const auto covered = [&](const QRect& place) {
    qint64 area = 0;
    for (const QRect& other : taken) {
      const QRect both = other.intersected(place);
      // An overlap of 100 by 50 adds 5000, and adds it again for a second window over the same
      // spot. Without an overlap the rectangle is empty and adds 0.
      area += qint64(both.width()) * both.height();
    }
    return area;
  };
  // Beside main first, then beside, below or above each of the others; inside the screen.
  QList<QRect> anchors{main.frameGeometry()};
  // A visible main is in taken too, so its spots come twice, which does not change the choice.
  anchors << taken;
  const auto spots = [&](QSize outer) {
    const auto inside = [&](int x, int y) {
      // For a window larger than the screen the inner max keeps the bounds in order, and the left
      // and top edges stay visible. Clamping can push a spot back over its anchor, so each one is
      // still tested for cover.
      return QPoint(std::clamp(x, free.left(), std::max(free.left(), free.right() + 1 - outer.width())),
                    std::clamp(y, free.top(), std::max(free.top(), free.bottom() + 1 - outer.height())));
    };
    constexpr int kGap = 12;
    QList<QPoint> list;
    for (const QRect& other : anchors)
      list << inside(other.right() + 1 + kGap, other.top()) << inside(other.left() - kGap - outer.width(), other.top())
           << inside(other.left(), other.bottom() + 1 + kGap)
           << inside(other.left(), other.top() - kGap - outer.height());
    return list;
  };
  // At its size where a place covers nothing, else lower (to a third of its
  // height, or its least) where that finds one.
  const int lowest = std::min(window.height(), std::max(window.minimumSizeHint().height(), window.height() / 3));
  constexpr int kStep = 16;
  for (int height = window.height(); height >= lowest; height -= kStep) {
    // All spots are tried at one height before the next lower one, so height counts for more than
    // nearness to main. The spots depend on the height and are worked out again each time.
    const QSize outer(window.width() + frame.width(), height + frame.height());
    for (const QPoint& spot : spots(outer))
      if (free.contains(QRect(spot, outer)) && covered(QRect(spot, outer)) == 0) {
        window.resize(window.width(), height);
        window.move(spot);
        return;
      }
  }
  // Nowhere free: the place that covers least, the earlier of equals.
  const QSize outer = window.size() + frame;
  // The window still has its full height here, because the loop resizes it only when it finds a
  // free place.
  std::optional<QPoint> best;
  qint64 least = 0;
  for (const QPoint& spot : spots(outer))
    if (const qint64 area = covered(QRect(spot, outer)); !best || area < least) {
      best = spot;
      least = area;
    }
  if (best) window.move(*best);
}

}  // namespace tessaly
