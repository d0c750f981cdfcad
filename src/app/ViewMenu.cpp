#include "app/ViewMenu.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace tessaly {

QMenu* ViewMenu(QMainWindow* window) {
  QMenuBar* bar = window->menuBar();
  if (auto* existing = bar->findChild<QMenu*>("ViewMenu", Qt::FindDirectChildrenOnly)) return existing;
  auto* menu = new QMenu("&View", bar);
  menu->setObjectName("ViewMenu");
  // After the menu bar's own entries ("&Load", "&Option", "&Save", "E&xit"),
  // which keep their places, and before "&Window" where that is there.
  QAction* before = nullptr;
  for (QAction* entry : bar->actions())
    if (entry->menu() && entry->menu()->objectName() == "WindowMenu") before = entry;
  bar->insertMenu(before, menu);
  return menu;
}

}  // namespace tessaly
