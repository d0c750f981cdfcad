// Making the main window's menus and their commands, each in one line. The
// main window makes every menu in its own order; the windows and helpers it
// creates are handed the menu they add to.
#pragma once

#include <QKeySequence>
#include <QList>

class QAction;
class QMenu;
class QMenuBar;
class QString;

namespace tessaly {

// A menu at the end of the bar, with the object name the tests know it by.
QMenu* AddMenu(QMenuBar& bar, const char* name, const QString& title);
// A command at the end of the menu. The View menu's windows are reached from
// the keyboard too: Ctrl+Shift and a letter no other command holds.
QAction* AddMenuCommand(QMenu& menu, const char* name, const QString& text, const QList<QKeySequence>& keys = {});

}  // namespace tessaly
