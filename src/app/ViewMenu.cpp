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
  // Before the entry that follows "&Option" (that is "&Save"), else at the end.
  const QList<QAction*> entries = bar->actions();
  QAction* before = nullptr;
  for (qsizetype i = 0; i + 1 < entries.size(); ++i)
    if (entries[i]->menu() && entries[i]->menu()->objectName() == "Edit1") before = entries[i + 1];
  bar->insertMenu(before, menu);
  return menu;
}

}  // namespace tessaly
