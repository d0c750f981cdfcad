// The attack window's chart: bit error rate against strength, one series per
// family that takes a strength (the others have no axis to stand on and are
// read from the table), and its export as PNG or SVG.
#pragma once

#include <QString>
#include <vector>

#include "analysis/AttackBench.h"

class QChart;
class QChartView;
class QWidget;

namespace tessaly {

// Replaces the chart's series with those of the outcomes.
void PlotBitErrorRates(QChart& chart, const std::vector<TAttackOutcome>& outcomes);
// The chart as the view paints it; false when the file cannot be written.
bool SaveChartPng(QChartView& view, const QString& file);
bool SaveChartSvg(QChartView& view, const QString& file);

}  // namespace tessaly
