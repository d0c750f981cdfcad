// The main window driven through its real menu actions.
#include <QAction>
#include <QApplication>
#include <QListView>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "../TestSupport.h"
#include "DesktopFixture.h"
#include "app/lists/ValueForm.h"
#include "app/pictures/EmbbedForm.h"
#include "app/pictures/OriginalForm.h"
#include "app/pictures/WatermarkForm.h"
#include "app/session/Session.h"
#include "app/shell/FormCrypt.h"
#include "pictures/PictureFile.h"

using namespace tessaly;
using namespace tessaly::test;

// Works the program as a user does, through the actions of the main window, and checks what can be
// seen afterwards: enabled commands, open windows, status text, progress bar, messages and saved
// files. init writes a set of small pictures, and Load triggers an action and has the file dialog
// answer with one of them. Triggered this way, Encrypt and Decrypt come back when their pass is
// over, so results can be checked on the next line; what must happen during a pass is queued on a
// timer before the command is triggered.
class MainWindowTest : public QObject, private DesktopFixture {
  Q_OBJECT

 private:
  void Write(const QString& name, const TBitmap& b) const { b.SaveToFile(File(name).toStdString()); }
  // The worked example's source carrying metadata (an XMP packet).
  static TBitmap Profiled() {
    TBitmap b = MakeBitmap24(3, 2, {{200, 200, 200}, {10, 20, 30}, {100, 50, 0}, {5, 5, 5}, {255, 0, 0}, {30, 20, 10}});
    // Four bytes are enough, since only the presence of metadata matters: BMP output has to report
    // it as left out, TIFF output does not.
    b.SetMetadata({{}, {}, {'<', 'x', '/', '>'}});
    return b;
  }

  QProgressBar* Bar() const { return main->findChild<QProgressBar*>("PBar"); }

  // Serves Save as well, where the file is the name to write; in both cases it is the answer given
  // to the file dialog.
  void Load(const char* action, const QString& file) { Trigger(action, file); }

  QString States() const {
    // One place each for Encrypt, Decrypt and Save: E-S means that Encrypt and Save are enabled
    // and Decrypt is not.
    return QString("%1%2%3").arg(Action("Encrypt")->isEnabled() ? "E" : "-", Action("Decrypt")->isEnabled() ? "D" : "-",
                                 Action("Save")->isEnabled() ? "S" : "-");
  }

  int Windows(const QString& caption) const {
    int n = 0;
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
      if (!sub->isHidden() && sub->widget()->windowTitle() == caption) ++n;
    return n;
  }

