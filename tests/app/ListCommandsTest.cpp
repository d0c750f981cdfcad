// The commands of the TransValue lists after a real Encrypt and Decrypt:
// going to a line, finding a raster index, copying and saving lines.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <sstream>

#include "../TestSupport.h"
#include "DesktopFixture.h"
#include "app/lists/ValueForm.h"
#include "app/session/Session.h"
#include "app/shell/FormCrypt.h"
#include "cli/Cli.h"

using namespace tessaly;
using namespace tessaly::test;

// Fills the three value lists by a pass and then works each list's own commands from the keyboard.
// Run drives the menu to the wanted pass and ListCommand presses the command's shortcut in the
// list. Answers such as a line number or a file name are queued in dialogs beforehand, since the
// command takes them while it runs; afterwards dialogs holds the questions, messages and proposed
// names to check. The lists' contents, the files written and the output of RunCli serve as the
// yardsticks.
class ListCommandsTest : public QObject, DesktopFixture {
  Q_OBJECT

 private:
  QAbstractItemView* View(const QString& name) const { return values->findChild<QAbstractItemView*>(name); }

  TRecordList& List(const QString& name) const {
    // Names here must match the widgets' object names that View looks up; whatever is not one of
    // the first two counts as LB_RGB_New.
    if (name == "LB_RGB_Unsort") return session->UnsortList();
    if (name == "LB_RGB_sort") return session->SortList();
    return session->NewList();
  }

  // Runs the command on the pictures, as the CLI would with --lists.
  void Run(const QString& command) {
    if (command == "encrypt") {
      Trigger("OpenSource", "source.bmp");
      Trigger("OpenWatermark", "mark.bmp");
      Trigger("Encrypt");
      Trigger("Save", "marked.bmp");
    } else {
      // Decrypt needs the marked.bmp that the encrypt branch saves, so that runs first. The
      // windows are then closed because the menu refuses a marked picture while a watermark window
      // is open. The source is not opened again: the session keeps it after its window has closed.
      Run("encrypt");
      CloseAll();
      Trigger("OpenEmbbed", "marked.bmp");
      Trigger("Decrypt");
    }
    QCOMPARE(dialogs->errors + dialogs->messages, QStringList());
  }

  // Chooses the list's command with the focus in the list, by its shortcut
  // where it has one.
  void ListCommand(const QString& list, const char* name) {
    QAbstractItemView* view = View(list);
    view->setFocus();
    auto* action = view->findChild<QAction*>(name);
    QVERIFY2(action, name);
    QTest::keySequence(view, action->shortcut());
  }

 private slots:
  void init() {
    Start(true);
    RandomBitmap24(7, 5, 3).SaveToFile(File("source.bmp").toStdString());
    MakeGrey8(2, 2, [](int x, int y) { return 10 * x + y; }).SaveToFile(File("mark.bmp").toStdString());
  }

  void cleanup() { Stop(); }

