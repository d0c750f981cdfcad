// The Attacks window's chart: one small chart per family, told apart by
// colour, against a chance line, and its export at the size asked for.
#include <QChart>
#include <QChartView>
#include <QGraphicsSimpleTextItem>
#include <QImage>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QValueAxis>
#include <QtTest>
#include <algorithm>
#include <set>

#include "ScriptedDialogs.h"
#include "app/attacks/AttackChart.h"

using namespace tessaly;

namespace {

// Makes one outcome per family and strength, in the order of AttackFamilies. A family without
// strengths still gets one row, with no strength, so the tests can see that it gets no chart.
std::vector<TAttackOutcome> Outcomes() {
  std::vector<TAttackOutcome> out;
  for (const TAttackFamily& family : AttackFamilies()) {
    if (family.Strengths.empty()) {
      out.push_back({TAttackSpec{family.Kind, std::nullopt}, {}, {}, 0.0});
      continue;
    }
    double ber = 0;
    // The += both advances the rate and stores it: 0.05, 0.10, 0.15 and so on, starting afresh for
    // each family.
    for (double s : family.Strengths) out.push_back({TAttackSpec{family.Kind, s}, {}, {}, ber += 0.05});
  }
  return out;
}

// Finds a line by its name; null if there is none or if the series of that name is not a line
// series.
QLineSeries* Series(QChart* chart, const QString& name) {
  for (QAbstractSeries* s : chart->series())
    if (s->name() == name) return qobject_cast<QLineSeries*>(s);
  return nullptr;
}

}  // namespace

