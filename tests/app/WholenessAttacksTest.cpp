// The wholeness warning after Decrypt, "Check Marked Picture" and the Attacks
// window, driven through the main window's real menu actions on small pictures.
#include <QChartView>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QThreadPool>
#include <QtTest>
#include <algorithm>

#include "../TestSupport.h"
#include "DesktopFixture.h"
#include "analysis/Wholeness.h"
#include "app/attacks/AttackBenchCommand.h"
#include "app/attacks/AttackChart.h"
#include "app/attacks/AttackedForm.h"
#include "app/attacks/RebuiltForm.h"
#include "app/report/MarkedCheck.h"
#include "app/report/ReportDock.h"
#include "app/shell/ElidedLabel.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Ranked, the carriers are raster indices 4, 2 and 6; kMarked is kSource
// with a 1 x 1 watermark of 180 hidden in them.
const std::vector<Rgb> kSource = {{200, 200, 200}, {10, 20, 30}, {100, 50, 0}, {5, 5, 5}, {255, 0, 0}, {30, 20, 10}};
// Raster indices count from 1, so the second, fourth and sixth pixels differ from kSource and the
// other three are equal to it.
const std::vector<Rgb> kMarked = {{200, 200, 200}, {8, 16, 25}, {100, 50, 0}, {4, 0, 1}, {255, 0, 0}, {30, 22, 12}};
// Pixels 1 and 3, which carry nothing, changed after marking.
const std::vector<Rgb> kTampered = {{100, 200, 200}, {8, 16, 25}, {100, 51, 0}, {4, 0, 1}, {255, 0, 0}, {30, 22, 12}};

}  // namespace

// Each test opens small pictures that init has written and works through menu actions or the
// Attacks window's own methods. Checks and attack runs work in the background, so results are
// polled with the QTRY macros, which keep the event loop turning. Waiting for the thread pool
// alone ends the work but doesn't handle the events it has posted to the main thread.
class WholenessAttacksTest : public QObject, DesktopFixture {
  Q_OBJECT

 private:
  TReportDock* Dock() const { return main->findChild<TReportDock*>("ReportDock"); }
  // This is the label's full text, even when the status bar has room for only part of it.
  QString Warning() const { return main->findChild<QLabel*>("WholenessText")->text(); }
  template <class Form>
  Form* Active() const {
    // Null when no sub-window is active or when it holds another kind of form, so a test can poll
    // this until the expected window comes up.
    QMdiSubWindow* sub = main->MdiArea()->activeSubWindow();
    return sub ? qobject_cast<Form*>(sub->widget()) : nullptr;
  }

  // Opens the Attacks window with just the given families ticked, or returns null if the command
  // didn't show it.
  TAttackForm* OpenAttacks(const QStringList& families) {
    Trigger("ShowAttacks");
    auto* form = main->findChild<TAttackForm*>("AttackForm");
    if (!form || !form->isVisible()) return nullptr;
    // A family's name is the check box's object name without its first seven characters. Boxes not
    // asked for are unticked, so a choice left from an earlier opening can't add rows.
    for (QCheckBox* check : form->findChildren<QCheckBox*>())
      check->setChecked(families.contains(check->objectName().mid(7)));
    return form;
  }

 private slots:
  void init() {
    Start(false);
    // The first pair is spelled out because it fixes the type of the whole list. At 3 x 2, raster
    // indices 1 to 3 are the top row and 4 to 6 the bottom row.
    for (const auto& [name, pixels] : {std::pair{"source", kSource}, {"marked", kMarked}, {"tampered", kTampered}})
      MakeBitmap24(3, 2, pixels).SaveToFile(File(QString(name) + ".bmp").toStdString());
    MakeGrey8(1, 1, [](int, int) { return 180; }).SaveToFile(File("mark.bmp").toStdString());
    RandomBitmap24(16, 16, 7).SaveToFile(File("large.bmp").toStdString());
    // The four greys are 0, 60, 120 and 180.
    MakeGrey8(2, 2, [](int x, int y) { return 60 * (x + 2 * y); }).SaveToFile(File("mark2.bmp").toStdString());
  }

  void cleanup() { Stop(); }

  void decryptWarning_data() {
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("warning");
    QTest::newRow("untouched") << "marked" << QString();
    QTest::newRow("changed outside the carriers") << "tampered" << QString::fromStdString(NotWholeWarning(2));
  }

