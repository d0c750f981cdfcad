#include "app/About.h"

#include <spng.h>

#include <QtGlobal>

namespace tessaly {

QList<std::pair<QString, QString>> LibraryVersions() {
  return {
      {"Qt", qVersion()},
      {"libspng", spng_version_string()},
  };
}

QString AboutText() {
  QString libraries;
  for (const auto& [name, version] : LibraryVersions()) libraries += QString("<li>%1 %2</li>").arg(name, version);
  return QString(
             "<h3>Tessaly %1</h3>"
             "<p>Hides a small grey watermark in the low bits of a colour picture, and reads it back.</p>"
             "<p>Free software under the %2.</p>"
             "<p>Built on:</p><ul>%3</ul>"
             "<p><a href=\"%4\">%4</a></p>")
      .arg(TESSALY_VERSION, TESSALY_LICENCE, libraries, TESSALY_HOMEPAGE);
}

}  // namespace tessaly