  void CloseWindows(const QString& caption) {
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
      if (sub->widget()->windowTitle() == caption) sub->close();
    // A window that deletes itself on closing is only marked for deletion, and the DeferredDelete
    // event is normally delivered when control is back in the event loop. Sending it here makes
    // the window really gone before the next load looks for windows of its kind.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The worked example's pictures, plus a few others.
  void WritePictures() {
    Write("source.bmp",
          MakeBitmap24(3, 2, {{200, 200, 200}, {10, 20, 30}, {100, 50, 0}, {5, 5, 5}, {255, 0, 0}, {30, 20, 10}}));
    Write("mark.bmp", MakeGrey8(1, 1, [](int, int) { return 180; }));
    // One pixel, below the 3 a 1 by 1 watermark needs; refusedCommands and commandFailingHalfway
    // build on it.
    Write("tiny.bmp", MakeBitmap24(1, 1, {{1, 2, 3}}));
    Write("mark2x2.bmp", MakeGrey8(2, 2, [](int x, int y) { return x + y; }));
    Write("big.bmp", RandomBitmap24(400, 300, 4));
    // 300 wide, past the limit of 255 for a watermark; its levels do not matter.
    Write("wide.bmp", MakeGrey8(300, 1, [](int, int) { return 0; }));
    WriteFile(File("text.bmp").toStdString(), {'n', 'o', 't', ' ', 'b', 'm', 'p'});
  }

 private slots:
  void init() {
    Start(false);
    WritePictures();
  }

  void cleanup() {
    Stop();
    // overrideCursor is null only when no cursor is left on the application's stack, so each test,
    // also one whose pass failed or was given up, must have put back any cursor it set.
    QVERIFY(!QApplication::overrideCursor());
  }

  void startState() {
    QCOMPARE(main->windowTitle(), QString("Tessaly"));
    QCOMPARE(States(), QString("---"));
    // At the start the values window is visible though ShowValue has no mark; the first trigger
    // therefore sets the mark and changes nothing to see, as showValueToggles goes through.
    QVERIFY(!Action("ShowValue")->isChecked());
    QVERIFY(values->isVisible());
    QVERIFY(Bar()->isHidden());
    QCOMPARE(main->StatusText(), QString());
    QCOMPARE(main->findChild<QMenu*>("File1")->title(), QString("&Load"));
    QCOMPARE(main->findChild<QMenu*>("Edit1")->title(), QString("&Option"));
    const QStringList load = {"L&oad source Image", "", "Load &watermarking Image", "", "Load &embbed Image", "",
                              "ShowValue"};
    QStringList texts;
    for (QAction* a : main->findChild<QMenu*>("File1")->actions()) texts << (a->isSeparator() ? QString() : a->text());
    QCOMPARE(texts, load);
    QCOMPARE(Action("Save")->text(), QString("&Save"));
    QCOMPARE(Action("Exit1")->text(), QString("E&xit"));
  }

  void menuStates_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("states");
    QTest::newRow("source alone enables nothing") << QStringList{"source"} << "---";
    QTest::newRow("watermark alone enables Encrypt") << QStringList{"watermark"} << "E--";
    QTest::newRow("marked picture enables Decrypt") << QStringList{"marked"} << "-D-";
    QTest::newRow("Encrypt enables Save") << QStringList{"source", "watermark", "encrypt"} << "E-S";
    QTest::newRow("watermark, close, marked") << QStringList{"watermark", "close:WatermarkForm", "marked"} << "-D-";
    QTest::newRow("Decrypt disables Save")
        << QStringList{"source",       "watermark", "encrypt", "save", "close:WatermarkForm", "close:Result Image",
                       "marked-saved", "decrypt"}
        << "-D-";
    // The step marked opens the plain source.bmp, in which nothing was embedded, and marked-saved
    // the file written by Save. So the decrypt step works in the row above and turns Save off, and
    // fails here, leaving Save on.
    QTest::newRow("failed Decrypt keeps Save")
        << QStringList{"source", "watermark", "encrypt", "close:WatermarkForm", "close:Result Image",
                       "marked", "decrypt"}
        << "-DS";
    QTest::newRow("Save stays after loading a marked picture")
        << QStringList{"source", "watermark", "encrypt", "close:WatermarkForm", "close:Result Image", "marked"}
        << "-DS";
    // Closing the watermark window leaves Encrypt on; only a marked picture that really loads
    // moves the state on to Decrypt, and text.bmp does not.
    QTest::newRow("failed load changes nothing")
        << QStringList{"watermark", "close:WatermarkForm", "bad-marked"} << "E--";
    QTest::newRow("cancel changes nothing")
        << QStringList{"watermark", "close:WatermarkForm", "cancel-marked"} << "E--";
  }

  void menuStates() {
    QFETCH(QStringList, steps);
    QFETCH(QString, states);
    for (const QString& step : steps) {
      // A step that matches no name is passed over without a word, so new names need a branch
      // here.
      if (step == "source")
        Load("OpenSource", "source.bmp");
      else if (step == "watermark")
        Load("OpenWatermark", "mark.bmp");
      else if (step == "marked")
        Load("OpenEmbbed", "source.bmp");
      else if (step == "marked-saved")
        Load("OpenEmbbed", "marked.bmp");
      else if (step == "save")
        Load("Save", "marked.bmp");
      else if (step == "bad-marked")
        Load("OpenEmbbed", "text.bmp");
      else if (step == "cancel-marked")
        Trigger("OpenEmbbed");
      else if (step == "encrypt")
        Trigger("Encrypt");
      else if (step == "decrypt")
        Trigger("Decrypt");
      else if (step.startsWith("close:"))
        CloseWindows(step.mid(6));
    }
    QCOMPARE(States(), states);
  }