  void goToLine_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("line");
    QTest::newRow("first line") << "LB_RGB_Unsort" << 0;
    QTest::newRow("last line of Sort") << "LB_RGB_sort" << 34;
    QTest::newRow("middle of NewPicture") << "LB_RGB_New" << 17;
  }

  void goToLine() {
    QFETCH(QString, list);
    QFETCH(int, line);
    Run("encrypt");
    dialogs->nextNumbers.push_back(line);
    ListCommand(list, "GoToLine");
    QCOMPARE(dialogs->questions.last(), QString("Go to Line"));
    QCOMPARE(View(list)->currentIndex().row(), line);
    QVERIFY(View(list)->selectionModel()->isRowSelected(line));
  }

  void findRasterIndex_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("message");  // when no line is found
    QTest::newRow("Unsort after Encrypt") << "encrypt"
                                          << "LB_RGB_Unsort" << 12 << "";
    QTest::newRow("a pixel's rank in Sort") << "encrypt"
                                            << "LB_RGB_sort" << 35 << "";
    QTest::newRow("NewPicture after Encrypt") << "encrypt"
                                              << "LB_RGB_New" << 1 << "";
    QTest::newRow("Unsort after Decrypt") << "decrypt"
                                          << "LB_RGB_Unsort" << 20 << "";
    QTest::newRow("beyond the picture") << "encrypt"
                                        << "LB_RGB_sort" << 36 << "No line holds the raster index 36.";
    // After Decrypt this list holds payload and not pixels, so the command has a message of its
    // own, apart from the one for an index not found.
    QTest::newRow("payload lines") << "decrypt"
                                   << "LB_RGB_New" << 1 << "The lines of this list hold no raster index.";
    QTest::newRow("empty list") << ""
                                << "LB_RGB_sort" << 1 << "The list is empty.";
  }

  void findRasterIndex() {
    QFETCH(QString, command);
    QFETCH(QString, list);
    QFETCH(int, index);
    QFETCH(QString, message);
    if (!command.isEmpty()) Run(command);
    dialogs->nextNumbers.push_back(index);
    ListCommand(list, "FindRasterIndex");
    QCOMPARE(dialogs->messages, message.isEmpty() ? QStringList() : QStringList{message});
    if (!message.isEmpty()) return;
    // The line found holds the index in its ten-digit field.
    const QString line = QString::fromStdString(List(list).Items[View(list)->currentIndex().row()]);
    // Padded with zeros to ten digits, 35 becomes 0000000035. The field closes a Sort line but may
    // open a line of another list, so either end is accepted.
    const QString field = QString("%1").arg(index, 10, 10, QChar('0'));
    QVERIFY2(line.startsWith(field) || line.endsWith(field), qPrintable(line));
  }

  void copySelectedLines() {
    Run("encrypt");
    QAbstractItemView* view = View("LB_RGB_sort");
    view->setFocus();
    // A click, a Ctrl click and a Shift click: lines 2, then 5 to 7.
    const auto click = [&](int row, Qt::KeyboardModifiers modifiers) {
      QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers,
                        view->visualRect(view->model()->index(row, 0)).center());
    };
    click(2, Qt::NoModifier);
    click(5, Qt::ControlModifier);
    click(7, Qt::ShiftModifier);
    ListCommand("LB_RGB_sort", "CopyLines");
    QString expected;
    // Copied lines come in list order, and the last one ends with a line break too.
    for (int row : {2, 5, 6, 7}) expected += QString::fromStdString(List("LB_RGB_sort").Items[row]) + "\n";
    QCOMPARE(QGuiApplication::clipboard()->text(), expected);
  }

  void savedListIsTheCliListFile_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("cliFile");
    for (const char* command : {"encrypt", "decrypt"}) {
      QTest::newRow(qPrintable(QString(command) + " Unsort")) << command << "LB_RGB_Unsort"
                                                              << "Unsort.txt";
      QTest::newRow(qPrintable(QString(command) + " Sort")) << command << "LB_RGB_sort"
                                                            << "Sort.txt";
      QTest::newRow(qPrintable(QString(command) + " NewPicture")) << command << "LB_RGB_New"
                                                                  << "NewPicture.txt";
    }
  }

  void savedListIsTheCliListFile() {
    QFETCH(QString, command);
    QFETCH(QString, list);
    QFETCH(QString, cliFile);
    Run(command);
    dialogs->nextFiles.push_back(File("saved.txt"));
    ListCommand(list, "SaveListAs");
    QCOMPARE(QFileInfo(dialogs->proposed.last()).fileName(), cliFile);
    QCOMPARE(dialogs->errors, QStringList());

    QVERIFY(QDir(dir->path()).mkdir("cli"));
    std::ostringstream out, err;
    const std::string other = (command == "encrypt" ? File("mark.bmp") : File("marked.bmp")).toStdString();
    // The results get names of their own, so the run does not write over marked.bmp, which is its
    // input for decrypt.
    const std::string result = File(command == "encrypt" ? "cli-marked.bmp" : "cli-mark.bmp").toStdString();
    QCOMPARE(RunCli({command.toStdString(), File("source.bmp").toStdString(), other, "-o", result, "--lists",
                     File("cli").toStdString()},
                    out, err, false),
             0);
    const auto read = [](const QString& path) {
      QFile f(path);
      return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("missing");
    };
    const QByteArray saved = read(File("saved.txt"));
    // A file that is not there reads as the word missing, and two such reads would be equal. The
    // count of line ends, compared with the list first, rules that out.
    QCOMPARE(saved.count('\n'), static_cast<qsizetype>(List(list).Items.Count()));
    QCOMPARE(saved, read(File("cli/" + cliFile)));
  }

  // During a pass the commands see the lines the list holds at that moment,
  // and the pass goes on to its end.
  void commandsDuringAPass() {
    RandomBitmap24(300, 200, 5).SaveToFile(File("big.bmp").toStdString());
    session->SetFrameInterval(0);
    Trigger("OpenSource", "big.bmp");
    Trigger("OpenWatermark", "mark.bmp");
    qint64 rowsThen = -1;
    bool duringPass = false;
    // Acts once the list shows its first lines.
    QTimer poll;
    // The Encrypt trigger below comes back only when the pass is over, so what has to happen
    // during it hangs on a timer served by the event loop in between. With no lines yet it returns
    // and tries again; after that it stops, so it acts once.
    connect(&poll, &QTimer::timeout, this, [&] {
      rowsThen = View("LB_RGB_Unsort")->model()->rowCount();
      if (rowsThen == 0) return;
      poll.stop();
      duringPass = session->PassRunning();
      dialogs->nextFiles.push_back(File("during.txt"));
      ListCommand("LB_RGB_Unsort", "SaveListAs");
      dialogs->nextNumbers.push_back(static_cast<int>(rowsThen - 1));
      ListCommand("LB_RGB_Unsort", "GoToLine");
    });
    poll.start(0);
    Trigger("Encrypt");
    QCOMPARE(dialogs->errors + dialogs->messages, QStringList());
    QCOMPARE(session->UnsortList().Items.Count(), 300 * 200);
    QFile saved(File("during.txt"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QVERIFY(duringPass);
    // The start value -1 fails here if the timer never found lines, and the full 60000 would mean
    // that the pass had already added them all.
    QVERIFY(rowsThen > 0 && rowsThen < 300 * 200);
    QCOMPARE(saved.readAll().count('\n'), rowsThen);
    QCOMPARE(View("LB_RGB_Unsort")->currentIndex().row(), rowsThen - 1);
  }

  void savingShowsTheError() {
    Run("encrypt");
    dialogs->nextFiles.push_back(File("missing/saved.txt"));
    ListCommand("LB_RGB_New", "SaveListAs");
    QCOMPARE(dialogs->errors,
             QStringList{"Cannot create file " + File("missing/saved.txt") + ".\nNo such file or directory"});
  }
};

QTEST_MAIN(ListCommandsTest)
#include "ListCommandsTest.moc"
