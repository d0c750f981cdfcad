// The Seal menu driven through its actions: its place and enable rules, a
// picture sealed into its own window, and checks of it whole, changed (the
// map over the picture, the restored picture, the Report) and with another key.
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QtTest>

#include "../TestSupport.h"
#include "DesktopFixture.h"
#include "app/report/ReportDock.h"
#include "app/seal/SealMenu.h"
#include "app/session/Session.h"
#include "seal/Seal.h"

using namespace tessaly;
using namespace tessaly::test;

namespace {

// Drives the two Seal commands as a user would and reads the outcome from the picture windows, the
// Report dock and the status text. Before each test, init starts the program and writes a picture
// large enough to seal and one that is too small. The Seal helper puts a canned answer in Ask,
// triggers the command and waits until Busy is false, so a test can look at results straight after
// it. The checks act on the active window, so a test calls Activate before each one.
TBitmap Smooth(int width, int height) {
  std::vector<Rgb> pixels;
  // At 96 x 80 no channel wraps: the largest values are 190, 158 and 174.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      pixels.push_back({std::uint8_t(x * 2), std::uint8_t(y * 2), std::uint8_t((x + y) & 0xFF)});
  return MakeBitmap24(width, height, pixels);
}

}  // namespace

class SealMenuTest : public QObject, DesktopFixture {
  Q_OBJECT

