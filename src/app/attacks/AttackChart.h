// The attack window's chart: bit error rate against strength as small
// multiples, one small chart per family that takes a strength (each with its
// own strength axis and units; the others have no axis to stand on and are
// read from the table), and its export as PNG or SVG.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QSize>
#include <QString>
#include <vector>

#include "analysis/AttackBench.h"

class QChart;
class QChartView;
class QWidget;

namespace tessaly {

class IDialogs;

// Replaces the chart's contents with one small chart per family in the
// outcomes, laid out in a grid inside it under its title.
void PlotBitErrorRates(QChart& chart, const std::vector<TAttackOutcome>& outcomes);
// The small charts PlotBitErrorRates made, in the families' order.
std::vector<QChart*> FamilyCharts(const QChart& chart);
// Each family's own colour: no two of the families alike.
QColor FamilyColour(TAttackKind kind);
// The title an exported chart carries: the chart's own, the source's name
// (when the chart was told it) and the date.
QString ExportTitle(const QChart& chart, const QDateTime& when);
// The source the outcomes were measured on, for the exported title.
void SetChartSource(QChart& chart, const QString& name);

// The chart at `size` pixels (laid out again for it, then put back); false
// when the file cannot be written.
bool SaveChartPng(QChartView& view, const QString& file, QSize size);
// Asks the width (twice the view's by default; the height keeps the view's
// proportions), then writes; true when cancelled.
bool SaveChartPng(IDialogs& dialogs, QChartView& view, const QString& file);
// Twice the view's size.
bool SaveChartPng(QChartView& view, const QString& file);
bool SaveChartSvg(QChartView& view, const QString& file);

}  // namespace tessaly
