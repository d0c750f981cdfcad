// A pixel and its lines: hovering describes it in the status bar, clicking
// selects its three lines, a line selects its pixel; and the zoom of the
// image windows.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include "../TestSupport.h"
#include "DesktopFixture.h"
#include "app/inspect/PixelInspector.h"
#include "app/lists/RecordListView.h"
#include "app/lists/ValueForm.h"
#include "app/pictures/EmbbedForm.h"
#include "app/pictures/OriginalForm.h"
#include "app/pictures/PictureView.h"
#include "app/pictures/WatermarkForm.h"
#include "app/session/Session.h"
#include "app/shell/FormCrypt.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Checks that a picture's pixels and the lines of the three value lists stay tied to each other in
// both directions, and how far and in what steps the image windows zoom. Prepare brings the
// session to one of three states; the tests then send mouse, wheel and menu input to the real
// widgets and read back selected rows, markers, label texts and zoom. Expected rows and texts come
// from a 3 by 2 picture small enough to rank by hand. Larger random pictures serve where something
// has to scroll.
enum class Lists { Empty, AfterEncrypt, AfterDecrypt };
// The order counts: SelectedRows and the rows of the data tables are read by these positions, 0
// for Unsort, 1 for Sort and 2 for NewPicture.
constexpr const char* kListNames[] = {"LB_RGB_Unsort", "LB_RGB_sort", "LB_RGB_New"};

}  // namespace

Q_DECLARE_METATYPE(Lists)

class InspectTest : public QObject, private DesktopFixture {
  Q_OBJECT

 private:
  void Load(TPictureKind kind, const QString& name, const TBitmap& bitmap) {
    bitmap.SaveToFile(File(name).toStdString());
    // An empty result means the picture was loaded; otherwise it holds the text of the refusal.
    QVERIFY(!session->Load(kind, File(name)));
  }

  // The worked example (or another source), then the command; waits until
  // the inverse of the ranking is built.
  void Prepare(Lists lists, const TBitmap& source = WorkedSource()) {
    Load(TPictureKind::Source, "source.bmp", source);
    if (lists == Lists::Empty) return;
    Load(TPictureKind::Watermark, "mark.bmp", MakeGrey8(1, 1, [](int, int) { return 180; }));
    QVERIFY(RunPass(TCommand::Encrypt));
    if (lists == Lists::AfterDecrypt) {
      // The marked picture is loaded while the watermark is still there. Through the menu this
      // order would be refused; here it leaves the watermark in place, so a later Encrypt, as in
      // lineSelectsItsPixel, can run without loading it again.
      QVERIFY(!session->SaveMarked(File("marked.bmp")));
      QVERIFY(!session->Load(TPictureKind::Embedded, File("marked.bmp")));
      QVERIFY(RunPass(TCommand::Decrypt));
    }
    // Asking for a rank sets off the building of the inverse, and rankingReady tells when it is
    // done. The spy hears only what is emitted after it exists, so the signal has to come out of
    // the event loop that wait runs, not out of this call.
    session->Inspector().RankOf(1);
    QSignalSpy ready(&session->Inspector(), &TPixelInspector::rankingReady);
    QVERIFY(ready.wait(5000));
  }

  static TBitmap WorkedSource() {
    // The values are 200, 20, 50, 5, 85 and 20, each the mean of red, green and blue: (255, 0, 0)
    // gives 85. Indices 2 and 6 tie at 20, and 2 ranks ahead of 6.
    return MakeBitmap24(3, 2, {{200, 200, 200}, {10, 20, 30}, {100, 50, 0}, {5, 5, 5}, {255, 0, 0}, {30, 20, 10}});
  }

  template <class Form>
  Form* Window() const {
    return main->findChild<Form*>();
  }
  TRecordListView* List(int i) const { return values->findChild<TRecordListView*>(kListNames[i]); }