  void decryptWarning() {
    QFETCH(QString, marked);
    QFETCH(QString, warning);
    Trigger("OpenSource", "source.bmp");
    Trigger("OpenEmbbed", marked + ".bmp");
    Trigger("Decrypt");
    // The pass ends the same way in both cases, as the changed pixels carry nothing; the warning
    // is the only sign of the change.
    QCOMPARE(main->StatusText(), QString("Finished.."));
    // The check runs in the background once the pass is over.
    QThreadPool::globalInstance()->waitForDone();
    QTRY_COMPARE(Warning(), warning);
    QCOMPARE(Dock()->isVisible(), !warning.isEmpty());
    // One line for both cases: a warning must appear in the Report, and without one the Report
    // must not speak of a difference.
    QCOMPARE(Dock()->Text().contains(warning.isEmpty() ? "differs from the source" : warning), !warning.isEmpty());
    // The status bar shows as much as fits, the whole text in the tooltip; a
    // click shows the Report.
    auto* label = main->findChild<TElidedLabel*>("WholenessText");
    QCOMPARE(label->toolTip(), warning);
    if (!warning.isEmpty()) {
      // Half the needed width forces the label to shorten its text. It then ends in an ellipsis
      // (0x2026), and what comes before that must be the start of the warning.
      label->setFixedWidth(label->fontMetrics().horizontalAdvance(warning) / 2);
      QVERIFY(label->ShownText().endsWith(QChar(0x2026)));
      QVERIFY(warning.startsWith(label->ShownText().chopped(1)));
      // Hidden first, so that the click has to bring it back.
      Dock()->hide();
      QTest::mouseClick(label, Qt::LeftButton);
      QVERIFY(Dock()->isVisible());
    }
    // The next pass starts without it.
    Trigger("Decrypt");
    QThreadPool::globalInstance()->waitForDone();
    QTRY_COMPARE(Warning(), warning);
    CloseAll();
    Trigger("OpenSource", "source.bmp");
    QCOMPARE(Warning(), QString());
  }

  void checkMarkedPicture_data() {
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("counts");
    QTest::newRow("whole") << "marked"
                           << "Tampered pixels       0\nTampered box          none\n";
    // The box spans all changed pixels: (0, 0) and (2, 0) give 3 x 1, although the pixel between
    // them is unchanged.
    QTest::newRow("two pixels") << "tampered"
                                << "Tampered pixels       2\nTampered box          x 0, y 0, 3 x 1\n";
  }

  void checkMarkedPicture() {
    QFETCH(QString, marked);
    QFETCH(QString, counts);
    QVERIFY(!Action("CheckMarked")->isEnabled());
    Trigger("OpenSource", "source.bmp");
    // A source alone isn't enough; the check needs a marked picture to compare with it.
    QVERIFY(!Action("CheckMarked")->isEnabled());
    Trigger("OpenEmbbed", marked + ".bmp");
    Trigger("CheckMarked");
    // The check runs in the background; the map opens when it is done.
    QTRY_VERIFY(Active<TTamperForm>());
    auto* form = Active<TTamperForm>();
    QCOMPARE(form->windowTitle(), QString("Tamper Map"));
    const QImage map = form->Picture();
    QCOMPARE(map.size(), QSize(3, 2));
    const bool tampered = marked == "tampered";
    // Both sides are booleans: the pixel must be red when the picture was tampered with and must
    // not be red when it is whole.
    QCOMPARE(map.pixelColor(0, 0) == QColor(255, 0, 0), tampered);
    QCOMPARE(map.pixelColor(2, 0) == QColor(255, 0, 0), tampered);
    // Raster index 4 is a carrier. Marking changed it from (5, 5, 5) to (4, 0, 1), yet it isn't
    // shown as tampered.
    QCOMPARE(map.pixelColor(0, 1), QColor(2, 2, 2));  // grey 5, halved
    QVERIFY(Dock()->isVisible());
    QVERIFY2(Dock()->Text().contains(counts), qPrintable(Dock()->Text()));
  }

