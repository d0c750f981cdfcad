// The TransValue window's layout and the list model behind its lists.
#include <QAbstractItemModelTester>
#include <QLabel>
#include <QScrollBar>
#include <QtTest>

#include "app/lists/RecordListModel.h"
#include "app/lists/RecordListView.h"
#include "app/lists/ValueForm.h"
#include "app/session/Session.h"

using namespace tessaly;

// Checks the TransValue window's fixed layout, then the model and view that its lists are built
// on. The window tests create a TSession first and a TValueForm on it, so the form is destroyed
// before the session it refers to. The model tests need no window: they fill a TRecordList
// directly and call Sync, since changes to the list reach the model's rows only then. The last
// test adds a TRecordListView and checks its scrolling, hit testing and selection on three million
// rows.
class TransValueTest : public QObject {
  Q_OBJECT

  static QAbstractItemView* List(const TValueForm& form, const char* name) {
    return form.findChild<QAbstractItemView*>(name);
  }

 private slots:
  void layoutIsExact_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QPoint>("at");
    // The spaces in the captions count, as the test compares the text exactly.
    const struct {
      const char *name, *caption;
      int left, top;
    } labels[] = {
        {"Label16", "Unsort", 96, 9},      {"Label17", "Sort", 311, 9},       {"Label22", "NewPicture", 527, 10},
        {"Label6", "   Index   ", 21, 33}, {"Label7", " Value ", 83, 33},     {"Label8", "  R  ", 127, 33},
        {"Label9", "  G  ", 155, 33},      {"Label10", "   B  ", 182, 33},    {"Label12", "  Value  ", 240, 34},
        {"Label13", "  R  ", 289, 34},     {"Label14", "  G  ", 315, 34},     {"Label15", "   B  ", 341, 34},
        {"Label11", " Index ", 384, 34},   {"Label18", "  Index  ", 457, 35}, {"Label19", " Value ", 519, 35},
        {"Label20", "  R  ", 564, 35},     {"Label21", "  G  ", 588, 35},     {"Label23", "   B  ", 614, 35},
    };
    for (const auto& l : labels) QTest::newRow(l.name) << l.name << l.caption << QPoint(l.left, l.top);
  }

  void layoutIsExact() {
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QPoint, at);
    TSession session;
    TValueForm form(session);
    form.show();
    auto* label = form.findChild<QLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), caption);
    QCOMPARE(label->pos(), at);
    QCOMPARE(label->height(), 16);
    QVERIFY(label->font().underline());
    // pixelSize is -1 for a font set in points, so this also requires that the size was given in
    // pixels.
    QCOMPARE(label->font().pixelSize(), 13);
  }

  void listsStayPutWhenResized() {
    TSession session;
    TValueForm form(session);
    form.show();
    QCOMPARE(form.windowTitle(), QString("TransValue"));
    QVERIFY(form.isVisible());
    const QRect expected[] = {{18, 51, 214, 390}, {237, 52, 211, 390}, {453, 53, 216, 390}};
    QAbstractItemView* lists[] = {List(form, "LB_RGB_Unsort"), List(form, "LB_RGB_sort"), List(form, "LB_RGB_New")};
    // Far smaller than the lists need: the right one ends at x 669 and y 443. A layout that
    // followed the window would move or squeeze them.
    form.resize(300, 200);
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(lists[i]->geometry(), expected[i]);
      QCOMPARE(lists[i]->model()->rowCount(), 0);
      QCOMPARE(lists[i]->font().pixelSize(), 11);
    }
    QCOMPARE(form.findChild<QLabel*>("Label6")->pos(), QPoint(21, 33));
  }

  void rowsAreThirteenPixelsHigh() {
    TSession session;
    TValueForm form(session);
    form.show();
    session.SortList().Items.Add("005 005 005 005 0000000004");
    session.SortList().Items.Add("020 010 020 030 0000000002");
    // Without this the model would still have no rows, and index(1, 0) below would be invalid.
    form.SyncLists();
    const QModelIndex second = List(form, "LB_RGB_sort")->model()->index(1, 0);
    QCOMPARE(List(form, "LB_RGB_sort")->visualRect(second).height(), 13);
    QCOMPARE(second.data().toString(), QString("020 010 020 030 0000000002"));
  }

  // Appends are announced as one insertion per Sync; sorting and clearing as
  // a reset. The model tester checks every announcement.
  void modelAnnouncesBatches() {
    TRecordList list;
    TRecordListModel model(list);
    // Attached while the model is still empty, so that it follows every change from the first
    // insertion on.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    for (std::uint32_t i = 0; i < 1000; ++i) list.AddValueFirst({static_cast<std::uint8_t>(i % 7), 1, 2, 3, i + 1});
    model.Sync();
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(model.rowCount(), 1000);
    for (std::uint32_t i = 1000; i < 1500; ++i) list.AddValueFirst({0, 0, 0, 0, i + 1});
    model.Sync();
    QCOMPARE(inserted.count(), 2);
    // Arguments 1 and 2 of rowsInserted are the first and last new row, both inclusive: 1000 to
    // 1499 for 500 records.
    QCOMPARE(inserted.last().at(1).toInt(), 1000);
    QCOMPARE(inserted.last().at(2).toInt(), 1499);
    // Nothing was added since the last Sync, so no signal may follow.
    model.Sync();
    QCOMPARE(inserted.count(), 2);
    list.SetSorted(true);
    model.Sync();
    QCOMPARE(reset.count(), 1);
    // The first batch has 1, 2, 3 after its value, so the all-zero records of the second batch
    // sort before it. The lowest index among them is 1001, from i = 1000.
    QCOMPARE(model.index(0, 0).data().toString(), QString("000 000 000 000 0000001001"));
    list.Clear();
    model.Sync();
    QCOMPARE(reset.count(), 2);
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.index(0, 0).data().isValid());
  }

  // A list of millions of lines: rows are found by arithmetic, the scroll
  // bar counts rows, and appending keeps the view where it is.
  void longListScrollsFindsAndSelectsRows() {
    TRecordList list;
    constexpr int kLines = 3'000'000;
    // Room for all lines is set aside before the loop fills them in.
    list.Items.SetCapacity(kLines);
    for (std::uint32_t i = 0; i < kLines; ++i) list.AddIndexFirst({i + 1, 1, 2, 3, 4});
    TRecordListModel model(list);
    TRecordListView view(13);
    view.setModel(&model);
    view.resize(214, 390);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    model.Sync();
    QCoreApplication::processEvents();

    // Computed from the viewport, not from the view's 390 pixels, because a frame would take some
    // of the height. Only whole rows count: a viewport of 388 pixels gives 29.
    const int visible = view.viewport()->height() / 13;
    QCOMPARE(view.verticalScrollBar()->maximum(), kLines - visible);
    QCOMPARE(view.verticalScrollBar()->pageStep(), visible);

    // Each visible row is where indexAt finds it.
    for (int row : {0, 1, visible - 1}) {
      const QModelIndex index = model.index(row, 0);
      // Holds only while the view is at the top, where row 0 starts at y 0.
      QCOMPARE(view.visualRect(index).top(), row * 13);
      QCOMPARE(view.indexAt(view.visualRect(index).center()), index);
    }

    // Keyboard: End goes to the last line and scrolls it into view.
    view.setFocus();
    view.setCurrentIndex(model.index(0, 0));
    QTest::keyClick(&view, Qt::Key_End);
    QCOMPARE(view.currentIndex().row(), kLines - 1);
    QCOMPARE(view.TopRow(), kLines - visible);
    // The point is inside the last whole row on screen. Line numbers start at 1, so row 2,999,999
    // reads 0003000000.
    QCOMPARE(view.indexAt(QPoint(5, (visible - 1) * 13 + 6)).data().toString(), QString("0003000000 001 002 003 004"));
    QTest::keyClick(&view, Qt::Key_PageUp);
    QCOMPARE(view.currentIndex().row(), kLines - 1 - visible);

    // A click selects the line under the mouse.
    view.scrollTo(model.index(1'500'000, 0), QAbstractItemView::PositionAtTop);
    QCOMPARE(view.TopRow(), 1'500'000);
    // y is 31, which falls in the third visible row (26 to 38), hence row 1,500,002 with row
    // 1,500,000 at the top.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, QPoint(20, 2 * 13 + 5));
    QCOMPARE(view.selectionModel()->selectedIndexes().value(0).row(), 1'500'002);

    // Lines appended below leave the view where it was.
    for (std::uint32_t i = kLines; i < kLines + 1000; ++i) list.AddIndexFirst({i + 1, 0, 0, 0, 0});
    model.Sync();
    QCOMPARE(view.TopRow(), 1'500'000);
    QCOMPARE(view.verticalScrollBar()->maximum(), kLines + 1000 - visible);

    // A reset (sorting, clearing) starts over at the top.
    list.Clear();
    model.Sync();
    // A maximum of 0 means that there is nothing left to scroll.
    QCOMPARE(view.verticalScrollBar()->maximum(), 0);
    QVERIFY(!view.indexAt(QPoint(5, 5)).isValid());
  }
};

QTEST_MAIN(TransValueTest)
#include "TransValueTest.moc"
