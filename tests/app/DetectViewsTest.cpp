// "Can it be seen?" in the program: the View menu's Bit Plane and Histogram
// and the Report's Detectability part, on a picture of 4 x 2 pixels.
#include <QAbstractAxis>
#include <QAction>
#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineSeries>
#include <QMdiSubWindow>
#include <QTableWidget>
#include <QValueAxis>
#include <QtTest>

#include "../TestSupport.h"
#include "DesktopFixture.h"
#include "analysis/BitPlane.h"
#include "analysis/FiguresText.h"
#include "analysis/Histogram.h"
#include "analysis/StegoReport.h"
#include "app/histogram/HistogramWindow.h"
#include "app/pictures/ImageForm.h"
#include "app/pictures/PictureView.h"
#include "app/report/ReportDock.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Red 0 to 7 along the rows, green 255 minus that, blue 128 on the top row.
const std::vector<Rgb> kPicture = {{0, 255, 128}, {1, 254, 128}, {2, 253, 128}, {3, 252, 128},
                                   {4, 251, 0},   {5, 250, 0},   {6, 249, 0},   {7, 248, 0}};

}  // namespace

// Drives the bit plane, the histogram window and the report through the main window's actions and
// compares what they show with values worked out from kPicture or by the analysis functions. Each
// test gets fresh windows, a fresh session and its own folder from init, and cleanup takes them
// down again. The usual path is a file written by init, a Trigger that loads it, and then a look
// at labels, painted pixels, chart points or report text. QObject has to stay the first base, as
// moc requires.
class DetectViewsTest : public QObject, DesktopFixture {
  Q_OBJECT

 private:
  QString StatusPart(const char* name) const { return main->findChild<QLabel*>(name)->text(); }

  // Null when no window is current or when the current one holds something other than a picture,
  // so callers load a picture first.
  TImageForm* Current() const {
    QMdiSubWindow* sub = main->MdiArea()->currentSubWindow();
    return sub ? qobject_cast<TImageForm*>(sub->widget()) : nullptr;
  }

  // Trigger waits for the pass to end, so the session's source and embedded pictures can both be
  // read as soon as this returns.
  void LoadSourceAndEncrypt() {
    Trigger("OpenSource", "source.bmp");
    Trigger("OpenWatermark", "mark.bmp");
    Trigger("Encrypt");
  }

 private slots:
  // Runs before every test and every data row. Start comes first because it makes the folder that
  // File() points into.
  void init() {
    Start(false);
    MakeBitmap24(4, 2, kPicture).SaveToFile(File("source.bmp").toStdString());
    MakeGrey8(1, 1, [](int, int) { return 180; }).SaveToFile(File("mark.bmp").toStdString());
  }

  // Runs after a failed test too. Stop also checks that no top-level window is left, so a window
  // that outlives its owner fails the test that opened it.
  void cleanup() { Stop(); }

  void bitPlaneNeedsAPictureWindow() {
    QVERIFY(!Action("BitPlane")->isEnabled());
    QVERIFY(Action("BitPlane")->isCheckable());
    QCOMPARE(Action("BitPlane")->text(), QString("Bit &Plane"));
    Trigger("OpenSource", "source.bmp");
    QVERIFY(Action("BitPlane")->isEnabled());
    QVERIFY(!Action("BitPlane")->isChecked());
    QCOMPARE(StatusPart("PlaneText"), QString());
  }

