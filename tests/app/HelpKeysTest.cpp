// The desktop's doors: the open dialog's first filter, the manual from the
// Help menu (in the desktop's browser, else in a window of ours), and the
// View menu's windows from the keyboard.
#include <QDesktopServices>
#include <QFileDialog>
#include <QMenu>
#include <QTextBrowser>
#include <QTimer>
#include <QtTest>

#include "DesktopFixture.h"
#include "app/shell/About.h"
#include "app/shell/Dialogs.h"

using namespace tessaly;
using namespace tessaly::test;

// Stands for the desktop's browser: takes the addresses it is asked to open.
class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  // In the order asked for, so the size tells how often the browser was called.
  QList<QUrl> opened;
 public slots:
  // QDesktopServices calls this by its name, given as "open" to setUrlHandler, so it has to stay a
  // slot with a single QUrl.
  void open(const QUrl& url) { opened << url; }
};

// Looks at what leaves the main window, a file dialog and a manual page, and at the shortcuts that
// lead to its view windows. The dialog and the browser are not scripted by the fixture here: the
// first is a real QtDialogs dialog answered by a timer, the second is replaced by UrlCatcher for
// the time of one test. Every test starts with fresh windows.
class HelpKeysTest : public QObject, DesktopFixture {
  Q_OBJECT
 private slots:
  void init() { Start(false); }
  void cleanup() { Stop(); }

  void openDialogShowsAllPicturesFirst() {
    QtDialogs dialogs;
    QStringList filters;
    QString selected;
    // Has to be set before OpenPicture, which returns only when its dialog is closed. The timer
    // fires inside the dialog's own event loop, notes the filters and rejects it, and so
    // OpenPicture comes back without a file.
    QTimer::singleShot(0, this, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      filters = dialog->nameFilters();
      selected = dialog->selectedNameFilter();
      dialog->reject();
    });
    QVERIFY(!dialogs.OpenPicture(main, File("a.bmp")));
    QVERIFY2(selected.startsWith("All pictures (*.bmp *.png *.jpg"), qPrintable(selected));
    // value() gives an empty string when the list is too short, so the comparison fails instead of
    // reading past the end.
    QCOMPARE(filters.value(1), QString("Bitmaps (*.bmp)"));
    QCOMPARE(filters.size(), 6);  // and each of the five formats read
  }

  void manualOpensInTheBrowser() {
    UrlCatcher browser;
    // From here until it is unset, every file address opened by the program goes to the catcher
    // and no real browser starts.
    QDesktopServices::setUrlHandler("file", &browser, "open");
    QAction* manual = Action("HelpManual");
    QVERIFY(manual && manual->isEnabled());
    QCOMPARE(manual->shortcut(), QKeySequence(QKeySequence::HelpContents));
    QCOMPARE(main->findChild<QMenu*>("HelpMenu")->actions().value(0), manual);
    manual->trigger();
    // Taken back before the checks below, because a failed check leaves the function at once and
    // the catcher is gone with it.
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(browser.opened.size(), 1);
    QVERIFY(browser.opened[0].toLocalFile().endsWith("manual.html"));
    // The address alone is not enough: the page has to exist and hold the manual's text.
    QFile page(browser.opened[0].toLocalFile());
    QVERIFY(page.open(QIODevice::ReadOnly));
    QVERIFY(page.readAll().contains("<h2>What survives</h2>"));
  }

  void manualMissingOpensOurWindow() {
    // The file was never written, which leads to the fallback window. That window belongs to the
    // main window but stands on its own, hence both findChild and isWindow.
    ShowManual(main, File("no-manual.html"));
    auto* window = main->findChild<QTextBrowser*>("ManualWindow");
    QVERIFY(window && window->isWindow() && window->isVisible());
    QVERIFY(window->toPlainText().contains("not installed"));
    window->close();
  }

  void viewWindowsHaveKeys_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("attacks") << "ShowAttacks"
                             << "&Attacks…" << QKeySequence("Ctrl+Shift+A");
    QTest::newRow("check") << "CheckMarked"
                           << "Check &Marked Picture" << QKeySequence("Ctrl+Shift+M");
    QTest::newRow("histogram") << "ShowHistogram"
                               << "&Histogram" << QKeySequence("Ctrl+Shift+H");
    QTest::newRow("bit plane") << "BitPlane"
                               << "Bit &Plane" << QKeySequence("Ctrl+Shift+B");
  }
  // Besides each action's own text and keys, this goes through all actions of the main window,
  // since Qt runs neither of two enabled actions that share a shortcut in the same context.
  void viewWindowsHaveKeys() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QKeySequence, key);
    QAction* action = Action(qPrintable(name));
    QVERIFY(action);
    QCOMPARE(action->text(), text);
    QCOMPARE(action->shortcut(), key);
    // No other command of the main window takes the same keys.
    for (QAction* other : main->findChildren<QAction*>())
      if (other != action) QVERIFY2(!other->shortcuts().contains(key), qPrintable(other->objectName()));
  }
};

QTEST_MAIN(HelpKeysTest)
#include "HelpKeysTest.moc"