  void refusals_data() {
    QTest::addColumn<QStringList>("open");  // windows to open first
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("message");
    QTest::newRow("second source") << QStringList{"OpenSource"} << "OpenSource"
                                   << "Source Image has existed, Can't not open it again.";
    QTest::newRow("second watermark") << QStringList{"OpenWatermark"} << "OpenWatermark"
                                      << "Watermarking Image has existed, Can't not open it again.";
    QTest::newRow("watermark after marked")
        << QStringList{"OpenEmbbed"} << "OpenWatermark"
        << "You had opened the embbed image, so can't not open the watermarking Image.";
    QTest::newRow("marked after watermark")
        << QStringList{"OpenWatermark"} << "OpenEmbbed"
        << "You had opened the watermarking image, so can't not open the embbed image.";
    QTest::newRow("second marked") << QStringList{"OpenEmbbed"} << "OpenEmbbed"
                                   << "Embbed Image has existed, Can't not open it again.";
    // Encrypt opens a result window beside the watermark's; with both open, the message about the
    // watermark is the one that must come.
    QTest::newRow("watermark with both open")
        << QStringList{"OpenSource", "OpenWatermark", "Encrypt"} << "OpenWatermark"
        << "Watermarking Image has existed, Can't not open it again.";
    QTest::newRow("marked with both open")
        << QStringList{"OpenSource", "OpenWatermark", "Encrypt"} << "OpenEmbbed"
        << "You had opened the watermarking image, so can't not open the embbed image.";
  }

  void refusals() {
    QFETCH(QStringList, open);
    QFETCH(QString, command);
    QFETCH(QString, message);
    for (const QString& step : open) {
      if (step == "Encrypt")
        Trigger("Encrypt");
      else
        Load(step.toLatin1().constData(), step == "OpenWatermark" ? "mark.bmp" : "source.bmp");
    }
    const QString before = States();
    // The refusal must come before a file dialog is shown, so the number of dialogs opened by the
    // setup may not grow.
    const int opened = dialogs->dialogsOpened;
    Trigger(command.toLatin1().constData());
    QCOMPARE(dialogs->messages, QStringList{message});
    QCOMPARE(dialogs->dialogsOpened, opened);
    QCOMPARE(States(), before);
  }

  void encryptSaveAndDecryptRoundTrip() {
    Load("OpenSource", "source.bmp");
    Load("OpenWatermark", "mark.bmp");
    Trigger("Encrypt");
    QCOMPARE(dialogs->errors, QStringList());
    QCOMPARE(Windows("Result Image"), 1);
    QCOMPARE(main->StatusText(), QString("Finished.."));
    QVERIFY(Bar()->isHidden());
    QCOMPARE(Bar()->value(), 8);  // 2 + 1 + 3 + 2 steps
    // The darkest pixel leads the ranking: value 5, then red, green and blue 5, then raster index
    // 4 for (0, 1) in a picture 3 wide.
    QCOMPARE(session->SortList().Items[0], std::string("005 005 005 005 0000000004"));
    QCOMPARE(values->findChild<QAbstractItemView*>("LB_RGB_New")->model()->rowCount(), 6);

    dialogs->nextFiles.push_back(File("marked.bmp"));
    Trigger("Save");
    TBitmap saved;
    saved.LoadFromFile(File("marked.bmp").toStdString());
    // The source has (30, 20, 10) at this place, so the small change proves that the marked
    // picture was written and not the source.
    QCOMPARE(PixelAt(saved, 2, 1), (Rgb{30, 22, 12}));
    QCOMPARE(dialogs->proposed.last(), QString());  // the save dialog's own name

    // The menu refuses a marked picture while the watermark's window is open, so it has to go
    // first; closing the Result Image as well leaves none of that title for the count below.
    CloseWindows("WatermarkForm");
    CloseWindows("Result Image");
    Load("OpenEmbbed", "marked.bmp");
    QCOMPARE(dialogs->proposed.last(), File("mark.bmp"));  // one open dialog: proposes the last file
    Trigger("Decrypt");
    QCOMPARE(dialogs->errors, QStringList());
    // One shows the marked picture just loaded, the other the watermark taken out of it.
    QCOMPARE(Windows("Result Image"), 2);
    QCOMPARE(PixelAt(*session->Engine().Extracted(), 0, 0), (Rgb{180, 180, 180}));
    QCOMPARE(States(), QString("-D-"));
    QCOMPARE(Bar()->value(), 19);
  }

