/*
 * Collects library names and versions into an HTML text, and finds and shows the manual. The
 * command made by AddManualCommand calls ManualFile when it is chosen and hands the path, perhaps
 * empty, to ShowManual, which tries the desktop first and a text browser window second.
 * ManualPlaces serves both the search and the message listing where it looked, so the two cannot
 * drift apart.
 */
#include "app/shell/About.h"

#include <QAction>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTextBrowser>
#include <QUrl>
#include <QtGlobal>

#include "analysis/AnalysisVersions.h"
#include "pictures/LibraryVersions.h"

namespace tessaly {

QList<std::pair<QString, QString>> LibraryVersions() {
  QList<std::pair<QString, QString>> versions{{"Qt", qVersion()}};
  for (const auto& named : {PictureLibraryVersions(), AnalysisLibraryVersions()})
    for (const auto& [name, version] : named)
      versions.push_back({QString::fromStdString(name), QString::fromStdString(version)});
  return versions;
}

QString AboutText() {
  QString libraries;
  for (const auto& [name, version] : LibraryVersions()) libraries += QString("<li>%1 %2</li>").arg(name, version);
  // One arg call fills in all four values, so a percent sign inside a value is not taken for a
  // placeholder; %4 gives both the link and its text.
  return QString(
             "<h3>Tessaly %1</h3>"
             "<p>Hides a small grey watermark in the low bits of a colour picture, and reads it back.</p>"
             "<p>Free software under the %2.</p>"
             "<p>Built on:</p><ul>%3</ul>"
             "<p><a href=\"%4\">%4</a></p>")
      .arg(TESSALY_VERSION, TESSALY_LICENCE, libraries, TESSALY_HOMEPAGE);
}

namespace {

QStringList ManualPlaces() {
  const QString relative = "share/doc/tessaly/manual.html";
  return {QDir(QCoreApplication::applicationDirPath()).absoluteFilePath("../" + relative), "/usr/" + relative,
          TESSALY_BUILT_MANUAL};
}

QStringList Escaped(QStringList texts) {
  for (QString& text : texts) text = text.toHtmlEscaped();
  return texts;
}

}  // namespace

QString ManualFile() {
  // The first place that is a file wins. canonicalFilePath takes out the "..": /opt/t/bin/../share
  // becomes /opt/t/share.
  for (const QString& place : ManualPlaces())
    if (QFileInfo(place).isFile()) return QFileInfo(place).canonicalFilePath();
  return {};
}

void ShowManual(QWidget* parent, const QString& file) {
  if (!file.isEmpty() && QFileInfo(file).isFile() && QDesktopServices::openUrl(QUrl::fromLocalFile(file))) return;
  auto* browser = new QTextBrowser(parent);
  // Without this flag a widget with a parent is drawn inside it.
  browser->setWindowFlag(Qt::Window);
  browser->setAttribute(Qt::WA_DeleteOnClose);
  browser->setObjectName("ManualWindow");
  browser->setWindowTitle("Tessaly Manual");
  browser->setOpenExternalLinks(true);
  QFile page(file);
  if (!file.isEmpty() && page.open(QIODevice::ReadOnly)) {
    // setHtml carries no location, so relative images and links are looked up in the manual's own
    // folder.
    browser->setSearchPaths({QFileInfo(file).absolutePath()});
    browser->setHtml(QString::fromUtf8(page.readAll()));
  } else {
    browser->setHtml("<h3>Tessaly Manual</h3><p>The manual is not installed. It was looked for in:</p><ul><li>" +
                     Escaped(ManualPlaces()).join("</li><li>") + "</li></ul><p><a href=\"" + QString(TESSALY_HOMEPAGE) +
                     "\">" + QString(TESSALY_HOMEPAGE) + "</a></p>");
  }
  browser->resize(760, 640);
  browser->show();
}

QAction* AddManualCommand(QMenu& help, QWidget* parent) {
  QAction* action = help.addAction("Tessaly &Manual");
  action->setObjectName("HelpManual");
  action->setShortcut(QKeySequence::HelpContents);
  // The search runs anew at each use. parent is captured as a bare pointer and must outlive the
  // menu.
  QObject::connect(action, &QAction::triggered, &help, [parent] { ShowManual(parent, ManualFile()); });
  return action;
}

}  // namespace tessaly