class AttackChartTest : public QObject {
  Q_OBJECT
 private slots:
  void eachFamilyItsOwnChart() {
    // The view takes ownership of the chart.
    QChartView view(new QChart);
    const std::vector<TAttackOutcome> outcomes = Outcomes();
    PlotBitErrorRates(*view.chart(), outcomes);
    PlotBitErrorRates(*view.chart(), outcomes);  // a second run replaces the first
    const std::vector<QChart*> charts = FamilyCharts(*view.chart());
    const auto strengths = std::count_if(AttackFamilies().begin(), AttackFamilies().end(),
                                         [](const TAttackFamily& f) { return !f.Strengths.empty(); });
    QCOMPARE(charts.size(), static_cast<std::size_t>(strengths));  // the families that take a strength
    std::set<QRgb> colours;
    for (QChart* small : charts) {
      const TAttackFamily* family = nullptr;
      for (const TAttackFamily& f : AttackFamilies())
        if (small->title().startsWith(QString(f.Name) + " (")) family = &f;
      QVERIFY2(family, qPrintable(small->title()));
      QLineSeries* line = Series(small, family->Name);
      QVERIFY(line);
      QCOMPARE(line->count(), static_cast<int>(family->Strengths.size()));
      // The colour comes from the family's kind, not from the order of plotting.
      QCOMPARE(line->pen().color(), FamilyColour(family->Kind));
      colours.insert(line->pen().color().rgb());
      // Its own strength axis, spanning its own strengths only.
      auto* x = qobject_cast<QValueAxis*>(small->axes(Qt::Horizontal).value(0));
      QVERIFY(x);
      const auto [low, high] = std::minmax_element(family->Strengths.begin(), family->Strengths.end());
      QVERIFY(x->min() <= *low && x->max() >= *high);
      // An upper bound on the axis, so strengths of another family cannot stretch it: 10 to 90
      // allows a span below 322. The 2 leaves room when a family has a single strength and high
      // equals low.
      QVERIFY(x->max() - x->min() < 4 * (*high - *low) + 2);
      // Bit error rate from 0 to 0.5, a dashed line at 0.5 named chance.
      auto* y = qobject_cast<QValueAxis*>(small->axes(Qt::Vertical).value(0));
      QVERIFY(y);
      QCOMPARE(y->min(), 0.0);
      QVERIFY(y->max() >= 0.5);
      QLineSeries* chance = Series(small, "chance");
      QVERIFY(chance);
      for (QPointF p : chance->points()) QCOMPARE(p.y(), 0.5);
      QCOMPARE(chance->pen().style(), Qt::DashLine);
      // The word must also be drawn as a text item in the small chart, not just be the name of the
      // series.
      bool named = false;
      for (QGraphicsItem* item : small->childItems())
        if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item)) named = named || text->text() == "chance";
      QVERIFY(named);
      // A width above 0 shows that the small chart has been laid out.
      QVERIFY(small->geometry().width() > 0);
    }
    // The set drops repeats, so equal sizes mean that no two families share a colour.
    QCOMPARE(colours.size(), charts.size());
  }

  // The robust mark's rows beside the hidden bits': a dotted line of the
  // family's colour in the same small chart, and a key under the title.
  void bothMarksShareEachFamilysChart() {
    QChartView view(new QChart);
    std::vector<TAttackOutcome> outcomes = Outcomes();
    // Loops over a fresh list, since appending to the vector being walked could invalidate the
    // iteration.
    for (TAttackOutcome o : Outcomes()) {
      o.Scheme = TMarkScheme::Robust;
      outcomes.push_back(o);
    }
    PlotBitErrorRates(*view.chart(), outcomes);
    for (QChart* small : FamilyCharts(*view.chart())) {
      // Takes the first word of the title, so the lookups below rely on family names without
      // spaces.
      const QString family = small->title().section(' ', 0, 0);
      QLineSeries* hidden = Series(small, family);
      QLineSeries* robust = Series(small, family + " (robust mark)");
      QVERIFY2(hidden && robust, qPrintable(family));
      QCOMPARE(robust->pen().style(), Qt::DotLine);
      QCOMPARE(robust->pen().color(), hidden->pen().color());
      // Both marks were given the same strengths, so neither line may lose points to the other.
      QCOMPARE(robust->count(), hidden->count());
    }
    // The key belongs to the outer chart, not to a small one, and must be visible as well as
    // present.
    bool key = false;
    for (QGraphicsItem* item : view.chart()->childItems())
      if (auto* text = dynamic_cast<QGraphicsSimpleTextItem*>(item))
        key = key || (text->isVisible() && text->text().contains("robust mark"));
    QVERIFY(key);
  }

  void exportTitleAndSize() {
    QTemporaryDir dir;
    QChartView view(new QChart);
    view.chart()->setTitle("Bit error rate against strength");
    // The 3:2 shape matters: the export below asks only for a width, and 900 gives a height of
    // 600.
    view.resize(300, 200);
    view.show();
    PlotBitErrorRates(*view.chart(), Outcomes());
    SetChartSource(*view.chart(), "lena.bmp");
    // A fixed time keeps the expected title predictable; its text still follows the locale of the
    // machine, so the check formats it the same way.
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6));
    const QString title = ExportTitle(*view.chart(), when);
    QVERIFY2(title.contains("lena.bmp") && title.contains(QLocale().toString(when, QLocale::ShortFormat)),
             qPrintable(title));

    // Answers the width question from a queue, with an empty entry standing for a cancelled
    // dialog. Cancelling counts as success, so the return value alone does not say that a file
    // exists.
    test::ScriptedDialogs dialogs;
    const QString file = dir.filePath("chart.png");
    dialogs.nextNumbers.push_back(std::nullopt);  // cancelled: nothing written, nothing to report
    QVERIFY(SaveChartPng(dialogs, view, file));
    QVERIFY(!QFile::exists(file));
    dialogs.nextNumbers.push_back(900);
    QVERIFY(SaveChartPng(dialogs, view, file));
    QCOMPARE(QImage(file).size(), QSize(900, 600));
    // The export may resize and retitle the chart while drawing, but must put both back
    // afterwards.
    QCOMPARE(view.chart()->size(), QSizeF(view.size()));  // the window's chart as it was
    QCOMPARE(view.chart()->title(), QString("Bit error rate against strength"));
    QVERIFY(SaveChartSvg(view, dir.filePath("chart.svg")));
    QFile svg(dir.filePath("chart.svg"));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    // The source name is found as plain text in the SVG, so the export title is part of the
    // drawing.
    QVERIFY(svg.readAll().contains("lena.bmp"));
  }
};

// Supplies main with the application object that widgets need. The .moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(AttackChartTest)
#include "AttackChartTest.moc"
