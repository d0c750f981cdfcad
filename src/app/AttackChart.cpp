/*
 * Rebuilds the bit error rate chart from a list of attack outcomes and writes a chart view to a
 * file. Outcomes are grouped into one line series per attack family while the axis ranges are
 * collected, then axes and sorted series are added to the chart. Nothing carries over from an
 * earlier plot, as the old series and axes are removed first.
 */
#include "app/AttackChart.h"

#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <map>

namespace tessaly {

void PlotBitErrorRates(QChart& chart, const std::vector<TAttackOutcome>& outcomes) {
  chart.removeAllSeries();
  // removeAxis hands ownership back to the caller, so the axis has to be deleted here.
  for (QAbstractAxis* axis : chart.axes()) chart.removeAxis(axis), delete axis;
  // In the order of the families, each series's points by rising strength.
  std::map<int, QLineSeries*> series;
  // These ranges stand when no outcome can be plotted. The error axis reaches at least 0.5 and
  // grows for higher rates.
  double low = 0, high = 1, most = 0.5;
  bool first = true;
  for (const TAttackOutcome& o : outcomes) {
    if (!o.Attack.Strength || !o.BitErrorRate) continue;
    // operator[] inserts a null pointer for a new family, and the reference lets the block below
    // fill that entry.
    QLineSeries*& line = series[static_cast<int>(o.Attack.Kind)];
    if (!line) {
      line = new QLineSeries(&chart);
      line->setName(FamilyOf(o.Attack.Kind).Name);
      line->setPointsVisible(true);
    }
    line->append(*o.Attack.Strength, *o.BitErrorRate);
    low = first ? *o.Attack.Strength : std::min(low, *o.Attack.Strength);
    high = first ? *o.Attack.Strength : std::max(high, *o.Attack.Strength);
    most = std::max(most, *o.BitErrorRate);
    first = false;
  }
  auto* x = new QValueAxis(&chart);
  x->setTitleText("strength");
  // A single strength would give an axis of no length, so 50 alone is shown as 50 to 51.
  x->setRange(low, high > low ? high : low + 1);
  auto* y = new QValueAxis(&chart);
  y->setTitleText("bit error rate");
  y->setRange(0, most);
  // One family a line beside the plot: a row above it has no room for the names.
  chart.legend()->setAlignment(Qt::AlignRight);
  chart.addAxis(x, Qt::AlignBottom);
  chart.addAxis(y, Qt::AlignLeft);
  for (auto& [kind, line] : series) {
    QList<QPointF> points = line->points();
    // A line series joins its points in list order, so unsorted strengths would make the line run
    // back and forth.
    std::sort(points.begin(), points.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    line->replace(points);
    // The series must be in the chart before it can be attached to an axis.
    chart.addSeries(line);
    line->attachAxis(x);
    line->attachAxis(y);
  }
}

bool SaveChartPng(QChartView& view, const QString& file) { return view.grab().save(file, "PNG"); }

bool SaveChartSvg(QChartView& view, const QString& file) {
  QSvgGenerator svg;
  svg.setFileName(file);
  svg.setSize(view.size());
  svg.setViewBox(view.rect());
  svg.setTitle(view.chart()->title());
  QPainter painter;
  // Fails when the generator cannot open the file for writing.
  if (!painter.begin(&svg)) return false;
  view.render(&painter);
  return painter.end();
}

}  // namespace tessaly
