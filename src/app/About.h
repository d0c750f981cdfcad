// What the "About Tessaly" box says: the version, the licence, the project's
// address and the libraries the program is built on.
#pragma once

#include <QList>
#include <QString>
#include <utility>

namespace tessaly {

// The libraries and their versions, as the program runs with them. A
// library the program comes to use is added here, and only here.
QList<std::pair<QString, QString>> LibraryVersions();

// The box's rich text.
QString AboutText();

}  // namespace tessaly