  // The selected row of each list, -1 where none is.
  QList<int> SelectedRows() const {
    QList<int> rows;
    for (int i = 0; i < 3; ++i) {
      const QModelIndexList selected = List(i)->selectionModel()->selectedIndexes();
      rows << (selected.isEmpty() ? -1 : selected.first().row());
    }
    return rows;
  }

  void Click(TImageForm* form, QPoint pixel) {
    TPictureView* view = form->View();
    // PixelRect is in viewport coordinates and may be fractional. Rounding down keeps the click
    // inside: at zoom 1 a pixel from 3 to 4 has its centre at 3.5, which gives 3, while rounding
    // would give 4, the next pixel.
    const QPointF centre = view->PixelRect(pixel).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      QPoint(int(std::floor(centre.x())), int(std::floor(centre.y()))));
  }

  void Hover(TImageForm* form, QPoint pixel) {
    TPictureView* view = form->View();
    const QPointF at = view->PixelRect(pixel).center();
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton, {}, {});
    QCoreApplication::sendEvent(view->viewport(), &move);
  }

  QString StatusPart(const char* name) const { return main->findChild<QLabel*>(name)->text(); }

  // Every image window of the picture's size marks the pixel, the others none.
  void CheckMarkers(QSize size, std::optional<QPoint> pixel) {
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList()) {
      auto* form = qobject_cast<TImageForm*>(sub->widget());
      const bool described = form->Picture().size() == size;
      QCOMPARE(form->View()->Marker(), described ? pixel : std::nullopt);
      // Part of the pixel in view is enough. toAlignedRect widens the rectangle to whole screen
      // pixels: at zoom 1/16 a picture pixel is 0.0625 wide, and rounding could make it empty,
      // which intersects nothing.
      if (described && pixel)
        QVERIFY(form->View()->viewport()->rect().intersects(form->View()->PixelRect(*pixel).toAlignedRect()));
    }
  }

  void TriggerView(const char* name, int times = 1) {
    auto* action = main->findChild<QAction*>(name);
    // Enabled is checked once, before the first trigger. Triggering a disabled action does
    // nothing, so a count beyond the last zoom step just stays at the limit.
    QVERIFY2(action && action->isEnabled(), name);
    for (int i = 0; i < times; ++i) action->trigger();
  }

 private slots:
  void init() { Start(false); }

  void cleanup() { Stop(); }

  // The worked example ranks raster indices 4, 2, 6, 3, 5, 1. After Encrypt
  // NewPicture is in raster order, after Decrypt in ranking order.
  void pixelSelectsItsLines_data() {
    QTest::addColumn<Lists>("lists");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("encrypt, first") << Lists::AfterEncrypt << QPoint(0, 0) << QList<int>{0, 5, 0};
    // Pixel (2, 1) of a picture 3 wide has raster index 1 * 3 + 2 + 1 = 6, so row 5 of Unsort; it
    // is third in the ranking, so row 2 of Sort; NewPicture follows the raster here, so row 5
    // again.
    QTest::newRow("encrypt, last") << Lists::AfterEncrypt << QPoint(2, 1) << QList<int>{5, 2, 5};
    QTest::newRow("encrypt, darkest") << Lists::AfterEncrypt << QPoint(0, 1) << QList<int>{3, 0, 3};
    QTest::newRow("decrypt, first") << Lists::AfterDecrypt << QPoint(0, 0) << QList<int>{0, 5, 5};
    QTest::newRow("decrypt, last") << Lists::AfterDecrypt << QPoint(2, 1) << QList<int>{5, 2, 2};
    QTest::newRow("decrypt, darkest") << Lists::AfterDecrypt << QPoint(0, 1) << QList<int>{3, 0, 0};
  }

  void pixelSelectsItsLines() {
    QFETCH(Lists, lists);
    QFETCH(QPoint, pixel);
    QFETCH(QList<int>, rows);
    Prepare(lists);
    Window<TOriginalForm>()->View()->SetZoom(8);  // room to click
    Click(Window<TOriginalForm>(), pixel);
    QCOMPARE(SelectedRows(), rows);
    for (int i = 0; i < 3; ++i)
      QVERIFY(List(i)->viewport()->rect().intersects(List(i)->visualRect(List(i)->model()->index(rows[i], 0))));
    CheckMarkers(QSize(3, 2), pixel);
  }

  void lineSelectsItsPixel_data() {
    QTest::addColumn<Lists>("lists");
    QTest::addColumn<int>("list");
    QTest::addColumn<int>("row");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("encrypt, Unsort") << Lists::AfterEncrypt << 0 << 0 << QPoint(0, 0) << QList<int>{0, 5, 0};
    // The way back: row 2 of Sort is third in the ranking, raster index 6, and 6 - 1 = 5 splits
    // into column 5 % 3 = 2 and row 5 / 3 = 1.
    QTest::newRow("encrypt, Sort") << Lists::AfterEncrypt << 1 << 2 << QPoint(2, 1) << QList<int>{5, 2, 5};
    QTest::newRow("encrypt, NewPicture") << Lists::AfterEncrypt << 2 << 3 << QPoint(0, 1) << QList<int>{3, 0, 3};
    QTest::newRow("decrypt, Unsort") << Lists::AfterDecrypt << 0 << 3 << QPoint(0, 1) << QList<int>{3, 0, 0};
    QTest::newRow("decrypt, Sort") << Lists::AfterDecrypt << 1 << 5 << QPoint(0, 0) << QList<int>{0, 5, 5};
    QTest::newRow("decrypt, NewPicture") << Lists::AfterDecrypt << 2 << 2 << QPoint(2, 1) << QList<int>{5, 2, 2};
  }

  void lineSelectsItsPixel() {
    QFETCH(Lists, lists);
    QFETCH(int, list);
    QFETCH(int, row);
    QFETCH(QPoint, pixel);
    QFETCH(QList<int>, rows);
    Prepare(lists);
    // Lines are taken as 13 pixels high with the list scrolled to its top: row 5 covers y 65 to 77
    // and is hit at 71.
    QTest::mouseClick(List(list)->viewport(), Qt::LeftButton, {}, QPoint(20, row * 13 + 6));
    QCOMPARE(SelectedRows(), rows);
    CheckMarkers(QSize(3, 2), pixel);
    // A pass empties the lists and forgets the pixel.
    QVERIFY(RunPass(TCommand::Encrypt));
    QCOMPARE(SelectedRows(), (QList<int>{-1, -1, -1}));
    CheckMarkers(QSize(3, 2), std::nullopt);
  }

  void hoveredPixelIsDescribed_data() {
    QTest::addColumn<Lists>("lists");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<QString>("text");
    QTest::newRow("no lines") << Lists::Empty << "Source Image" << QPoint(2, 1)
                              << "x 2, y 1, index 6, R 30 G 20 B 10, value 20";
    QTest::newRow("encrypt") << Lists::AfterEncrypt << "Source Image" << QPoint(2, 1)
                             << "x 2, y 1, index 6, R 30 G 20 B 10, value 20, rank 2";
    // This pixel of the marked picture is (4, 0, 1), mean 5 / 3, shown rounded as 2. The rank is
    // that of the source pixel there, 5, the lowest value, and ranks count from 0 although indices
    // count from 1.
    QTest::newRow("carrier") << Lists::AfterEncrypt << "Result Image" << QPoint(0, 1)
                             << "x 0, y 1, index 4, R 4 G 0 B 1, value 2, rank 0";
    QTest::newRow("watermark") << Lists::AfterEncrypt << "WatermarkForm" << QPoint(0, 0)
                               << "x 0, y 0, index 1, R 180 G 180 B 180, value 180";
    QTest::newRow("decrypt") << Lists::AfterDecrypt << "Source Image" << QPoint(0, 0)
                             << "x 0, y 0, index 1, R 200 G 200 B 200, value 200, rank 5";
  }

  void hoveredPixelIsDescribed() {
    QFETCH(Lists, lists);
    QFETCH(QString, window);
    QFETCH(QPoint, pixel);
    QFETCH(QString, text);
    Prepare(lists);
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
      if (sub->widget()->windowTitle() == window) Hover(qobject_cast<TImageForm*>(sub->widget()), pixel);
    QCOMPARE(StatusPart("PixelText"), text);
    QCOMPARE(main->StatusText(), lists == Lists::Empty ? QString() : QString("Finished.."));
  }

  void zoomStepsAndLimits_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("times");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<QString>("text");
    QTest::newRow("in once") << "ZoomIn" << 1 << 1.5 << "Zoom 150 %";
    QTest::newRow("in to the top") << "ZoomIn" << 20 << 32.0 << "Zoom 3200 %";
    QTest::newRow("out once") << "ZoomOut" << 1 << 2.0 / 3 << "Zoom 66.67 %";
    QTest::newRow("out to the bottom") << "ZoomOut" << 20 << 1.0 / 16 << "Zoom 6.25 %";
  }

  void zoomStepsAndLimits() {
    QFETCH(QString, action);
    QFETCH(int, times);
    QFETCH(double, zoom);
    QFETCH(QString, text);
    Prepare(Lists::Empty);
    TPictureView* view = Window<TOriginalForm>()->View();
    QCOMPARE(StatusPart("ZoomText"), QString("Zoom 100 %"));
    TriggerView(qPrintable(action), times);
    QCOMPARE(view->Zoom(), zoom);
    QCOMPARE(StatusPart("ZoomText"), text);
    // The zoom shows only in the status bar. Windows are found by their title, in
    // hoveredPixelIsDescribed for one, so it must not change with the zoom.
    QCOMPARE(Window<TOriginalForm>()->windowTitle(), QString("Source Image"));
    TriggerView("NaturalSize");
    QCOMPARE(view->Zoom(), 1.0);
    QCOMPARE(StatusPart("ZoomText"), QString("Zoom 100 %"));
  }

  void viewMenuComesAfterTheMainWindowsOwnMenus() {
    QStringList bar;
    for (QAction* entry : main->menuBar()->actions()) bar << entry->text();
    QCOMPARE(bar.mid(0, 4), (QStringList{"&Load", "&Option", "&Save", "E&xit"}));
    QCOMPARE(bar.count("&View"), 1);
    QCOMPARE(main->findChild<QAction*>("ZoomIn")->shortcut(), QKeySequence("Ctrl++"));
    QCOMPARE(main->findChild<QAction*>("ZoomOut")->shortcut(), QKeySequence("Ctrl+-"));
    QCOMPARE(main->findChild<QAction*>("NaturalSize")->shortcut(), QKeySequence("Ctrl+0"));
    QCOMPARE(main->findChild<QAction*>("FitToWindow")->shortcut(), QKeySequence("Ctrl+9"));
    QVERIFY(!main->findChild<QAction*>("ZoomIn")->isEnabled());  // no image window yet
  }

  // Ctrl+wheel zooms around the mouse: the pixel under it stays under it.
  void wheelZoomsAroundTheMouse() {
    Prepare(Lists::Empty, RandomBitmap24(400, 300, 9));
    TPictureView* view = Window<TOriginalForm>()->View();
    const QPoint at(150, 100);
    const std::optional<QPoint> before = view->PixelAt(at);
    // Away from the picture there is no pixel, and comparing nothing with nothing would pass at
    // each notch.
    QVERIFY(before);
    for (int notch : {1, 1, 1, -1}) {
      QWheelEvent wheel(at, view->viewport()->mapToGlobal(at), {}, {0, 120 * notch}, Qt::NoButton, Qt::ControlModifier,
                        Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(view->viewport(), &wheel);
      QCOMPARE(view->PixelAt(at), before);
    }
    QCOMPARE(view->Zoom(), 2.0);  // 1.5, 2, 3, then back
  }

  // Where the picture is drawn, in the MDI area's view.
  static QRect DrawnInArea(TPictureView* view, QMdiArea* area) {
    const QRect drawn =
        QRectF(view->PixelRect({0, 0}).topLeft(), QSizeF(view->PictureSize()) * view->Zoom()).toAlignedRect();
    return QRect(view->viewport()->mapTo(area->viewport(), drawn.topLeft()), drawn.size());
  }

  // A picture much larger than the area: zooming out with the keys keeps it
  // in sight, down to 1/16, where Zoom Out turns off; Fit to Window shows it
  // whole; Zoom In turns off at 32 times.
  void zoomKeepsALargePictureInSight() {
    main->resize(480, 400);
    Prepare(Lists::Empty, RandomBitmap24(1200, 900, 4));
    TPictureView* view = Window<TOriginalForm>()->View();
    QMdiArea* area = main->MdiArea();
    const QRect sight = area->viewport()->rect();
    for (double zoom : {2.0 / 3, 0.5, 1.0 / 3, 0.25, 1.0 / 6, 0.125, 1.0 / 12, 0.0625}) {
      TriggerView("ZoomOut");
      QCOMPARE(view->Zoom(), zoom);
      // Most of what can be seen of it is seen.
      const QRect drawn = DrawnInArea(view, area), seen = drawn.intersected(sight);
      // No more can be seen than the smaller of picture and area in each direction, and half of
      // that is asked for: at zoom 1/16 the picture is 75 by about 57, so at least 38 by 29 must
      // be in sight.
      const QSize most = drawn.size().boundedTo(sight.size());
      QVERIFY2(2 * seen.width() >= most.width() && 2 * seen.height() >= most.height(),
               qPrintable(QString::number(zoom)));
    }
    QVERIFY(!Action("ZoomOut")->isEnabled());
    QVERIFY(Action("ZoomIn")->isEnabled());
    TriggerView("NaturalSize");
    TriggerView("FitToWindow");
    // The main window is 480 wide and the picture 1200, so showing it whole needs a zoom of at
    // most 480 / 1200 = 0.4.
    QVERIFY(view->Zoom() < 0.5);
    QVERIFY(sight.contains(DrawnInArea(view, area)));
    for (int i = 0; i < 20 && Action("ZoomIn")->isEnabled(); ++i) TriggerView("ZoomIn");
    QCOMPARE(view->Zoom(), 32.0);
    QVERIFY(Action("ZoomOut")->isEnabled());
  }

  // A pixel far from the view is scrolled into it, at the smallest and the
  // largest zoom as at natural size.
  void markerScrollsThePixelIntoView_data() {
    QTest::addColumn<int>("step");
    QTest::newRow("1/16") << 0;
    QTest::newRow("natural") << TPictureView::kNaturalStep;
    QTest::newRow("32") << static_cast<int>(std::size(TPictureView::kZooms)) - 1;
  }

  void markerScrollsThePixelIntoView() {
    QFETCH(int, step);
    Prepare(Lists::AfterEncrypt, RandomBitmap24(400, 300, 5));
    for (TImageForm* form : main->findChildren<TImageForm*>()) form->View()->SetZoomStep(step);
    const QPoint far(399, 299);
    // The first line puts the marker at the top left corner, so reaching the bottom right one
    // afterwards takes a real scroll wherever the picture is larger than its view.
    QTest::mouseClick(List(0)->viewport(), Qt::LeftButton, {}, QPoint(20, 6));
    CheckMarkers(QSize(400, 300), QPoint(0, 0));
    // Indices count from 1, so 300 * 400 is the last pixel, (399, 299), and its line in Unsort is
    // row 119999.
    session->Inspector().SelectPixel(300 * 400);
    CheckMarkers(QSize(400, 300), far);
    QCOMPARE(SelectedRows().value(0), 300 * 400 - 1);
  }
};

QTEST_MAIN(InspectTest)
#include "InspectTest.moc"
