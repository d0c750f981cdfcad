// The "&View" menu of the main window, shared by every feature that adds a
// view command: the first caller creates it, the others get the same menu.
#pragma once

class QMainWindow;
class QMenu;

namespace tessaly {

// The menu bar's menu named "ViewMenu", created ("&View", after "&Option",
// before the "&Save" entry) when there is none yet.
QMenu* ViewMenu(QMainWindow* window);

}  // namespace tessaly