  void commandFailingHalfway() {
    Load("OpenSource", "source.bmp");
    Load("OpenWatermark", "mark.bmp");
    Trigger("Encrypt");
    QVERIFY(Action("Save")->isEnabled());
    // Both pictures are replaced by the same single pixel, so the check on their sizes lets
    // Decrypt start and it fails only on the way. Encrypt ran first so that Save is on and can be
    // seen to stay on.
    CloseWindows("Source Image");
    Load("OpenSource", "tiny.bmp");
    CloseWindows("WatermarkForm");
    CloseWindows("Result Image");
    Load("OpenEmbbed", "tiny.bmp");
    Trigger("Decrypt");
    // A one-pixel picture holds no watermark header: the run stops at payload line 1.
    QCOMPARE(dialogs->errors, QStringList{"List index out of bounds (1)"});
    QVERIFY(Bar()->isHidden());
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(Action("Save")->isEnabled());  // a failed Decrypt leaves Save as it was
    QCOMPARE(main->StatusText(), QString("Display new picture..."));
    QCOMPARE(session->SortList().Items.Count(), 1);
    // One line, index 0, is all that one pixel gives; the run stopped when it asked for index 1.
    // What was built up to then stays in the lists, and the status text stays at the step that
    // failed.
    QCOMPARE(session->NewList().Items.Count(), 1);
    QCOMPARE(Windows("Result Image"), 1);  // the loaded marked picture's only
  }

  void loadErrorsAreShownWithTheirFullStop() {
    Load("OpenSource", "text.bmp");
    Load("OpenWatermark", "missing.bmp");
    QCOMPARE(dialogs->errors, (QStringList{"Bitmap image is not valid.", "Cannot open file " + File("missing.bmp") +
                                                                             ".\nNo such file or directory"}));
    QCOMPARE(Windows("Source Image") + Windows("WatermarkForm"), 0);
    QCOMPARE(States(), QString("---"));
    QVERIFY(session->Engine().Source() && session->Engine().Source()->Empty());
  }

  void refusedCommands() {
    // A watermark alone enables Encrypt, so the missing source is noticed by the command itself
    // and reported as a message, not as an error.
    Load("OpenWatermark", "mark.bmp");
    Trigger("Encrypt");
    QCOMPARE(dialogs->messages, QStringList{"Load a source image before you encrypt."});
    CloseWindows("WatermarkForm");
    Load("OpenSource", "source.bmp");
    Load("OpenWatermark", "wide.bmp");
    Trigger("Encrypt");
    QCOMPARE(dialogs->messages.last(),
             QString::fromUtf8(
                 "The watermarking image is 300 \u00d7 1 pixels; a watermark can be at most 255 \u00d7 255 pixels."));
    CloseWindows("Source Image");
    CloseWindows("WatermarkForm");
    Load("OpenSource", "tiny.bmp");
    Load("OpenWatermark", "mark.bmp");
    Trigger("Encrypt");
    QCOMPARE(dialogs->messages.last(), QString::fromUtf8("The source image has 1 pixels, too few for a watermark of "
                                                         "1 \u00d7 1 pixels: it needs 3 (2 + 1 \u00d7 1)."));
    CloseWindows("WatermarkForm");
    Load("OpenEmbbed", "big.bmp");
    Trigger("Decrypt");
    QCOMPARE(
        dialogs->messages.last(),
        QString::fromUtf8("The embbed image is 400 \u00d7 300 pixels and cannot hold a watermark of the 1 \u00d7 1 "
                          "source image: it must be as wide as the source and at least as high."));
    // The four refusals all come before a pass begins, so the list has not received a line.
    QCOMPARE(session->SortList().Items.Count(), 0);
    QVERIFY(Bar()->isHidden());
    QCOMPARE(States(), QString("-D-"));
  }