  // Each row is a string of keys pressed in turn. A first Alt+arrow both turns the plane on at Red
  // bit 0 and makes its move: "u" gives Red bit 1, while "d" and "l" have nowhere to go and stay
  // at Red bit 0. Changing the channel keeps the bit: "rrul" goes Green 0, Blue 0, Blue 1, Green
  // 1. Turning the plane off forgets both, so "ruu0m" is back at Red bit 0.
  void planeKeys_data() {
    QTest::addColumn<QString>("keys");  // m: the menu item; u, d, r, l: Alt+arrow; 0: Alt+0
    QTest::addColumn<QString>("plane");
    QTest::newRow("turned on") << "m"
                               << "Red bit 0";
    QTest::newRow("turned off") << "mm"
                                << "";
    QTest::newRow("Alt+Up turns it on") << "u"
                                        << "Red bit 1";
    QTest::newRow("Alt+Up stops at 7") << "uuuuuuuuu"
                                       << "Red bit 7";
    QTest::newRow("Alt+Down stops at 0") << "mud"
                                         << "Red bit 0";
    QTest::newRow("Alt+Down turns it on") << "d"
                                          << "Red bit 0";
    QTest::newRow("through the channels") << "rr"
                                          << "Blue bit 0";
    QTest::newRow("Grey is the last") << "rrrrr"
                                      << "Grey bit 0";
    QTest::newRow("Red is the first") << "rrul"
                                      << "Green bit 1";
    QTest::newRow("no wrap to Grey") << "l"
                                     << "Red bit 0";
    QTest::newRow("Alt+0 turns it off") << "ruu0"
                                        << "";
    QTest::newRow("on again from Red bit 0") << "ruu0m"
                                             << "Red bit 0";
  }

  void planeKeys() {
    QFETCH(QString, keys);
    QFETCH(QString, plane);
    Trigger("OpenSource", "source.bmp");
    // Taken before the first key, to show below that neither the status text nor the zoom changes
    // with the plane.
    const QString status = main->StatusText();
    const QString zoom = StatusPart("ZoomText");
    const QHash<QChar, Qt::Key> alt = {
        {'u', Qt::Key_Up}, {'d', Qt::Key_Down}, {'r', Qt::Key_Right}, {'l', Qt::Key_Left}, {'0', Qt::Key_0}};
    // The arrows go to the picture window itself, while "m" goes through the menu action, so both
    // ways in act on the same plane.
    for (const QChar key : keys)
      if (key == 'm')
        Trigger("BitPlane");
      else
        QTest::keyClick(Current(), alt[key], Qt::AltModifier);
    QCOMPARE(StatusPart("PlaneText"), plane);
    QCOMPARE(Action("BitPlane")->isChecked(), !plane.isEmpty());
    QCOMPARE(main->StatusText(), status);
    QCOMPARE(StatusPart("ZoomText"), zoom);
  }

