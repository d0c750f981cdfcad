#include "app/ViewMenu.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <cstring>

#include "app/About.h"

namespace tessaly {

namespace {

// The windows of the View menu, reached from the keyboard too. Letters
// beside Ctrl+Shift no other command holds; the mnemonic is the first
// letter the menu has free.
struct TViewKeys {
  const char* name;
  const char* text;
  QKeyCombination key;
};
constexpr TViewKeys kViewKeys[] = {
    {"ShowAttacks", "&Attacks…", Qt::CTRL | Qt::SHIFT | Qt::Key_A},
    {"CheckMarked", "Check &Marked Picture", Qt::CTRL | Qt::SHIFT | Qt::Key_M},
    {"ShowHistogram", "&Histogram", Qt::CTRL | Qt::SHIFT | Qt::Key_H},
    {"BitPlane", "Bit &Plane", Qt::CTRL | Qt::SHIFT | Qt::Key_B},
};

}  // namespace

QMenu* AddMenu(QMenuBar& bar, const char* name, const QString& title) {
  QMenu* menu = bar.addMenu(title);
  menu->setObjectName(name);
  return menu;
}

QAction* AddMenuCommand(QMenu& menu, const char* name, const QString& text, const QList<QKeySequence>& keys) {
  // The Help menu opens with its manual, ahead of the About boxes.
  if (std::strcmp(name, "AboutTessaly") == 0 && !menu.findChild<QAction*>("HelpManual"))
    AddManualCommand(menu, menu.parentWidget() ? menu.parentWidget()->window() : nullptr);
  QAction* action = menu.addAction(text);
  action->setObjectName(name);
  action->setShortcuts(keys);
  for (const TViewKeys& view : kViewKeys)
    if (std::strcmp(view.name, name) == 0 && keys.isEmpty()) {
      action->setText(view.text);
      action->setShortcut(QKeySequence(view.key));
    }
  return action;
}

}  // namespace tessaly
