// The View menu's "Show Changes" and "Report", driven through the main window's
// real menu actions on pictures of a few pixels.
#include <QAction>
#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QtTest>

#include "../TestSupport.h"
#include "DesktopFixture.h"
#include "app/changes/ChangesCommand.h"
#include "app/report/ReportDock.h"
#include "app/session/Session.h"
#include "app/shell/FormCrypt.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// The worked example: ranked, the carriers are raster indices 4, 2 and 6, and a
// 1 x 1 watermark of 180 changes all three.
const std::vector<Rgb> kSource = {{200, 200, 200}, {10, 20, 30}, {100, 50, 0}, {5, 5, 5}, {255, 0, 0}, {30, 20, 10}};
// Carriers 4 and 6 already hold their payload bytes (height 1 and 180), carrier 2 does not.
const std::vector<Rgb> kHalfMarked = {{200, 200, 200}, {10, 20, 30}, {100, 50, 0},
                                      {4, 0, 1},       {255, 0, 0},  {30, 22, 12}};
// Every carrier already holds its payload byte: marking it changes nothing.
const std::vector<Rgb> kMarked = {{200, 200, 200}, {8, 16, 25}, {100, 50, 0}, {4, 0, 1}, {255, 0, 0}, {30, 22, 12}};
// Carriers 4 and 2 read as 200 (height) and 200 (width).
const std::vector<Rgb> kTooLarge = {{200, 200, 200}, {3, 1, 0}, {100, 50, 0}, {3, 1, 0}, {255, 0, 0}, {30, 22, 12}};

}  // namespace

// Plays short scripts of menu commands on 3 x 2 pictures and checks when Show Changes can be
// chosen, how it colours the pixels and what the report says. A data row names its steps, Run
// turns them into Trigger calls, and Trigger returns only when any pass has ended, so the checks
// after it see finished results. The four pictures at the top differ only in their carriers, which
// lets the expected colours and figures be worked out by hand. Windows, session and files are new
// for every row.
class FigureViewsTest : public QObject, DesktopFixture {
  Q_OBJECT

 private:
  // Found even while the report is hidden, since the dock exists from the start.
  TReportDock* Dock() const { return main->findChild<TReportDock*>("ReportDock"); }

  // The closed windows may be waiting for deferred deletion, so that event is delivered here and
  // the next step starts without them. The session keeps its pictures: the "another watermark" row
  // still has Show Changes enabled after this.
  void CloseWindows() {
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList()) sub->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // Steps by name: "source" (the worked example), "source:NAME", "watermark",
  // "marked:NAME", "encrypt", "decrypt", "close" (every image window).
  void Run(const QStringList& steps) {
    // "source" has to be compared whole before the prefix is tried. Both prefixes are seven
    // characters long, hence mid(7): "marked:toolarge" loads toolarge.bmp. An unknown step fails
    // the test but returns only from Run, and the caller goes on.
    for (const QString& step : steps) {
      if (step == "source")
        Trigger("OpenSource", "source.bmp");
      else if (step.startsWith("source:"))
        Trigger("OpenSource", step.mid(7) + ".bmp");
      else if (step == "watermark")
        Trigger("OpenWatermark", "mark.bmp");
      else if (step.startsWith("marked:"))
        Trigger("OpenEmbbed", step.mid(7) + ".bmp");
      else if (step == "encrypt")
        Trigger("Encrypt");
      else if (step == "decrypt")
        Trigger("Decrypt");
      else if (step == "close")
        CloseWindows();
      else
        QFAIL(qPrintable("unknown step " + step));
    }
  }

