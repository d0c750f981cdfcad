// The Robust menu driven through its actions and the scripted dialogs: its
// enable rules, a mark added and read back into the Report with its tile
// grid, refusals, and a robust marked picture used as Encrypt's source.
#include <QMdiSubWindow>
#include <QtTest>
#include <cmath>

#include "../TestSupport.h"
#include "DesktopFixture.h"
#include "analysis/Figures.h"
#include "app/pictures/OriginalForm.h"
#include "app/report/ReportDock.h"
#include "app/robust/RobustMarkDialog.h"
#include "app/robust/RobustMenu.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Soft light with texture, as a photo has: the mark reads back from it.
TBitmap Photo(int width, int height) {
  // Pixels are pushed row by row from y = 0, the x loop innermost.
  std::vector<Rgb> pixels;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // The texture t stays within -60 to 60 and is added alike to all three channels. For the
      // sizes used here the sums run from 30 to under 220, so the clamp never flattens it.
      const double t = 40 * std::sin(x / 9.0) * std::cos(y / 13.0) + 20 * std::sin((x + 2 * y) / 5.0);
      const auto level = [&](double base) { return static_cast<std::uint8_t>(std::clamp(base + t, 0.0, 255.0)); };
      pixels.push_back({level(120 + x / 8.0), level(110 + y / 6.0), level(90)});
    }
  return MakeBitmap24(width, height, pixels);
}

// The false flag makes the payload text, not a number. "Ann 2026" is exactly 8 bytes, the longest
// text accepted, and "secret" is the key a later read must give.
const TRobustMarkAnswer kAnn{false, "Ann 2026", "secret", kRobustDefaultStrength};

}  // namespace

// Every test starts from a fresh desktop and picture files written by init. Dialogs are answered
// from queues in the fixture, so an answer has to be queued before the command that asks for it is
// triggered.
class RobustMenuTest : public QObject, DesktopFixture {
  Q_OBJECT

 private:
  TRobustMenu* Menu() const { return main->findChild<TRobustMenu*>("RobustCommands"); }
  TReportDock* Dock() const { return main->findChild<TReportDock*>("ReportDock"); }
  // Gives one character per command, in the order add, read, use as source: "++-" means only the
  // last is disabled.
  QString States() const {
    QString s;
    for (const char* name : {"AddRobustMark", "ReadRobustMark", "UseRobustAsSource"})
      s += Action(name)->isEnabled() ? "+" : "-";
    return s;
  }
  // Lists the open windows whose widget is a Form; hidden ones are left out, so a closed window
  // does not count.
  template <class Form>
  QList<Form*> Forms() const {
    QList<Form*> forms;
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
      if (auto* form = qobject_cast<Form*>(sub->widget()); form && !sub->isHidden()) forms << form;
    return forms;
  }
  // Chooses a Robust command and waits for its work to end.
  void Robust(const char* name) {
    // The work must already be running when Trigger returns, so this helper suits only commands
    // that are accepted. A refused one never gets busy and would fail the next check; tests of
    // refusals call Trigger directly.
    Trigger(name);
    QWidget* busy = main->findChild<QWidget*>("JobBusy");
    QVERIFY(Menu()->Busy() && busy->isVisible());
    QVERIFY(!Action("AddRobustMark")->isEnabled() && !Action("ReadRobustMark")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!Menu()->Busy(), 60000);
    QVERIFY(busy->isHidden());
  }
  void AddMark(const TRobustMarkAnswer& request = kAnn) {
    dialogs->nextMarks.push_back(request);
    Robust("AddRobustMark");
  }
  void Read(const QString& key) {
    dialogs->nextKeys.push_back(key);
    Robust("ReadRobustMark");
  }

 private slots:
  void init() {
    Start(false);
    Photo(256, 256).SaveToFile(File("photo.bmp").toStdString());
    Photo(300, 200).SaveToFile(File("small.bmp").toStdString());
    // Grey 30 * x + y differs for every pixel, as y stays below 30, so a shifted or swapped pixel
    // shows up later. The largest value is 217, at (7, 7).
    MakeGrey8(8, 8, [](int x, int y) { return 30 * x + y; }).SaveToFile(File("mark.bmp").toStdString());
  }

  void cleanup() { Stop(); }

  void enablesAsThePicturesAllow() {
    QCOMPARE(States(), QString("---"));
    // Adding needs a source and reading needs an active picture window; opening the source gives
    // both. Using a picture as source waits until a robust marked one exists.
    Trigger("OpenSource", "photo.bmp");
    QCOMPARE(States(), QString("++-"));
    CloseAll();
    QCOMPARE(States(), QString("+--"));  // the source stays, no picture window is active
    AddMark();
    QCOMPARE(States(), QString("+++"));
  }