 private:
  TSealMenu* Menu() const { return main->findChild<TSealMenu*>("SealCommands"); }
  TReportDock* Dock() const { return main->findChild<TReportDock*>("ReportDock"); }
  // One sign per command, SealPicture first: "+-" would mean that sealing is on and checking is
  // off.
  QString States() const {
    QString s;
    for (const char* name : {"SealPicture", "CheckSeal"}) s += Action(name)->isEnabled() ? "+" : "-";
    return s;
  }
  template <class Form>
  QList<Form*> Forms() const {
    QList<Form*> forms;
    // The form is the sub-window's content, so the cast is tried on widget(). Hidden sub-windows
    // are still in the list and must not count as open.
    for (QMdiSubWindow* sub : main->MdiArea()->subWindowList())
      if (auto* form = qobject_cast<Form*>(sub->widget()); form && !sub->isHidden()) forms << form;
    return forms;
  }
  // Chooses a Seal command, answers its dialog with key and block, and
  // waits for its work to end.
  void Seal(const char* name, const QString& key, int block = 8) {
    // The lambda copies key and block because Ask keeps it after this call returns.
    Menu()->Ask = [key, block](bool) { return std::optional<TSealAnswer>(TSealAnswer{key, block}); };
    Trigger(name);
    // Busy must already be true when the trigger returns; otherwise the wait below would pass
    // before the work began. A failed QVERIFY leaves only this helper, not the test that called
    // it.
    QVERIFY(Menu()->Busy());
    QVERIFY(!Action("SealPicture")->isEnabled() && !Action("CheckSeal")->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!Menu()->Busy(), 60000);
  }
  void Activate(QWidget* form) { main->MdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(form->parent())); }

 private slots:
  void init() {
    Start(false);
    Smooth(96, 80).SaveToFile(File("photo.bmp").toStdString());
    Smooth(12, 8).SaveToFile(File("tiny.bmp").toStdString());
  }

  void cleanup() { Stop(); }

  void comesAfterTheRobustMenuAndNeedsAPictureWindow() {
    QStringList bar;
    for (QAction* entry : main->menuBar()->actions()) bar << entry->text();
    // A missing Seal menu gives -1, which can't equal the right side, as that is at least 0.
    QCOMPARE(bar.indexOf("&Seal"), bar.indexOf("&Robust") + 1);
    QCOMPARE(States(), QString("--"));
    Trigger("OpenSource", "photo.bmp");
    QCOMPARE(States(), QString("++"));
  }

  void sealsAndChecksWholeChangedAndWithAnotherKey() {
    Trigger("OpenSource", "photo.bmp");
    Seal("SealPicture", "secret");
    QCOMPARE(dialogs->errors, QStringList());
    QCOMPARE(Forms<TSealedForm>().size(), 1);
    TSealedForm* sealed = Forms<TSealedForm>()[0];
    QVERIFY(Dock()->Text().contains("PSNR"));

    Activate(sealed);
    Seal("CheckSeal", "secret");
    QVERIFY(Dock()->Text().contains("Whole"));
    QCOMPARE(main->StatusText(), QString("Sealed Image is whole: its seal holds"));
    QCOMPARE(Forms<TSealMapForm>().size(), 0);

    Activate(sealed);
    Seal("CheckSeal", "another key");
    QCOMPARE(main->StatusText(), QString("No seal with this key found in Sealed Image"));

    // A changed copy of the sealed picture as a picture window of its own.
    TBitmap changed = sealed->Bitmap();
    // The square x 24 to 39, y 16 to 31 covers exactly four 8 x 8 blocks: columns 3 and 4 in rows
    // 2 and 3. Flipping the top bit of one byte moves it by 128.
    for (int y = 16; y < 32; ++y)
      for (int x = 24; x < 40; ++x) changed.ScanLine(y)[3 * x] ^= 0x80;
    auto* form = OpenImageForm<TSealedForm>(main->MdiArea(), std::make_shared<const TBitmap>(changed));
    Activate(form);
    Seal("CheckSeal", "secret");
    QCOMPARE(main->StatusText(), QString("Sealed Image was changed: 4 blocks"));
    QVERIFY(Dock()->Text().contains("Rebuilt blocks"));
    QCOMPARE(Forms<TSealMapForm>().size(), 1);
    QCOMPARE(Forms<TRestoredForm>().size(), 1);
    const TBitmap& map = Forms<TSealMapForm>()[0]->Bitmap();
    QCOMPARE(PixelAt(map, 30, 20), (Rgb{255, 0, 0}));
    // Pixel (2, 2) lies in an untouched block, so the map shows it as dark grey, which keeps the
    // red blocks distinct.
    QVERIFY(PixelAt(map, 2, 2).g == PixelAt(map, 2, 2).r && PixelAt(map, 2, 2).r < 128);
    const TBitmap& restored = Forms<TRestoredForm>()[0]->Bitmap();
    QCOMPARE(PixelAt(restored, 2, 2), PixelAt(sealed->Bitmap(), 2, 2));
  }

  void encryptOfASealedSourceWarns() {
    TBitmap sealed = Smooth(96, 80);
    SealPicture(sealed, kRobustDefaultKey);
    sealed.SaveToFile(File("sealed.bmp").toStdString());
    MakeGrey8(4, 4, [](int x, int y) { return 16 * x + y; }).SaveToFile(File("mark.bmp").toStdString());
    Trigger("OpenSource", "sealed.bmp");
    Trigger("OpenWatermark", "mark.bmp");
    Trigger("Encrypt");
    WaitForPass();
    // Shows that the opened source still holds its seal, so a missing warning below can't be
    // blamed on saving or loading.
    QVERIFY2(session->Picture(TPictureKind::Source) &&
                 CheckSeal(*session->Picture(TPictureKind::Source), kRobustDefaultKey).Sealed,
             "source");
    QTRY_VERIFY_WITH_TIMEOUT(Dock()->Text().contains("holds a seal"), 15000);
    QCOMPARE(main->StatusText(), QString("Warning: the source was sealed; Encrypt broke its seal"));
  }

  void aPictureTooSmallIsRefusedWithANote() {
    Trigger("OpenSource", "tiny.bmp");
    // Ask is set here directly because the Seal helper insists on Busy after the trigger, and a
    // refusal starts no work.
    Menu()->Ask = [](bool) { return std::optional<TSealAnswer>(TSealAnswer{"k", 8}); };
    Trigger("SealPicture");
    QVERIFY(!Menu()->Busy());
    QVERIFY(main->StatusText().startsWith("The picture cannot be sealed: "));
    QCOMPARE(Forms<TSealedForm>().size(), 0);
  }
};

QTEST_MAIN(SealMenuTest)
#include "SealMenuTest.moc"
