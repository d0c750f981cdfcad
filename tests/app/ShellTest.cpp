// What a new user expects of the main window beyond the worked example:
// saves that neither write nothing nor replace a file unasked, commands that
// are off while they have nothing to act on, the Help menu, the ranges the
// list questions offer, and a library's reason under the error text.
#include <QAbstractItemView>
#include <QAction>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "../TestSupport.h"
#include "DesktopFixture.h"
#include "app/session/Session.h"
#include "app/shell/About.h"
#include "platform/Error.h"

using namespace tessaly;
using namespace tessaly::test;

class ShellTest : public QObject, DesktopFixture {
  Q_OBJECT

 private:
  QByteArray Contents(const QString& name) const {
    QFile file(File(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("missing");
  }

  void Encrypt() {
    Trigger("OpenSource", "source.bmp");
    Trigger("OpenWatermark", "mark.bmp");
    Trigger("Encrypt");
  }

  // Chooses a command of a TransValue list with the focus in it.
  void ListCommand(const char* list, const char* name) {
    auto* view = values->findChild<QAbstractItemView*>(list);
    view->setFocus();
    auto* action = view->findChild<QAction*>(name);
    QVERIFY2(action, name);
    action->trigger();
  }

  QString EnabledWindowCommands() const {
    QString states;
    for (const char* name : {"WindowClose", "SavePictureAs", "CopyPicture"})
      states += Action(name)->isEnabled() ? "+" : "-";
    return states;
  }

 private slots:
  void init() {
    Start(false);
    RandomBitmap24(4, 3, 2).SaveToFile(File("source.bmp").toStdString());
    MakeGrey8(1, 1, [](int, int) { return 90; }).SaveToFile(File("mark.bmp").toStdString());
    WriteFile(File("text.bmp").toStdString(), {'n', 'o'});
  }

  void cleanup() { Stop(); }

  // A failed load of a marked picture after an Encrypt leaves an empty one:
  // Save stays on, refuses it, opens no dialog and writes nothing.
  void saveRefusesAnEmptyMarkedPicture() {
    Encrypt();
    CloseAll();
    Trigger("OpenEmbbed", "text.bmp");
    QCOMPARE(dialogs->errors.size(), 1);
    const int opened = dialogs->dialogsOpened;
    dialogs->nextFiles.push_back(File("empty.bmp"));
    Trigger("Save");
    QCOMPARE(dialogs->messages, QStringList{"There is no marked picture to save."});
    QCOMPARE(dialogs->dialogsOpened, opened);
    QVERIFY(!QFile::exists(File("empty.bmp")));
  }

  // Our own save dialogs ask before replacing any file; No keeps it as it
  // was, Yes replaces it, and a new name is written without a question.
  void ownSavesAskBeforeReplacing_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("existing");
    QTest::newRow("Save Picture As, another file") << "SavePictureAs"
                                                   << "old.bmp";
    QTest::newRow("Save Picture As, the source's file") << "SavePictureAs"
                                                        << "source.bmp";
    QTest::newRow("Save List As") << "SaveListAs"
                                  << "old.txt";
  }

  void ownSavesAskBeforeReplacing() {
    QFETCH(QString, command);
    QFETCH(QString, existing);
    Encrypt();
    if (existing != "source.bmp") WriteFile(File(existing).toStdString(), {'o', 'l', 'd'});
    const QByteArray before = Contents(existing);
    const auto save = [&](const QString& name, std::optional<bool> answer) {
      dialogs->nextFiles.push_back(File(name));
      if (answer) dialogs->nextAnswers.push_back(*answer);
      if (command == "SaveListAs")
        ListCommand("LB_RGB_sort", "SaveListAs");
      else
        Trigger("SavePictureAs");
    };
    save(existing, false);
    QCOMPARE(dialogs->questions.size(), 1);
    QVERIFY(dialogs->questions[0].contains(File(existing)));
    QCOMPARE(Contents(existing), before);
    save(existing, true);
    QCOMPARE(dialogs->questions.size(), 2);
    QVERIFY(Contents(existing) != before);
    save(command == "SaveListAs" ? "new.txt" : "new.bmp", std::nullopt);
    QCOMPARE(dialogs->questions.size(), 2);
    QCOMPARE(dialogs->errors, QStringList());
  }

  // Close, Save Picture As and Copy Picture act on the current picture
  // window: off while there is none.
  void windowCommandsNeedAPictureWindow() {
    QCOMPARE(EnabledWindowCommands(), QString("---"));
    Trigger("OpenSource", "source.bmp");
    QCOMPARE(EnabledWindowCommands(), QString("+++"));
    Trigger("WindowClose");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(main->MdiArea()->subWindowList().size(), 0);
    QCOMPARE(EnabledWindowCommands(), QString("---"));
    Encrypt();
    QCOMPARE(EnabledWindowCommands(), QString("+++"));
    CloseAll();
    QCOMPARE(EnabledWindowCommands(), QString("---"));
  }

  void helpMenuComesLast() {
    QStringList bar;
    for (QAction* entry : main->menuBar()->actions()) bar << entry->text();
    QCOMPARE(bar, (QStringList{"&Load", "&Option", "&Save", "E&xit", "&View", "&Robust", "&Seal", "&Window", "&Help"}));
    QStringList items;
    for (QAction* item : main->findChild<QMenu*>("HelpMenu")->actions()) items << item->text();
    QCOMPARE(items, (QStringList{"Tessaly &Manual", "&About Tessaly", "About &Qt"}));
    Trigger("AboutTessaly");
    QCOMPARE(dialogs->abouts.size(), 1);
    const QString& about = dialogs->abouts[0];
    for (const QString& part : {QString(TESSALY_VERSION), QString("https://github.com/tessaly/tessaly"),
                                QString("Qt ") + qVersion(), QString("libspng ")})
      QVERIFY2(about.contains(part), qPrintable(part));
    QVERIFY(LibraryVersions().size() >= 2);
  }

  // The number questions of a list say which numbers they take.
  void listQuestionsGiveTheirRange() {
    Encrypt();
    dialogs->nextNumbers = {std::nullopt, std::nullopt};
    ListCommand("LB_RGB_Unsort", "GoToLine");
    ListCommand("LB_RGB_sort", "FindRasterIndex");
    QCOMPARE(dialogs->questions, (QStringList{"Go to Line", "Find Raster Index"}));
    QCOMPARE(dialogs->labels, (QStringList{"Line (0 to 11):", "Raster index (1 to 12):"}));
    QCOMPARE(dialogs->ranges, (QList<std::pair<int, int>>{{0, 11}, {1, 12}}));
  }

  void errorTextKeepsTheLibrarysReason_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no reason") << "Bitmap image is not valid"
                               << ""
                               << "Bitmap image is not valid.";
    QTest::newRow("the codec's reason") << "Bitmap image is not valid"
                                        << "invalid chunk CRC"
                                        << "Bitmap image is not valid.\ninvalid chunk CRC";
  }

  void errorTextKeepsTheLibrarysReason() {
    QFETCH(QString, message);
    QFETCH(QString, reason);
    QFETCH(QString, shown);
    QCOMPARE(ErrorText(EPlatformError(message.toStdString(), reason.toStdString())), shown);
  }
};

QTEST_MAIN(ShellTest)
#include "ShellTest.moc"
