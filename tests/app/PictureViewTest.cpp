// A picture window's view: dragged, it scrolls; its zoom steps about sqrt 2
// apart, by the buttons, Ctrl+wheel and a typed percentage.
#include <QLineEdit>
#include <QScrollBar>
#include <QtTest>

#include "app/pictures/PictureView.h"

using namespace tessaly;

// Each test builds its own TPictureView, so no scroll position or zoom passes from one to the
// next. Mouse and wheel events go to the viewport, typed text goes to the child field ZoomField,
// and results are read back from the scroll bars, the cursor and Zoom(). Qt Test runs a slot once
// for each row of the slot with the same name plus _data.
class PictureViewTest : public QObject {
  Q_OBJECT
 private slots:
  void dragPans() {
    QFETCH(Qt::MouseButton, button);
    TPictureView view(Qt::AlignCenter);
    // At 400 x 300 the picture overflows the 100 x 80 view both ways, so the bars can take the
    // value 100 and still move either way.
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::gray);
    view.SetPicture(picture);
    view.resize(100, 80);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.horizontalScrollBar()->setValue(100);
    view.verticalScrollBar()->setValue(100);
    QWidget* port = view.viewport();
    QTest::mousePress(port, button, {}, QPoint(50, 40));
    QTest::mouseMove(port, QPoint(30, 50));  // QTest::mouseMove keeps no button held
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 50), port->mapToGlobal(QPointF(30, 50)), Qt::NoButton, button, {});
    QCoreApplication::sendEvent(port, &move);
    QCOMPARE(port->cursor().shape(), Qt::ClosedHandCursor);
    // The mouse went from (50, 40) to (30, 50): 20 left gives 100 + 20 = 120 across, 10 down gives
    // 100 - 10 = 90.
    QCOMPARE(view.horizontalScrollBar()->value(), 120);  // the picture follows the mouse
    QCOMPARE(view.verticalScrollBar()->value(), 90);
    QTest::mouseRelease(port, button, {}, QPoint(30, 50));
    QCOMPARE(port->cursor().shape(), Qt::CrossCursor);
  }
  void dragPans_data() {
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::newRow("left") << Qt::LeftButton;
    QTest::newRow("middle") << Qt::MiddleButton;
  }

  void zoomSteps() {
    TPictureView view(Qt::AlignCenter);
    QCOMPARE(TPictureView::kZooms[TPictureView::kNaturalStep], 1.0);
    for (std::size_t i = 1; i < std::size(TPictureView::kZooms); ++i) {
      const double ratio = TPictureView::kZooms[i] / TPictureView::kZooms[i - 1];
      QVERIFY2(ratio >= 1.3 && ratio <= 1.55, qPrintable(QString::number(i)));
    }
    QCOMPARE(view.Zoom(), 1.0);
    view.ZoomIn();
    QCOMPARE(view.Zoom(), 1.5);
    view.ZoomOut();
    view.ZoomOut();
    QCOMPARE(view.Zoom(), 2.0 / 3);
    // Ctrl+wheel takes the same steps.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), {}, QPoint(0, 240), Qt::NoButton, Qt::ControlModifier,
                      Qt::NoScrollPhase, false);
    // The wheel turns by 240, two notches of 120, so the zoom climbs two steps: 2/3 to 1 to 1.5.
    QCoreApplication::sendEvent(view.viewport(), &wheel);
    QCOMPARE(view.Zoom(), 1.5);
    view.SetZoom(32);
    QVERIFY(!view.CanZoomIn());
    view.SetZoom(1.0 / 16);
    QVERIFY(!view.CanZoomOut());
  }

  void typedZoom() {
    QFETCH(QString, typed);
    QFETCH(double, zoom);
    TPictureView view(Qt::AlignCenter);
    // Starting at 2 makes refused text visible: "big" and "-50" must leave this zoom and put "200
    // %" back in the field.
    view.SetZoom(2);
    auto* field = view.findChild<QLineEdit*>("ZoomField");
    QVERIFY(field);
    QCOMPARE(field->text(), QString("200 %"));
    field->setText(typed);
    // setText alone does not emit editingFinished, so the test emits it as Enter would.
    emit field->editingFinished();
    QCOMPARE(view.Zoom(), zoom);
    QCOMPARE(field->text(), ZoomText(zoom));
  }
  void typedZoom_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("zoom");
    QTest::newRow("percent") << "125 %" << 1.25;
    QTest::newRow("bare number") << "50" << 0.5;
    QTest::newRow("above the last step") << "9000%" << 32.0;
    // 1 % is 0.01, below the lowest zoom of 1/16, so it is raised to that.
    QTest::newRow("below the first step") << "1" << 1.0 / 16;
    QTest::newRow("no number") << "big" << 2.0;
    QTest::newRow("negative") << "-50" << 2.0;
  }
};

QTEST_MAIN(PictureViewTest)
#include "PictureViewTest.moc"