  // A pixel is white where the chosen bit of its channel is 1. Red runs 0 to 7, so bit 0
  // alternates and bit 2 is set from 4 on, the whole second row. Green is 255 minus red and so is
  // odd where red is even. Blue is 128 on the top row, which is bit 7 alone.
  void planePainted_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("bit");
    QTest::addColumn<QString>("white");  // per pixel, rows from the top
    QTest::newRow("Red bit 0") << 0 << 0 << "01010101";
    QTest::newRow("Red bit 2") << 0 << 2 << "00001111";
    QTest::newRow("Green bit 0") << 1 << 0 << "10101010";
    QTest::newRow("Blue bit 7") << 2 << 7 << "11110000";
    // Grey levels 164, 164, 164, 163 / 149, 148, 148, 148.
    QTest::newRow("Grey bit 0") << 3 << 0 << "00011000";
  }

  void planePainted() {
    QFETCH(int, channel);
    QFETCH(int, bit);
    QFETCH(QString, white);
    Trigger("OpenSource", "source.bmp");
    TImageForm* form = Current();
    form->SetClientSize(48, 32);
    form->View()->SetZoom(8);
    // The plane is reached by steps from Red bit 0: Blue bit 7 takes two presses of Right and
    // seven of Up. Red bit 0 itself needs no step, so no key would turn the plane on, and the menu
    // action does it instead.
    for (int c = 0; c < channel; ++c) QTest::keyClick(form, Qt::Key_Right, Qt::AltModifier);
    for (int b = 0; b < bit; ++b) QTest::keyClick(form, Qt::Key_Up, Qt::AltModifier);
    if (channel == 0 && bit == 0) Trigger("BitPlane");
    QCOMPARE(StatusPart("PlaneText"), QString::fromStdString(PlaneName(static_cast<TPlaneChannel>(channel), bit)));
    // Grabs what the viewport really paints, not the picture behind it, which stays unchanged and
    // is checked at the end.
    const QImage shown = form->View()->viewport()->grab().toImage();
    QString painted;
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 4; ++x) {
        // Samples the middle of each enlarged pixel, away from its neighbours' edges. Only pure
        // black or white passes, so blending or a tint fails here with the colour found.
        const QColor c = shown.pixelColor(form->View()->PixelRect({x, y}).center().toPoint());
        QVERIFY2(c == Qt::white || c == Qt::black,
                 qPrintable(c.name() + QString(" %1x%2 at ").arg(shown.width()).arg(shown.height()) +
                            QString::number(form->View()->PixelRect({x, y}).center().x())));
        painted += c == Qt::white ? '1' : '0';
      }
    QCOMPARE(painted, white);
    // The pixel under the mouse is still the picture's.
    const QPointF at = form->View()->PixelRect({1, 1}).center();
    // The event is sent straight to the viewport, so the test does not depend on where the real
    // pointer is. Column 1 of row 1 is the sixth pixel, with red 5, green 250 and blue 0, although
    // the plane paints it black or white.
    QMouseEvent move(QEvent::MouseMove, at, form->View()->viewport()->mapToGlobal(at), Qt::NoButton, {}, {});
    QCoreApplication::sendEvent(form->View()->viewport(), &move);
    QVERIFY2(StatusPart("PixelText").contains("R 5 G 250 B 0"), qPrintable(StatusPart("PixelText")));
    QCOMPARE(form->Picture().pixelColor(1, 1), QColor(5, 250, 0));
  }

  void histogramCounts() {
    LoadSourceAndEncrypt();
    Trigger("ShowHistogram");
    auto* window = main->findChild<THistogramWindow*>("HistogramWindow");
    QVERIFY(window && window->isWindow() && window->isVisible());
    QCOMPARE(window->windowTitle(), QString("Histogram"));
    auto* first = window->findChild<QComboBox*>("HistogramFirst");
    auto* second = window->findChild<QComboBox*>("HistogramSecond");
    QCOMPARE(first->currentText(), QString("Source Image"));
    QCOMPARE(second->currentText(), QString("Result Image"));
    const QList<QAbstractSeries*> series = window->Chart()->series();
    QCOMPARE(series.size(), 2);
    // Reads the points anew at each call, so it also serves after a box has changed. The series
    // list is fetched only once, which means the window has to refill its series and not replace
    // them.
    const auto counts = [&](int side) {
      QList<double> out;
      for (const QPointF& p : static_cast<QLineSeries*>(series[side])->points()) out.append(p.y());
      return out;
    };
    // Takes the channel as a pointer to member, so the same code gives the expected counts for red
    // and grey. They become doubles because chart points hold doubles.
    const auto expected = [](const TBitmap& picture, auto member) {
      const TChannelHistograms histograms = CountChannelValues(picture);
      QList<double> out;
      for (std::uint64_t n : histograms.*member) out.append(static_cast<double>(n));
      return out;
    };
    QCOMPARE(counts(0), expected(*session->Engine().Source(), &TChannelHistograms::r));
    QCOMPARE(counts(1), expected(*session->Engine().Embedded(), &TChannelHistograms::r));
    // A check that does not lean on CountChannelValues: each red value from 0 to 7 occurs in
    // exactly one of the eight pixels.
    QCOMPARE(counts(0).mid(0, 8), (QList<double>{1, 1, 1, 1, 1, 1, 1, 1}));
    window->findChild<QComboBox*>("HistogramChannel")->setCurrentText("Grey");
    QCOMPARE(counts(0), expected(*session->Engine().Source(), &TChannelHistograms::grey));
    auto* values = static_cast<QValueAxis*>(window->Chart()->axes(Qt::Horizontal).first());
    QCOMPARE(values->max(), 255.0);
    // Only the axis is narrowed, to the values 0 to 63.
    window->findChild<QCheckBox*>("HistogramDarkest")->setChecked(true);
    QCOMPARE(values->max(), 63.0);
    // The same picture on both sides, and the window comes back in front.
    second->setCurrentIndex(0);
    QCOMPARE(counts(1), counts(0));
    Trigger("ShowHistogram");
    QCOMPARE(main->findChildren<THistogramWindow*>().size(), 1);
  }

  // Opens the window before there are any pictures, so its lists and defaults have to follow what
  // is loaded later. Result Image gets a number only once there are two of them. The second box is
  // expected to choose the newest result, even though the Changes window was opened after it.
  void histogramNamesAndDefaults() {
    Trigger("ShowHistogram");
    auto* window = main->findChild<THistogramWindow*>("HistogramWindow");
    for (QAbstractAxis* axis : window->Chart()->axes()) QVERIFY(!axis->labelsVisible());  // nothing to count yet
    LoadSourceAndEncrypt();
    Trigger("Encrypt");  // a second Result Image
    QTRY_VERIFY(!session->PassRunning());
    Trigger("ShowChanges");  // the last window opened is no marked picture
    window->Refresh();
    auto* first = window->findChild<QComboBox*>("HistogramFirst");
    auto* second = window->findChild<QComboBox*>("HistogramSecond");
    QStringList names;
    for (int i = 0; i < first->count(); ++i) names << first->itemText(i);
    QCOMPARE(names, (QStringList{"Source Image", "WatermarkForm", "Result Image (1)", "Result Image (2)", "Changes"}));
    QCOMPARE(first->currentText(), QString("Source Image"));
    QCOMPARE(second->currentText(), QString("Result Image (2)"));
    for (QAbstractAxis* axis : window->Chart()->axes()) QVERIFY(axis->labelsVisible());
  }

  // The expected lines come from the same analysis functions, so this checks that the report shows
  // them whole and in order, not that the figures are right. The report is already open here and
  // has to pick up the new result by itself; the check is repeated until it does.
  void detectabilityAfterEncrypt() {
    Trigger("ShowReport");
    LoadSourceAndEncrypt();
    QStringList lines;
    for (const TFigureLine& line :
         DetectLines(EstimateChannels(*session->Engine().Source()), EstimateChannels(*session->Engine().Embedded())))
      lines << QString::fromStdString(LineText(line));
    auto* dock = main->findChild<TReportDock*>("ReportDock");
    QTRY_VERIFY2(dock->Text().contains(lines.join("\n") + "\n"), qPrintable(dock->Text()));
  }

  // With a source and no result, the part holds the estimates of the picture in the current
  // window, under that window's title.
  void detectabilityOfTheCurrentPicture() {
    Trigger("ShowReport");
    Trigger("OpenSource", "source.bmp");
    QStringList lines{QString::fromStdString(LineText({"Detectability", "Source Image"}))};
    for (const TFigureLine& line : EstimateLines(EstimateChannels(*session->Engine().Source())))
      lines << QString::fromStdString(LineText(line));
    auto* dock = main->findChild<TReportDock*>("ReportDock");
    QTRY_VERIFY2(dock->Text().contains(lines.join("\n") + "\n"), qPrintable(dock->Text()));
    // As a table, each figure saying what it measures.
    auto* table = dock->findChild<QTableWidget*>("DetectTable");
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("rs"));
    QVERIFY(table->horizontalHeaderItem(1)->toolTip().startsWith("RS: the share of pixels whose lowest bit"));
    QVERIFY(!table->item(0, 1)->toolTip().isEmpty());
    // A bit plane in the picture's place is no picture to estimate.
    Trigger("BitPlane");
    // Repeated, since the report may be brought up to date only after the action has returned. The
    // table is hidden with the text, so no old figures stay on view.
    QTRY_VERIFY2(!dock->Text().contains("Detectability"), qPrintable(dock->Text()));
    QVERIFY(table->isHidden());
  }
};

QTEST_MAIN(DetectViewsTest)
#include "DetectViewsTest.moc"