  void attacksRunAndExport() {
    QVERIFY(!Action("ShowAttacks")->isEnabled());
    Trigger("OpenSource", "large.bmp");
    Trigger("OpenWatermark", "mark2.bmp");
    Trigger("Encrypt");
    TAttackForm* form = OpenAttacks({"resave", "lowbits"});
    QVERIFY(form);
    QVERIFY(form->isWindow());
    form->Run();
    QTRY_VERIFY_WITH_TIMEOUT(!form->Running(), 60000);
    auto* table = form->findChild<QTableWidget*>("AttackTable");
    // One row for resave, which takes no strength, and two for lowbits.
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->columnCount(), 11);  // the bench's columns, then the scheme
    QCOMPARE(table->horizontalHeaderItem(4)->text(), QString("bitErrorRate"));
    QCOMPARE(table->item(0, 0)->text(), QString("resave"));
    // Columns 0 to 8 follow the order of the CSV header below, so 8 is "exact": the watermark came
    // back unharmed.
    QCOMPARE(table->item(0, 8)->text(), QString("true"));
    QCOMPARE(table->item(1, 1)->data(Qt::DisplayRole).toDouble(), 1.0);
    // A column's numbers in one form; an empty cell says why.
    auto* bitErrorRates = qobject_cast<QStyledItemDelegate*>(table->itemDelegateForColumn(4));
    QVERIFY(bitErrorRates);
    // The delegate is asked directly, so the format of a very small rate is checked whether or not
    // this run produced one.
    QCOMPARE(bitErrorRates->displayText(8.09426e-05, QLocale()), QString("0.000081"));
    QCOMPARE(table->item(0, 1)->toolTip(), QString("none: the attack takes no strength"));
    // The re-saved picture equals the marked one, and PSNR has no finite value for equal pictures,
    // so the cell is empty.
    QVERIFY(table->item(0, 2)->toolTip().startsWith("identical"));
    QVERIFY(!table->item(0, 0)->icon().isNull());  // the rebuilt watermark beside its row

    // The answer must be queued before the export asks for it, because an empty queue counts as a
    // cancel.
    dialogs->nextFiles.push_back(File("attacks.csv"));
    form->ExportCsv();
    QFile csv(File("attacks.csv"));
    QVERIFY(csv.open(QIODevice::ReadOnly));
    // SkipEmptyParts drops the empty piece after a final line break, which leaves the header and
    // three rows.
    const QStringList lines = QString(csv.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QString("attack,strength,psnr,ssim,bitErrorRate,nc,ncc,header,exact"));
    // The two commas in a row are the empty strength; the last two fields are "header" and
    // "exact".
    QVERIFY2(lines[1].startsWith("resave,,") && lines[1].endsWith(",true,true"), qPrintable(lines[1]));
    QVERIFY(lines[2].startsWith("lowbits,1,"));

    // The exported chart's title names the source.
    QVERIFY(ExportTitle(*form->findChild<QChartView*>("AttackChart")->chart(), QDateTime::currentDateTime())
                .contains("large.bmp"));
    for (bool svg : {false, true}) {
      const QString name = svg ? "chart.svg" : "chart.png";
      dialogs->nextFiles.push_back(File(name));
      // Queued for the PNG only, since a number that nobody asks for would stay in the queue for a
      // later question.
      if (!svg) dialogs->nextNumbers.push_back(600);  // the PNG's width
      form->ExportChart(svg);
      QVERIFY(QFileInfo(File(name)).size() > 0);
    }

