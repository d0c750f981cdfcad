// The desktop conventions around the image windows: the Window menu and its
// shortcuts, keeping a window's picture, and files dropped on the program.
#include <sys/stat.h>

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "../TestSupport.h"
#include "DesktopFixture.h"
#include "app/lists/ValueForm.h"
#include "app/pictures/ImageForm.h"
#include "app/pictures/PictureImage.h"
#include "app/pictures/PictureView.h"
#include "app/session/Session.h"
#include "app/shell/DropLoads.h"
#include "app/shell/FormCrypt.h"
#include "app/shell/WindowMenu.h"

using namespace tessaly;
using namespace tessaly::test;

// Drives the program's main window as a user would, by menu commands, key presses and drag events,
// and checks which image windows are open, which one is current and what the user was told. Around
// each test, init() starts the fixture and fills its folder with small pictures and with files
// that have to be refused, and cleanup() stops it. Answers to file dialogs and menus are queued in
// the fixture's dialogs object before the action that asks for them; what was proposed or shown is
// read back from it afterwards. Windows are told apart by caption.
class WindowCommandsTest : public QObject, DesktopFixture {
  Q_OBJECT

 private:
  // Looked up afresh on each call, so no pointer is kept from one start of the fixture to the
  // next. The callers use the result unchecked and so need a running main window.
  TWindowMenu* Commands() const { return main->findChild<TWindowMenu*>(); }
  TImageForm* Current() const { return Commands()->CurrentForm(); }
  // Empty when no image window is current, so that a comparison fails instead of reading through a
  // null pointer.
  QString CurrentCaption() const { return Current() ? Current()->windowTitle() : QString(); }