  // One letter per pixel in raster order: R red, C cyan, g grey (R = G = B).
  static QString Colours(const QImage& image) {
    // Any other colour becomes "?", which no expected string contains, so a pixel that is tinted
    // or left in its own colour fails the comparison.
    QString out;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        if (c == QColor(255, 0, 0))
          out += 'R';
        else if (c == QColor(0, 255, 255))
          out += 'C';
        else if (c.red() == c.green() && c.green() == c.blue())
          out += 'g';
        else
          out += '?';
      }
    return out;
  }

 private slots:
  void init() {
    Start(false);
    for (const auto& [name, pixels] :
         {std::pair{"source", kSource}, {"halfmarked", kHalfMarked}, {"marked", kMarked}, {"toolarge", kTooLarge}})
      MakeBitmap24(3, 2, pixels).SaveToFile(File(QString(name) + ".bmp").toStdString());
    MakeGrey8(1, 1, [](int, int) { return 180; }).SaveToFile(File("mark.bmp").toStdString());
    // Two bytes of text under a picture's name, for the load that has to fail.
    WriteFile(File("text.bmp").toStdString(), {'n', 'o'});
  }

  void cleanup() { Stop(); }

  void viewMenuFollowsTheMenuBarsOwnEntries() {
    QStringList bar;
    for (QAction* a : main->menuBar()->actions()) bar << a->text();
    QCOMPARE(bar, (QStringList{"&Load", "&Option", "&Save", "E&xit", "&View", "&Robust", "&Seal", "&Window", "&Help"}));
    auto* view = main->menuBar()->findChild<QMenu*>("ViewMenu");
    QVERIFY(view);
    QVERIFY(view->actions().contains(Action("ShowChanges")));
    QVERIFY(view->actions().contains(Action("ShowReport")));
    QCOMPARE(Action("ShowChanges")->text(), QString("Show &Changes"));
    QCOMPARE(Action("ShowReport")->text(), QString("&Report"));
    // The report must not enlarge the main window. The menu bar's height is asked for because it
    // depends on style and font.
    QCOMPARE(main->size(), QSize(731, 439 + main->menuBar()->sizeHint().height()));
  }

  // Show Changes needs the source and the result of the last Encrypt to belong together. Another
  // watermark does not disturb that pair, but a new source or a marked picture does, and so does a
  // source that fails to load.
  void showChangesEnabling_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("start") << QStringList{} << false;
    QTest::newRow("after an Encrypt") << QStringList{"source", "watermark", "encrypt"} << true;
    QTest::newRow("two Encrypts") << QStringList{"source", "watermark", "encrypt", "encrypt"} << true;
    QTest::newRow("another watermark keeps it")
        << QStringList{"source", "watermark", "encrypt", "close", "watermark"} << true;
    QTest::newRow("a new source") << QStringList{"source", "watermark", "encrypt", "close", "source"} << false;
    QTest::newRow("a failed source load")
        << QStringList{"source", "watermark", "encrypt", "close", "source:text"} << false;
    QTest::newRow("a marked picture") << QStringList{"source", "watermark", "encrypt", "close", "marked:marked"}
                                      << false;
  }

  void showChangesEnabling() {
    QFETCH(QStringList, steps);
    QFETCH(bool, enabled);
    Run(steps);
    QCOMPARE(Action("ShowChanges")->isEnabled(), enabled);
    QVERIFY(Action("ShowReport")->isEnabled());
  }

  // The letters follow raster order, so the carriers, the second, fourth and sixth pixels, stand
  // at every other place. In halfmarked only the second pixel lacks its payload byte, which gives
  // one R and two C. The pixels between are no carriers and stay grey.
  void changesColours_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("colours");
    QTest::newRow("every carrier changed") << "source"
                                           << "gRgRgR";
    QTest::newRow("two carriers kept their colour") << "halfmarked"
                                                    << "gRgCgC";
    QTest::newRow("no carrier changed") << "marked"
                                        << "gCgCgC";
  }

  void changesColours() {
    QFETCH(QString, source);
    QFETCH(QString, colours);
    Run({"source:" + source, "watermark", "encrypt"});
    Trigger("ShowChanges");
    auto* form = qobject_cast<TChangesForm*>(main->MdiArea()->activeSubWindow()->widget());
    QVERIFY(form);
    QCOMPARE(form->windowTitle(), QString("Changes"));
    QCOMPARE(form->Picture().size(), QSize(3, 2));
    QCOMPARE(Colours(form->Picture()), colours);
    QVERIFY(form->toolTip().contains("red: carrier changed, cyan: carrier kept its colour"));
  }

  // Two of the six pixels carry the height and width, which leaves 4 for the watermark. A 1 x 1
  // watermark uses 3 of 6, or 50 %.
  void reportTexts_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("source") << QStringList{"source"}
                            << QStringList{"Source            3 x 2, 6 pixels",
                                           "Capacity          4 watermark pixels, largest square 2 x 2"};
    QTest::newRow("source and watermark") << QStringList{"source", "watermark"}
                                          << QStringList{"Capacity          4 watermark pixels, largest square 2 x 2",
                                                         "Watermark         1 x 1, fits, uses 50.0000 % of the pixels"};
    // The three carriers change by (2, 4, 5), (1, 5, 4) and (0, 2, 2), so the largest changes are
    // 2, 5 and 5. Their squares add up to 95, and over 6 pixels of 3 channels that gives an MSE of
    // 95 / 18 = 5.277778.
    QTest::newRow("Encrypt") << QStringList{"source", "watermark", "encrypt"}
                             << QStringList{"Carriers used     3",
                                            "Pixels changed    3",
                                            "Largest change    R 2, G 5, B 5",
                                            "MSE               5.277778",
                                            "PSNR              40.91 dB",
                                            "SSIM              none (smaller than 11 x 11)"};
    // The source already holds every payload byte, so the error is 0 and the PSNR has no finite
    // value.
    QTest::newRow("Encrypt changing nothing") << QStringList{"source:marked", "watermark", "encrypt"}
                                              << QStringList{"Pixels changed    0", "MSE               0.000000",
                                                             "PSNR              \u221E (identical pictures)"};
    QTest::newRow("Decrypt") << QStringList{"source", "marked:marked", "decrypt"}
                             << QStringList{"Read size         1 x 1, the source could hold it"};
    QTest::newRow("Decrypt of a size too large")
        << QStringList{"source", "marked:toolarge", "decrypt"}
        << QStringList{"Read size         200 x 200, more than the source could hold"};
  }

  void reportTexts() {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, lines);
    // The report is opened before the steps, so it has to follow them as they happen.
    Trigger("ShowReport");
    QVERIFY(Dock()->isVisible());
    Run(steps);
    // Waits for the last line only; once it is there the others are checked at once. Each is
    // looked for with its line end, so "Pixels changed    3" cannot be satisfied by a longer
    // number.
    QTRY_VERIFY2(Dock()->Text().contains(lines.last()), qPrintable(Dock()->Text()));
    for (const QString& line : lines)
      QVERIFY2(Dock()->Text().contains(line + "\n"), qPrintable(line + "\n" + Dock()->Text()));
    // Each part only once its pictures are there.
    QCOMPARE(Dock()->Text().contains("Watermark "), steps.contains("watermark"));
    // Checked both ways: a part has to be missing when its step was not run, not merely present
    // when it was.
    QCOMPARE(Dock()->Text().contains("Last Encrypt"), steps.contains("encrypt"));
    QCOMPARE(Dock()->Text().contains("Read size"), steps.contains("decrypt"));
  }

  // While the report is hidden an Encrypt leaves its figures out, even after the waiting events
  // have run. Opening the report has to fill them in before Trigger returns, since the text is
  // then checked once and without waiting.
  void encryptFiguresWaitForTheReport() {
    QVERIFY(!Dock()->isVisible());
    QVERIFY(!Action("ShowReport")->isChecked());
    Run({"source", "watermark", "encrypt"});
    QCoreApplication::processEvents();
    QVERIFY(!Dock()->Text().contains("Carriers used"));
    Trigger("ShowReport");
    QVERIFY(Action("ShowReport")->isChecked());
    QVERIFY(Dock()->isFloating());
    QVERIFY(Dock()->Text().contains("Carriers used     3\n"));
    Dock()->close();
    // The action's check mark follows the dock also when the dock is closed by its own button and
    // not through the menu.
    QVERIFY(!Action("ShowReport")->isChecked());
    QCOMPARE(main->size(), QSize(731, 439 + main->menuBar()->sizeHint().height()));
  }
};

QTEST_MAIN(FigureViewsTest)
#include "FigureViewsTest.moc"