  void addsAMarkAndReadsItBackWithItsGrid() {
    Trigger("OpenSource", "photo.bmp");
    AddMark();
    QCOMPARE(dialogs->errors, QStringList());
    QCOMPARE(Forms<TRobustMarkedForm>().size(), 1);
    QCOMPARE(main->StatusText(), QString("Robust mark added: Ann 2026"));

    Read("secret");
    QCOMPARE(main->StatusText(), QString("Robust mark read: Ann 2026"));
    QVERIFY(Dock()->isVisible());
    const QString report = Dock()->Text();
    for (const char* line :
         {"Picture", "Robust Marked Image", "Text", "Ann 2026", "Confidence", "Scale", "1.000", "Rotation", "Offset"})
      QVERIFY2(report.contains(line), line);
    // The grid is a child of the marked picture's window, created by a successful read.
    auto* grid = Forms<TRobustMarkedForm>()[0]->findChild<TTileGridOverlay*>();
    QVERIFY(grid && grid->isVisible());
    // The tile of a 256 x 256 picture as marked: 128 pixels a side, unturned.
    for (const auto& [side, expected] : {std::pair{grid->SideA(), QPointF(128, 0)}, {grid->SideB(), QPointF(0, 128)}})
      QVERIFY(QLineF(side, expected).length() < 0.5);
    // Switching the grid off only hides it: the overlay still exists, unlike after the failed read
    // below, which removes it.
    Action("ShowTileGrid")->trigger();
    QVERIFY(!grid->isVisible());

    Read("another key");
    QCOMPARE(main->StatusText(), QString("No robust mark found with this key in Robust Marked Image"));
    QVERIFY(Dock()->Text().contains("no: no mark, another key, or too damaged"));
    QVERIFY(!Forms<TRobustMarkedForm>()[0]->findChild<TTileGridOverlay*>());
  }

  void refusesWhatTheMarkCannotCarry_data() {
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("number");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QString>("status");
    QTest::newRow("too small") << "small.bmp" << false << "x"
                               << "The picture is 300 x 200 pixels: the robust mark needs at least 256 x 256.";
    QTest::newRow("empty text") << "photo.bmp" << false << ""
                                << "The text is empty: it takes 1 to 8 bytes of UTF-8.";
    // The empty status marks the row whose message is checked only by its beginning, "The id
    // '12ab'".
    QTest::newRow("bad number") << "photo.bmp" << true << "12ab"
                                << "";
  }

  void refusesWhatTheMarkCannotCarry() {
    QFETCH(QString, source);
    QFETCH(bool, number);
    QFETCH(QString, payload);
    QFETCH(QString, status);
    Trigger("OpenSource", source);
    dialogs->nextMarks.push_back(TRobustMarkAnswer{number, payload, "", kRobustDefaultStrength});
    Trigger("AddRobustMark");
    QVERIFY(!Menu()->Busy());
    if (status.isEmpty())
      QVERIFY(main->StatusText().startsWith("The id '12ab'"));
    else
      QCOMPARE(main->StatusText(), status);
    // The comparison turns into 1 or 0: for small.bmp the queued answer is still there, while in
    // the other rows the dialog opened and used it up.
    QCOMPARE(dialogs->nextMarks.size(), std::size_t(source == "small.bmp"));  // refused before the dialog
    QCOMPARE(Forms<TRobustMarkedForm>().size(), 0);
    QCOMPARE(dialogs->errors, QStringList());
  }

  void marksFirstThenEncryptsOnTop() {
    Trigger("OpenSource", "photo.bmp");
    AddMark();
    // Sharing ownership keeps the marked bitmap alive for the comparison below, whatever happens
    // to its window.
    const std::shared_ptr<const TBitmap> robust = Forms<TRobustMarkedForm>()[0]->SharedBitmap();
    Trigger("UseRobustAsSource");
    QCOMPARE(Forms<TOriginalForm>().size(), 1);
    QVERIFY(Compare(*session->Picture(TPictureKind::Source), *robust).Identical());

    Trigger("OpenWatermark", "mark.bmp");
    Trigger("Encrypt");
    dialogs->nextFiles.push_back(File("both.bmp"));
    Trigger("Save");
    QCOMPARE(dialogs->errors, QStringList());
    // Everything is closed and the saved file opened again, so Decrypt has to find the mark in the
    // pixels that went through both.bmp.
    CloseAll();
    Trigger("OpenEmbbed", "both.bmp");
    Trigger("Decrypt");
    const TBitmap* extracted = session->Engine().Extracted();
    // Extracted may return null, so the pointer is tested before its size and pixels are read.
    QVERIFY(extracted && extracted->Width() == 8 && extracted->Height() == 8);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) QCOMPARE(PixelAt(*extracted, x, y).g, std::uint8_t(30 * x + y));

    // The robust mark reads through the hidden bits.
    TBitmap both;
    both.LoadFromFile(File("both.bmp").toStdString());
    // RobustRead is called directly on the file's pixels, without menu or window, and the payload
    // is compared with the one kAnn encodes to.
    const TRobustReading reading = RobustRead(both, "secret");
    QVERIFY(reading.Found);
    QCOMPARE(reading.Payload, RobustPayloadOf(kAnn));
  }
};

QTEST_MAIN(RobustMenuTest)
#include "RobustMenuTest.moc"