  // subWindowList() without an argument gives the order of creation, whichever window is active,
  // so the expected lists are in the order of opening.
  QStringList Captions() const {
    QStringList captions;
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList()) captions << sub->widget()->windowTitle();
    return captions;
  }

  // Source Image, WatermarkForm and Result Image, the last one current.
  void OpenThreeWindows() {
    Trigger("OpenSource", "source.bmp");
    Trigger("OpenWatermark", "mark.bmp");
    Trigger("Encrypt");
    // A failed QCOMPARE in a helper returns from the helper only: the calling test is marked as
    // failed but still runs on.
    QCOMPARE(Captions(), (QStringList{"Source Image", "WatermarkForm", "Result Image"}));
  }

  // Sends the key to whatever has the focus in the active main window.
  void Press(const QKeySequence& keys) {
    // With no focus widget the keys go to the main window itself.
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : main;
    QTest::keySequence(target, keys);
  }

  // Plays a whole drag over the main window: the enter event first, then the drop at the same
  // point. sendEvent() delivers at once and takes no ownership, so the mime data and both events
  // can live on the stack.
  void Drop(const QList<QUrl>& urls) {
    QMimeData data;
    data.setUrls(urls);
    QDragEnterEvent enter(QPoint(40, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main, &enter);
    QDropEvent drop(QPointF(40, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(main, &drop);
    QCoreApplication::processEvents();  // the menu comes once the drop is over
  }

 private slots:
  void init() {
    Start(false);
    auto write = [&](const char* name, const TBitmap& b) { b.SaveToFile(File(name).toStdString()); };
    // The watermark is 2 x 1 pixels with the grey levels 40 and 41, small beside the 6 x 5 source
    // that has to take it in.
    write("source.bmp", RandomBitmap24(6, 5, 7));
    write("mark.bmp", MakeGrey8(2, 1, [](int x, int) { return 40 + x; }));
    // Two files that have only the name of a bitmap. The first has no picture signature and is
    // refused before the menu comes; the second starts with BM, so it gets as far as loading and
    // fails there for want of data.
    WriteFile(File("text.bmp").toStdString(), {'n', 'o', 't'});
    WriteFile(File("header.bmp").toStdString(), {'B', 'M', 0, 0});
    QDir(dir->path()).mkdir("folder");
    // Reading a pipe's first bytes would wait for a writer that never comes.
    QVERIFY(::mkfifo(QFile::encodeName(File("pipe.bmp")).constData(), 0600) == 0);
  }

  void cleanup() { Stop(); }

  void shortcutsWhateverHasTheFocus_data() {
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QStringList>("windows");  // open afterwards
    QTest::addColumn<QString>("current");
    const QStringList all{"Source Image", "WatermarkForm", "Result Image"};
    // Three places for the focus times three shortcuts give nine rows; the outcome may not depend
    // on the focus.
    for (const char* focus : {"main window", "image window", "picture's scroll area"}) {
      const QString f(focus);
      // Result Image is current and last, so closing it passes the turn round to the first window,
      // not back to WatermarkForm.
      QTest::newRow(qPrintable(f + ": Ctrl+F4 closes the current one"))
          << f << QKeySequence("Ctrl+F4") << QStringList{"Source Image", "WatermarkForm"} << QString("Source Image");
      // From the last of the three windows, next wraps round to the first.
      QTest::newRow(qPrintable(f + ": Ctrl+Tab goes to the next"))
          << f << QKeySequence("Ctrl+Tab") << all << QString("Source Image");
      QTest::newRow(qPrintable(f + ": Ctrl+Shift+Tab goes back"))
          << f << QKeySequence("Ctrl+Shift+Tab") << all << QString("WatermarkForm");
    }
  }

  void shortcutsWhateverHasTheFocus() {
    QFETCH(QString, focus);
    QFETCH(QKeySequence, keys);
    QFETCH(QStringList, windows);
    QFETCH(QString, current);
    OpenThreeWindows();
    if (focus == "main window")
      main->setFocus();
    else if (focus == "image window")
      Current()->setFocus();
    else
      Current()->findChild<QAbstractScrollArea*>()->setFocus();
    // Makes sure that the key will go into the main window. With the focus in another top-level
    // window, or nowhere, the row would not test what its name says.
    QVERIFY(QApplication::focusWidget() == main || main->isAncestorOf(QApplication::focusWidget()));
    Press(keys);
    // Deletions asked for with deleteLater() wait for an event loop, and none runs between these
    // lines. Delivering them here takes a closed window off the list before it is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Captions(), windows);
    QCOMPARE(CurrentCaption(), current);
  }

  void closeWindowOpenedInTheBackground() {
    // The image windows are opened while another top-level window is active, so they come up in an
    // inactive main window. Ctrl+F4 must still find the last of them once the main window is
    // active again.
    QApplication::setActiveWindow(values);
    QVERIFY(QTest::qWaitForWindowActive(values));
    OpenThreeWindows();
    QApplication::setActiveWindow(main);
    // Activation is granted by the window system some time after the request, so the test waits
    // before it sets the focus.
    QVERIFY(QTest::qWaitForWindowActive(main));
    main->MdiArea()->subWindowList().last()->widget()->setFocus();
    Press(QKeySequence("Ctrl+F4"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Captions(), (QStringList{"Source Image", "WatermarkForm"}));
  }

  void imageWindowsTakeTheFocus() {
    OpenThreeWindows();
    Current()->setFocus();
    // The form may hand the focus on to a child, so both are accepted. isAncestorOf() is false for
    // the widget itself, hence the separate comparison.
    QCOMPARE(QApplication::focusWidget() == Current() || Current()->isAncestorOf(QApplication::focusWidget()), true);
  }

  void closeAllAndArrange() {
    OpenThreeWindows();
    Trigger("WindowTile");
    // Taken once and used for both arrangements: the list is in order of creation, which the
    // cascade check below relies on.
    const QList<QMdiSubWindow*> subs = main->MdiArea()->subWindowList();
    for (QMdiSubWindow* a : subs)
      for (QMdiSubWindow* b : subs)
        if (a != b) QVERIFY(!a->geometry().intersects(b->geometry()));
    Trigger("WindowCascade");
    // In a cascade each window lies lower than the one opened before it.
    for (int i = 1; i < subs.size(); ++i) QVERIFY(subs[i]->pos().y() > subs[i - 1]->pos().y());
    Trigger("WindowCloseAll");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Captions(), QStringList());
    // Nothing left to act on: the commands of one window are off.
    for (const char* name : {"WindowClose", "SavePictureAs", "CopyPicture"}) QVERIFY(!Action(name)->isEnabled());
  }

  // Windows larger than the area keep their natural size, the title bar's
  // left end in view, the area scrolling to the rest; Fit to Window brings
  // the whole window into view and the whole picture into it.
  void largeWindowsOpenInViewAndFit() {
    auto write = [&](const char* name, const TBitmap& b) { b.SaveToFile(File(name).toStdString()); };
    write("large.bmp", RandomBitmap24(1600, 1000, 3));
    write("wide.bmp", RandomBitmap24(2000, 40, 4));
    Trigger("OpenSource", "large.bmp");
    Trigger("OpenEmbbed", "wide.bmp");
    const QRect view = main->MdiArea()->viewport()->rect();
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList()) {
      // Both commands must have opened image forms: the cast gives null for any other widget, and
      // the next line would read through it.
      auto* form = qobject_cast<TImageForm*>(sub->widget());
      QCOMPARE(form->size(), form->PictureSize());
      // Tests a point 40 pixels right of and 10 below the window's corner, so a strip of the title
      // bar that can be grabbed is in view and not just the corner pixel.
      QVERIFY2(view.contains(sub->geometry().topLeft() + QPoint(40, 10)),
               qPrintable(QString("%1, %2").arg(sub->x()).arg(sub->y())));
    }
    QVERIFY(main->MdiArea()->horizontalScrollBar()->maximum() > 0);
    // Acts on the current window, which is the one opened last, the picture 2000 pixels wide and
    // 40 high.
    Trigger("FitToWindow");
    QMdiSubWindow* fitted = Current()->SubWindow();
    // Read again rather than taken from view above, since the viewport's size changes when scroll
    // bars come or go.
    const QRect shown = main->MdiArea()->viewport()->rect();
    QVERIFY2(shown.contains(fitted->geometry()),
             qPrintable(QString("%1 %2").arg(fitted->width()).arg(fitted->height())));
    TPictureView* picture = Current()->View();
    // Below one half, the picture's 2000 pixels take up less than 1000 on the screen.
    QVERIFY(picture->Zoom() < 0.5);
    QVERIFY(QRect(QPoint(), Current()->size()).contains(QRect(QPoint(), picture->sizeHint())));
  }

  // The program's own windows go beside the main one, inside the screen and
  // clear of each other; one larger than the screen shrinks to it.
  void ownWindowsPlacedClearOfEachOther() {
    // Out of the way, so that the three windows below have the screen to themselves.
    main->hide();
    values->hide();
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget first, second, third, huge;
    for (QWidget* window : {&first, &second, &third}) window->resize(free.width() / 4, free.height() / 3);
    // With 1200 pixels of free width, each window is 300 wide and the first spans 400 to 700. That
    // leaves 400 on its left and 500 on its right, room for one window on either side.
    first.move(free.topLeft() + QPoint(free.width() / 3, 40));
    first.show();
    // Each window is shown before the next is placed. Only the first is passed as the neighbour,
    // yet the third must also keep clear of the second, which it can do only if that one is
    // already on the screen.
    for (QWidget* window : {&second, &third}) {
      PlaceBeside(first, *window);
      window->show();
    }
    const QList<QWidget*> windows{&first, &second, &third};
    for (QWidget* a : windows) {
      QVERIFY(free.contains(a->geometry()));
      // Overlap is judged by the frames, title bars included, as geometry() covers the inside of a
      // window only.
      for (QWidget* b : windows)
        if (a != b) QVERIFY(!a->frameGeometry().intersects(b->frameGeometry()));
    }
    huge.resize(free.size() * 2);
    PlaceBeside(first, huge);
    QVERIFY(huge.width() <= free.width() && huge.height() <= free.height());
    QVERIFY(free.contains(huge.pos()));
  }

  void windowListTellsResultsApart() {
    OpenThreeWindows();
    // A second run opens another window with the caption Result Image, which makes the duplicate
    // that the list has to number.
    Trigger("Encrypt");
    QMenu* menu = Commands()->Menu();
    // Stands in for opening the menu, which would block the test; whatever the menu does when it
    // is about to show happens before its entries are read.
    emit menu->aboutToShow();
    QStringList items, checked;
    // The prefix of the object name parts the entries for windows from the fixed commands in the
    // same menu.
    for (QAction* a : menu->actions())
      if (a->objectName().startsWith("WindowItem")) {
        items << a->text();
        if (a->isChecked()) checked << a->text();
      }
    // Only captions that occur more than once get a number in brackets. The ampersand makes the
    // leading digit the key of the entry.
    QCOMPARE(items, (QStringList{"&1 Source Image", "&2 WatermarkForm", "&3 Result Image (1)", "&4 Result Image (2)"}));
    QCOMPARE(checked, QStringList{"&4 Result Image (2)"});
    Trigger("WindowItem1");
    QCOMPARE(CurrentCaption(), QString("Source Image"));
    // The captions themselves stay as they are.
    QCOMPARE(Captions().count("Result Image"), 2);
  }

  void savePictureAs_data() {
    QTest::addColumn<QString>("window");  // how the window is opened
    QTest::addColumn<QString>("how");     // shortcut or context menu
    QTest::addColumn<QString>("proposed");
    QTest::newRow("source, shortcut") << "source"
                                      << "shortcut"
                                      << "source.bmp";
    // The file loaded is mark.bmp, so the name proposed goes by the kind of window and not by the
    // file it came from.
    QTest::newRow("watermark, context menu") << "watermark"
                                             << "context"
                                             << "watermark.bmp";
    QTest::newRow("loaded marked picture, shortcut") << "marked"
                                                     << "shortcut"
                                                     << "result.bmp";
    QTest::newRow("result of Encrypt, context menu") << "encrypt"
                                                     << "context"
                                                     << "result.bmp";
    QTest::newRow("recovered watermark, shortcut") << "decrypt"
                                                   << "shortcut"
                                                   << "result.bmp";
  }

  void savePictureAs() {
    QFETCH(QString, window);
    QFETCH(QString, how);
    QFETCH(QString, proposed);
    if (window == "source") Trigger("OpenSource", "source.bmp");
    if (window == "watermark") Trigger("OpenWatermark", "mark.bmp");
    if (window == "marked") Trigger("OpenEmbbed", "source.bmp");
    if (window == "encrypt" || window == "decrypt") OpenThreeWindows();
    // A recovered watermark needs a marked file first: encrypt, save the result, then load source
    // and marked picture again and decrypt. Everything is closed in between because a second
    // Source Image would be refused.
    if (window == "decrypt") {
      Trigger("Save", "marked.bmp");
      CloseAll();
      Trigger("OpenSource", "source.bmp");
      Trigger("OpenEmbbed", "marked.bmp");
      Trigger("Decrypt");
    }
    TImageForm* form = Current();
    QVERIFY(form);
    dialogs->nextFiles.push_back(File("kept.bmp"));
    if (how == "shortcut") {
      Press(QKeySequence("Ctrl+Shift+S"));
    } else {
      // The context menu is built and its action triggered directly, since popping it up would
      // wait for a click. The menu is deleted here once it has served.
      QMenu* menu = Commands()->PictureMenu(*form, form);
      menu->findChild<QAction*>("PictureSaveAs")->trigger();
      delete menu;
    }
    // Opening the pictures may have proposed names as well; the last one belongs to the save.
    QCOMPARE(QFileInfo(dialogs->proposed.last()).fileName(), proposed);
    QCOMPARE(dialogs->errors, QStringList());
    TBitmap kept;
    kept.LoadFromFile(File("kept.bmp").toStdString());
    QCOMPARE(ToQImage(kept), form->Picture());
    // Compared on its own, because a grey picture written with 24 bits would show the same pixels.
    QCOMPARE(kept.PixelFormat(), form->Bitmap().PixelFormat());
  }

  void savePictureAsShowsTheError() {
    Trigger("OpenSource", "source.bmp");
    dialogs->nextFiles.push_back(File("no/such/folder/x.bmp"));
    Trigger("SavePictureAs");
    QCOMPARE(dialogs->errors,
             QStringList{"Cannot create file " + File("no/such/folder/x.bmp") + ".\nNo such file or directory"});
  }

  void copyPutsThePictureOnTheClipboard() {
    OpenThreeWindows();
    Current()->setFocus();
    Press(QKeySequence::Copy);
    // The clipboard may give the image back in another format, and QImage compares formats as well
    // as pixels, so it is converted first.
    QCOMPARE(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), Current()->Picture());
  }

  // The choice is an index into the drop menu: 0 loads as source, 1 as watermark, 2 as marked
  // picture. Where a message contains %1, the full path of the first file takes its place.
  void droppedFiles_data() {
    QTest::addColumn<QStringList>("before");  // menu commands first
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<int>("choice");  // -1 leaves the menu
    QTest::addColumn<QStringList>("windows");
    QTest::addColumn<QString>("message");  // a refusal or an error
    const QStringList none;
    QTest::newRow("as source") << none << QStringList{"source.bmp"} << 0 << QStringList{"Source Image"} << "";
    QTest::newRow("as watermark") << none << QStringList{"mark.bmp"} << 1 << QStringList{"WatermarkForm"} << "";
    QTest::newRow("as marked picture") << none << QStringList{"source.bmp"} << 2 << QStringList{"Result Image"} << "";
    QTest::newRow("menu left") << none << QStringList{"source.bmp"} << -1 << none << "";
    // In this row and the next the menu is offered and the load then refused, so the window opened
    // before stays the only one.
    QTest::newRow("second source refused")
        << QStringList{"OpenSource"} << QStringList{"source.bmp"} << 0 << QStringList{"Source Image"}
        << "Source Image has existed, Can't not open it again.";
    QTest::newRow("marked after watermark refused")
        << QStringList{"OpenWatermark"} << QStringList{"source.bmp"} << 2 << QStringList{"WatermarkForm"}
        << "You had opened the watermarking image, so can't not open the embbed image.";
    QTest::newRow("file ending after its first bytes")
        << none << QStringList{"header.bmp"} << 0 << none << "Stream read error.";
    QTest::newRow("two files") << none << QStringList{"source.bmp", "mark.bmp"} << 0 << none
                               << "Drop one picture file at a time; nothing was loaded.";
    QTest::newRow("folder") << none << QStringList{"folder"} << 0 << none
                            << "%1 is a folder, not a picture file; nothing was loaded.";
    QTest::newRow("not a picture") << none << QStringList{"text.bmp"} << 0 << none
                                   << "%1 is not a BMP, PNG, JPEG, TIFF or WebP picture file; nothing was loaded.";
    QTest::newRow("pipe") << none << QStringList{"pipe.bmp"} << 0 << none
                          << "%1 is not a BMP, PNG, JPEG, TIFF or WebP picture file; nothing was loaded.";
  }

  void droppedFiles() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, files);
    QFETCH(int, choice);
    QFETCH(QStringList, windows);
    QFETCH(QString, message);
    for (const QString& command : before)
      Trigger(qPrintable(command), command == "OpenSource" ? "source.bmp" : "mark.bmp");
    QList<QUrl> urls;
    for (const QString& f : files) urls << QUrl::fromLocalFile(File(f));
    // Queued for every row, also for those refused before any menu comes; there the answer is
    // simply left over.
    dialogs->nextChoices.push_back(choice < 0 ? std::nullopt : std::optional<int>(choice));
    // Counted after the commands of the first column, which use open dialogs themselves, so that
    // only the drop is measured.
    const int opened = dialogs->dialogsOpened;
    Drop(urls);
    QCOMPARE(Captions(), windows);
    QCOMPARE(dialogs->dialogsOpened, opened);  // no open dialog for a drop
    // Messages and errors are joined, so the expected text must appear exactly once and nothing
    // else beside it.
    const QStringList shown = dialogs->messages + dialogs->errors;
    QCOMPARE(shown, message.isEmpty()        ? QStringList()
                    : message.contains("%1") ? QStringList{message.arg(File(files.first()))}
                                             : QStringList{message});
    // Refusals that end in "nothing was loaded" come before the menu. The other messages come from
    // the load, after a choice was made, so the menu must have been shown for them.
    const bool menuOffered = files.size() == 1 && !message.contains("nothing was loaded");
    QCOMPARE(dialogs->menus, menuOffered ? QList<QStringList>{TDropLoads::Items()} : QList<QStringList>{});
  }

  void droppedWatermarkSetsTheMenusAsTheCommand() {
    dialogs->nextChoices.push_back(1);
    Drop({QUrl::fromLocalFile(File("mark.bmp"))});
    // A watermark alone allows Encrypt and rules out Decrypt, just as after loading it by the
    // menu.
    QVERIFY(Action("Encrypt")->isEnabled());
    QVERIFY(!Action("Decrypt")->isEnabled());
    // The open dialog proposes the file dropped, as after the menu's load.
    CloseAll();
    // No file is given here, as only the name that the dialog proposes matters.
    Trigger("OpenEmbbed");
    QVERIFY(!dialogs->proposed.isEmpty());
    QCOMPARE(dialogs->proposed.last(), File("mark.bmp"));
  }
};

// Q_OBJECT stands in a source file instead of a header, so the generated moc code has to be
// included after the class.
QTEST_MAIN(WindowCommandsTest)
#include "WindowCommandsTest.moc"