  // During a pass the loads, Encrypt, Decrypt and Save are held back; the
  // windows keep working, and Exit takes effect when the pass is over.
  void commandsDuringAPass() {
    session->SetFrameInterval(0);  // the windows' first turn comes early in the pass
    Load("OpenSource", "big.bmp");
    Load("OpenWatermark", "mark.bmp");
    bool sawPass = false;
    QString statesDuring;
    bool showValueWorked = false;
    // Queued before Encrypt is triggered, this runs when the pass lets events through. Its
    // findings are kept in variables, because by the time they are checked the pass is over.
    QTimer::singleShot(0, this, [&] {
      sawPass = session->PassRunning();
      statesDuring = States() + (Action("OpenSource")->isEnabled() ? "L" : "-");
      Action("OpenSource")->trigger();  // disabled: nothing happens
      // ShowValue starts without its mark and with the window visible: the first trigger sets the
      // mark, the second removes it and hides the window, which shows that the windows still
      // respond.
      Action("ShowValue")->trigger();
      Action("ShowValue")->trigger();
      showValueWorked = values->isHidden();
      Action("Exit1")->trigger();
    });
    Trigger("Encrypt");
    QVERIFY(sawPass);
    QCOMPARE(statesDuring, QString("----"));
    QVERIFY(showValueWorked);
    QCOMPARE(dialogs->dialogsOpened, 2);
    QCOMPARE(States(), QString("E-S"));
    QVERIFY(Action("OpenSource")->isEnabled());
    QVERIFY(!main->isVisible());  // closed once the pass was over
    // All 120000 lines are there, so the Exit chosen on the way did not cut the pass short.
    QCOMPARE(session->SortList().Items.Count(), 400 * 300);
  }

  // The session refuses a load while a pass runs (a drop or a script may ask
  // even with the commands disabled): nothing is queued, the engine keeps
  // its pictures, and the pass ends as it would have.
  void loadDuringAPassIsRefused() {
    session->SetFrameInterval(0);
    Load("OpenSource", "big.bmp");
    Load("OpenWatermark", "mark.bmp");
    const TBitmap* source = session->Engine().Source();
    // Made after the two loads, so their signals are not counted and 0 means that no picture was
    // replaced during the pass.
    QSignalSpy replaced(session, &TSession::pictureReplaced);
    std::optional<QString> refusal;
    QTimer::singleShot(0, this, [&] { refusal = session->Load(TPictureKind::Source, File("tiny.bmp")); });
    Trigger("Encrypt");
    QCOMPARE(refusal, std::optional<QString>("Encrypt or Decrypt is running; wait until it has finished."));
    QCOMPARE(replaced.count(), 0);
    // The same address shows that the picture was not exchanged, and the width of 400 below that
    // its content was not overwritten by the 1 by 1 picture.
    QCOMPARE(session->Engine().Source(), source);
    QCOMPARE(session->Picture(TPictureKind::Source).get(), source);
    QCOMPARE(session->Engine().Source()->Width(), 400);
    QCOMPARE(dialogs->errors, QStringList());
    QCOMPARE(main->StatusText(), QString("Finished.."));
    QCOMPARE(States(), QString("E-S"));
  }

