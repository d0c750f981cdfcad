/*
 * Gathers library names with their versions and fills them into the rich text of the about box. Qt
 * comes first, then the picture libraries, then the analysis ones.
 */
#include "app/About.h"

#include <QtGlobal>

#include "analysis/AnalysisVersions.h"
#include "pictures/LibraryVersions.h"

namespace tessaly {

QList<std::pair<QString, QString>> LibraryVersions() {
  QList<std::pair<QString, QString>> versions{{"Qt", qVersion()}};
  for (const auto& named : {PictureLibraryVersions(), AnalysisLibraryVersions()})
    for (const auto& [name, version] : named) versions.push_back({QString::fromStdString(name), QString::fromStdString(version)});
  return versions;
}

QString AboutText() {
  QString libraries;
  for (const auto& [name, version] : LibraryVersions()) libraries += QString("<li>%1 %2</li>").arg(name, version);
  // The arguments are substituted in one pass, so a percent sign inside a library's name or
  // version is not taken for a place marker.
  return QString(
             "<h3>Tessaly %1</h3>"
             "<p>Hides a small grey watermark in the low bits of a colour picture, and reads it back.</p>"
             "<p>Free software under the %2.</p>"
             "<p>Built on:</p><ul>%3</ul>"
             "<p><a href=\"%4\">%4</a></p>")
      .arg(TESSALY_VERSION, TESSALY_LICENCE, libraries, TESSALY_HOMEPAGE);
}

}  // namespace tessaly
