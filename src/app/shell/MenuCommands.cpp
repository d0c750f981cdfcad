/*
 * Appends menus to the bar and commands to a menu, so the order of the calls is the order on
 * screen, and sets each object name.
 */
#include "app/shell/MenuCommands.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace tessaly {

QMenu* AddMenu(QMenuBar& bar, const char* name, const QString& title) {
  QMenu* menu = bar.addMenu(title);
  menu->setObjectName(name);
  return menu;
}

QAction* AddMenuCommand(QMenu& menu, const char* name, const QString& text, const QList<QKeySequence>& keys) {
  QAction* action = menu.addAction(text);
  action->setObjectName(name);
  action->setShortcuts(keys);
  return action;
}

}  // namespace tessaly