  // The windows and the session going in the middle of a pass (the program
  // ending) give the pass up: nothing hangs, nothing is left behind.
  void programEndsDuringAPass() {
    session->SetFrameInterval(0);
    Load("OpenSource", "big.bmp");
    Load("OpenWatermark", "mark.bmp");
    QSignalSpy status(session, &TSession::statusChanged);
    // Start returns with the pass still running, where the Encrypt action would come back only at
    // its end, leaving nothing to interrupt.
    QVERIFY(session->Start(TCommand::Encrypt));
    QVERIFY(status.wait());  // the worker is under way
    QVERIFY(session->PassRunning());
    // cleanup calls Stop again after this, so Stop must bear being called twice.
    Stop();
  }

  void showValueToggles() {
    QVERIFY(values->isVisible());
    Trigger("ShowValue");
    QVERIFY(Action("ShowValue")->isChecked());
    QVERIFY(values->isVisible());
    Trigger("ShowValue");
    QVERIFY(!Action("ShowValue")->isChecked());
    QVERIFY(values->isHidden());
    Trigger("ShowValue");
    values->close();  // the close box hides it and leaves the mark
    QVERIFY(values->isHidden());
    QVERIFY(Action("ShowValue")->isChecked());
    Trigger("ShowValue");  // mark goes, window stays hidden
    QVERIFY(values->isHidden());
    Trigger("ShowValue");
    QVERIFY(values->isVisible());
  }

  void twoEncryptsLeaveTwoResultWindows() {
    Load("OpenSource", "source.bmp");
    Load("OpenWatermark", "mark.bmp");
    Trigger("Encrypt");
    Trigger("Encrypt");
    QCOMPARE(Windows("Result Image"), 2);
  }

  void imageWindowsShowTheirPictureAtNaturalSize() {
    Load("OpenSource", "big.bmp");
    auto* form = main->findChild<TOriginalForm*>();
    QVERIFY(form);
    QCOMPARE(form->Picture().size(), QSize(400, 300));
    QCOMPARE(form->size(), QSize(400, 300));
    QCOMPARE(form->Picture().pixelColor(0, 0).red(), PixelAt(*session->Engine().Source(), 0, 0).r);
    // Replacing the source picture leaves the window's copy alone.
    QVERIFY(!session->Load(TPictureKind::Source, File("tiny.bmp")));
    // The menu would refuse a second source while the first window is open, so the session is
    // asked directly. Its picture is now 1 wide, and the window still shows the 400 by 300 one.
    QCOMPARE(session->Engine().Source()->Width(), 1);
    QCOMPARE(form->Picture().size(), QSize(400, 300));
  }

  void saveFailureShowsTheError() {
    Load("OpenSource", "source.bmp");
    Load("OpenWatermark", "mark.bmp");
    Trigger("Encrypt");
    dialogs->nextFiles.push_back(File("no/such/dir/x.bmp"));
    Trigger("Save");
    // The system's reason under the text, as the command-line tool gives it.
    QCOMPARE(dialogs->errors,
             QStringList{"Cannot create file " + File("no/such/dir/x.bmp") + ".\nNo such file or directory"});
    QCOMPARE(States(), QString("E-S"));
  }

  // Save asks before it replaces the file the source picture came from, and
  // only then; No leaves the file as it was.
  void saveAsksBeforeReplacingTheSource() {
    Load("OpenSource", "source.bmp");
    Load("OpenWatermark", "mark.bmp");
    Trigger("Encrypt");
    const std::vector<std::uint8_t> before = ReadFile(File("source.bmp").toStdString());
    // No answer is queued the first time, which counts as No, and the file keeps its bytes. The
    // second time true is queued for Yes.
    dialogs->nextFiles.push_back(File("source.bmp"));
    Trigger("Save");
    QCOMPARE(dialogs->questions.size(), 1);
    QVERIFY(dialogs->questions[0].contains(File("source.bmp")));
    QVERIFY(ReadFile(File("source.bmp").toStdString()) == before);
    dialogs->nextFiles.push_back(File("source.bmp"));
    dialogs->nextAnswers.push_back(true);
    Trigger("Save");
    QVERIFY(ReadFile(File("source.bmp").toStdString()) != before);
    dialogs->nextFiles.push_back(File("other.bmp"));
    Trigger("Save");
    // Still 2: a name other than the source's file raises no question.
    QCOMPARE(dialogs->questions.size(), 2);
    QVERIFY(QFile::exists(File("other.bmp")));
  }