    form->OpenRow(0);
    auto* rebuilt = Active<TRebuiltForm>();
    QVERIFY(rebuilt);
    QCOMPARE(rebuilt->windowTitle(), QString("Rebuilt Watermark \u2014 resave"));
    form->OpenRow(1);
    QCOMPARE(main->findChildren<TAttackedForm*>().last()->windowTitle(), QString("Attacked Picture \u2014 lowbits 1"));
    // Still the window of row 0: opening row 1 must not have closed it. Its size is that of
    // mark2.bmp.
    QCOMPARE(rebuilt->PictureSize(), QSize(2, 2));
    QVERIFY(main->MdiArea()->subWindowList().size() >= 4);
  }

  // The Attacks window, or the whole program, closed while a run goes on:
  // the run is cancelled and ends in the background, reporting to no one.
  void closingDuringARun_data() {
    QTest::addColumn<bool>("program");
    QTest::newRow("the Attacks window") << false;
    QTest::newRow("the program") << true;
  }

  void closingDuringARun() {
    QFETCH(bool, program);
    // A larger picture and seven families keep the run busy long enough to be closed in the
    // middle.
    RandomBitmap24(300, 200, 3).SaveToFile(File("big.bmp").toStdString());
    Trigger("OpenSource", "big.bmp");
    Trigger("OpenWatermark", "mark2.bmp");
    TAttackForm* form = OpenAttacks({"resave", "jpeg", "noise", "blur", "crop", "scale", "rotate"});
    QVERIFY(form);
    form->Run();
    QVERIFY(form->Running());
    if (program) {
      // cleanup calls Stop once more after this, so Stop has to bear a second call.
      Stop();
    } else {
      QPointer<TAttackForm> gone(form);
      form->close();
      // The closed form is deleted by a deferred event, which is delivered here by hand. The
      // QPointer then turns null, which proves that the form is gone.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QVERIFY(!gone);
    }
    // The run's thread ends, then the run's last report deletes it.
    QThreadPool::globalInstance()->waitForDone();
    // The order matters: first the thread ends, then its queued last report is handled, and only
    // then can the deletion which that report asks for be carried out.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (program) return;
    // The window opens again, and runs again.
    form = OpenAttacks({"resave"});
    QVERIFY(form);
    form->Run();
    QTRY_VERIFY_WITH_TIMEOUT(!form->Running(), 60000);
    QCOMPARE(form->Outcomes().size(), std::size_t{1});
  }

  // Both marks on the same source: each run replaces only its own mark's rows.
  void attacksOfBothMarksSideBySide() {
    RandomBitmap24(260, 256, 4).SaveToFile(File("square.bmp").toStdString());
    Trigger("OpenSource", "square.bmp");
    Trigger("OpenWatermark", "mark2.bmp");
    TAttackForm* form = OpenAttacks({"grey", "cut"});
    QVERIFY(form);
    // Robust runs twice on purpose. The second run must replace the four rows of the first, giving
    // 4 + 4 = 8 rows; adding to them would give 12.
    for (TMarkScheme scheme : {TMarkScheme::Hidden, TMarkScheme::Robust, TMarkScheme::Robust}) {
      form->SetScheme(scheme);
      form->Run();
      // Each run has to end before the next pass of the loop changes the scheme.
      QTRY_VERIFY_WITH_TIMEOUT(!form->Running(), 60000);
    }
    QVERIFY2(dialogs->errors.isEmpty(), qPrintable(dialogs->errors.join("\n")));
    const std::vector<TAttackOutcome>& rows = form->Outcomes();
    QCOMPARE(rows.size(), std::size_t{8});  // grey and three cuts, for each mark
    QCOMPARE(std::count_if(rows.begin(), rows.end(), [](const auto& o) { return o.Scheme == TMarkScheme::Robust; }),
             std::ptrdiff_t{4});
    // A robust mark has a bit error rate after every attack here. Hidden bits have one only if the
    // attack kept the picture's size.
    for (const TAttackOutcome& o : rows)
      QCOMPARE(o.BitErrorRate.has_value(), o.Scheme == TMarkScheme::Robust || o.SameSize);
    auto* table = form->findChild<QTableWidget*>("AttackTable");
    QCOMPARE(table->horizontalHeaderItem(9)->text(), QString("read"));
    QCOMPARE(table->item(0, 10)->text(), QString("Hidden bits"));
    // The hidden bits' rows are 0 to 3 and the robust mark's 4 to 7, so the first and last rows
    // show one scheme each.
    QCOMPARE(table->item(7, 10)->text(), QString("Robust mark"));
  }

  void attacksWithoutAnEncrypt() {
    Trigger("OpenSource", "large.bmp");
    Trigger("OpenWatermark", "mark2.bmp");
    TAttackForm* form = OpenAttacks({"resave"});
    QVERIFY(form);
    // Only a source and a watermark are open, so the run must get its marked picture without an
    // earlier Encrypt.
    form->Run();
    QTRY_VERIFY_WITH_TIMEOUT(!form->Running(), 60000);
    QCOMPARE(form->Outcomes().size(), std::size_t{1});
    QVERIFY(form->Outcomes()[0].Exact);
    QVERIFY(dialogs->errors.isEmpty());
  }
};

// Supplies main with a QApplication, which widgets need, and runs the private slots with init and
// cleanup around each data row. The .moc file is included because the Q_OBJECT class is defined in
// a .cpp file.
QTEST_MAIN(WholenessAttacksTest)
#include "WholenessAttacksTest.moc"
