// What the "About Tessaly" box says: the version, the licence, the project's
// address and the libraries the program is built on; and the manual.
#pragma once

#include <QList>
#include <QString>
#include <utility>

class QAction;
class QMenu;
class QWidget;

namespace tessaly {

// The libraries and their versions, as the program runs with them. A
// library the program comes to use is added here, and only here.
QList<std::pair<QString, QString>> LibraryVersions();

// The box's rich text.
QString AboutText();

// The installed manual (beside the program's prefix, else the system's),
// else the one the build made; empty when there is none.
QString ManualFile();
// Opens the manual in the desktop's browser, or in a window of ours when
// there is no browser or no manual (the window then says where it looked).
void ShowManual(QWidget* parent, const QString& file);
// "Tessaly Manual" (F1) at the end of the Help menu.
QAction* AddManualCommand(QMenu& help, QWidget* parent);

}  // namespace tessaly