  // A watermark that is not grey is carried as grey levels, and the status
  // bar says so after the load; a grey one changes nothing there.
  void colourWatermarkIsNoted() {
    // One pixel with unequal red, green and blue is enough to make the watermark count as
    // coloured; the second one is grey.
    Write("colour.bmp", MakeBitmap24(2, 1, {{200, 10, 10}, {5, 5, 5}}));
    Load("OpenWatermark", "mark.bmp");
    QCOMPARE(main->StatusText(), QString());
    CloseWindows("WatermarkForm");
    Load("OpenWatermark", "colour.bmp");
    QCOMPARE(main->StatusText(), QString::fromUtf8(kNotGreyNote));
    QCOMPARE(dialogs->messages, QStringList());
  }

  // A watermark Encrypt will refuse for its size loads, and the status bar
  // says so at once; after a save it says what was written, and what BMP
  // leaves out of a source that carries metadata.
  void statusSaysWhatWasWritten_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("saved");
    QTest::addColumn<QString>("status");
    // The note is asked of MetadataLeftOutNote for the same picture and file name, so its wording
    // is not repeated here.
    const QString note = QString::fromStdString(MetadataLeftOutNote(Profiled(), "m.bmp"));
    QTest::newRow("png") << "source.bmp"
                         << "m.png" << QString("Saved m.png, 3 \u00d7 2");
    QTest::newRow("profile to tiff") << "profiled.png"
                                     << "m.tif" << QString("Saved m.tif, 3 \u00d7 2");
    QTest::newRow("profile to bmp") << "profiled.png"
                                    << "m.bmp" << QString("Saved m.bmp, 3 \u00d7 2. ") + note;
  }

  void statusSaysWhatWasWritten() {
    QFETCH(QString, source);
    QFETCH(QString, saved);
    QFETCH(QString, status);
    Write("profiled.png", Profiled());
    Load("OpenSource", source);
    // Loaded although Encrypt cannot use it; its window has to be closed below, or the menu would
    // refuse the next watermark.
    Load("OpenWatermark", "wide.bmp");
    QCOMPARE(main->StatusText(), QString("Encrypt will refuse it. The watermarking image is 300 \u00d7 1 pixels; a "
                                         "watermark can be at most 255 \u00d7 255 pixels."));
    QCOMPARE(dialogs->messages, QStringList());
    CloseWindows("WatermarkForm");
    Load("OpenWatermark", "mark.bmp");
    Trigger("Encrypt");
    Load("Save", saved);
    QCOMPARE(main->StatusText(), status);
  }

  // Save writes PNG for a .png name, BMP otherwise, and refuses a lossy
  // format before anything is written.
  void saveChoosesTheFormatByName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("written");
    QTest::newRow("bmp") << "m.bmp" << true;
    QTest::newRow("png") << "m.PNG" << true;
    QTest::newRow("jpeg") << "m.jpg" << false;
    QTest::newRow("webp") << "m.webp" << true;
    QTest::newRow("tiff") << "m.tif" << true;
    QTest::newRow("gif") << "m.gif" << false;
  }

  void saveChoosesTheFormatByName() {
    QFETCH(QString, name);
    QFETCH(bool, written);
    Load("OpenSource", "source.bmp");
    Load("OpenWatermark", "mark.bmp");
    Trigger("Encrypt");
    Load("Save", name);
    QCOMPARE(QFile::exists(File(name)), written);
    QCOMPARE(dialogs->errors.size(), written ? 0 : 1);
    if (!written) return;
    TBitmap saved;
    saved.LoadFromFile(File(name).toStdString());
    // The mark is a change of only 2 levels against the source's (30, 20, 10), so the formats
    // written must give back exact values.
    QCOMPARE(PixelAt(saved, 2, 1), (Rgb{30, 22, 12}));
  }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
