/*
 * Plots bit error rates as a grid of small charts, which are child items of one outer chart, and
 * renders that chart to PNG or SVG. Outcomes are grouped by attack family, each group becomes a
 * small chart, and the grid is laid out again when the outer chart's geometry changes. The outer
 * chart itself carries the state between calls, as dynamic properties and tagged child items.
 * Export borrows the same live chart: its title and size are changed, the picture is drawn, and
 * both are put back.
 */
#include "app/attacks/AttackChart.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QPen>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "app/shell/Dialogs.h"

namespace tessaly {

namespace {

constexpr double kChance = 0.5;  // a bit read at random is wrong half the time
constexpr const char* kSourceProperty = "tessalySource";
constexpr const char* kGridProperty = "tessalyFamilyGrid";

// Kelly's colours of greatest contrast, less the white and the near-black:
// told apart also on a printed page and by most eyes short of one cone.
constexpr std::array<QRgb, 20> kColours = {
    0xF3C300, 0x875692, 0xF38400, 0xA1CAF1, 0xBE0032, 0xC2B280, 0x848482, 0x008856, 0xE68FAC, 0x0067A5,
    0xF99379, 0x604E97, 0xF6A600, 0xB3446C, 0x8DB600, 0x654522, 0xDCD300, 0x882D17, 0xE25822, 0x2B3D26,
};
constexpr const char* kKeyProperty = "tessalySchemeKey";
// A robust mark's line beside the hidden bits' in the same small chart.
constexpr const char* kRobustSuffix = " (robust mark)";

// What each family's strength counts, for its axis.
QString StrengthUnit(TAttackKind kind) {
  switch (kind) {
    case TAttackKind::Jpeg:
      return "quality";
    case TAttackKind::Noise:
      return "sigma (levels)";
    case TAttackKind::SaltPepper:
      return "density";
    case TAttackKind::Median:
    case TAttackKind::Blur:
      return "kernel (pixels)";
    case TAttackKind::Brightness:
      return "shift (levels)";
    case TAttackKind::Contrast:
      return "factor";
    case TAttackKind::Gamma:
      return "gamma";
    case TAttackKind::LowBits:
      return "bits";
    case TAttackKind::Scale:
      return "factor";
    case TAttackKind::Rotate:
      return "degrees";
    case TAttackKind::Crop:
      return "percent";
    case TAttackKind::Erase:
    case TAttackKind::Cut:
      return "percent";
    case TAttackKind::Resize:
      return "factor";
    case TAttackKind::Height:
      return "lines";
    case TAttackKind::Turn:
      return "degrees";
    case TAttackKind::Webp:
      return "quality";
    default:
      return "strength";
  }
}

// The key of the two marks' lines, once made.
QGraphicsSimpleTextItem* SchemeKey(const QChart& chart) {
  // The tag in data slot 0 is set only on the text item made in PlotBitErrorRates, which is what
  // the static cast rests on.
  for (QGraphicsItem* item : chart.childItems())
    if (item->data(0).toString() == kKeyProperty) return static_cast<QGraphicsSimpleTextItem*>(item);
  return nullptr;
}

int GridColumns(std::size_t n) { return n <= 1 ? 1 : n <= 4 ? 2 : n <= 9 ? 3 : 4; }

void LayOut(QChart& chart) {
  const std::vector<QChart*> charts = FamilyCharts(chart);
  if (charts.empty()) return;
  const int columns = GridColumns(charts.size());
  // Rounded up, so that a partly filled last row has its place: 13 charts in 4 columns give (13 +
  // 3) / 4 = 4 rows.
  const int rows = static_cast<int>((charts.size() + columns - 1) / columns);
  const QFontMetricsF title(chart.titleFont());
  // Room for the title comes off the top first, then the key's height when it shows, so the grid
  // starts below both.
  double top = chart.title().isEmpty() ? 4 : 2.5 * title.height() + 8;
  if (QGraphicsSimpleTextItem* key = SchemeKey(chart); key && key->isVisible()) {
    key->setPos(8, top - 2);
    top += key->boundingRect().height() + 2;
  }
  const QRectF area = chart.rect().adjusted(4, top, -4, -4);
  const double w = area.width() / columns, h = area.height() / rows;
  for (std::size_t i = 0; i < charts.size(); ++i) {
    const int at = static_cast<int>(i);
    charts[i]->setGeometry(QRectF(area.left() + (at % columns) * w, area.top() + (at / columns) * h, w, h));
  }
}

// One family's points of each mark: the hidden bits' and the robust mark's.
using TFamilyPoints = std::array<QList<QPointF>, 2>;

// Index 0 of lines is the hidden bits' and index 1 the robust mark's. The caller passes at least
// one point between them, which the range below needs. The parent chart owns the result, and the
// axes, series and label belong to the small chart in turn.
QChart* FamilyChart(QChart& parent, TAttackKind kind, TFamilyPoints lines) {
  auto* small = new QChart(&parent);
  small->setTitle(QString("%1 (%2)").arg(FamilyOf(kind).Name, StrengthUnit(kind)));
  // Thirteen charts share the room of one: small type, few ticks, and the
  // bit error rate named once, in the title above them all.
  QFont title = small->titleFont(), label = title;
  title.setPointSizeF(title.pointSizeF() * 0.9);
  title.setBold(true);
  label.setPointSizeF(label.pointSizeF() * 0.75);
  small->setTitleFont(title);
  small->legend()->hide();
  small->setMargins(QMargins(0, 0, 0, 0));
  small->layout()->setContentsMargins(2, 2, 2, 2);
  small->setBackgroundRoundness(0);
  // Starting at chance keeps the dashed line within the y axis even when the rates are all below
  // 0.5; a higher rate stretches the axis.
  double low = 1e300, high = -1e300, most = kChance;
  for (QList<QPointF>& points : lines) {
    // A line series joins its points in list order, so unsorted strengths would draw the line back
    // and forth.
    std::sort(points.begin(), points.end(), [](QPointF a, QPointF b) { return a.x() < b.x(); });
    for (QPointF p : points) low = std::min(low, p.x()), high = std::max(high, p.x()), most = std::max(most, p.y());
  }
  // A single strength would give an axis of no length: 50 alone becomes 49.5 to 50.5.
  if (high <= low) low -= 0.5, high += 0.5;
  auto* x = new QValueAxis(small);
  x->setRange(low, high);
  x->setTickCount(4);
  x->setLabelFormat("%g");
  x->applyNiceNumbers();
  auto* y = new QValueAxis(small);
  y->setRange(0, most);
  y->setTickCount(3);
  y->setLabelFormat("%.2g");
  small->addAxis(x, Qt::AlignBottom);
  small->addAxis(y, Qt::AlignLeft);

  auto* chance = new QLineSeries(small);
  chance->setName("chance");
  // Read after applyNiceNumbers, which can widen the range, so the line spans the axis as shown.
  chance->append(x->min(), kChance);
  chance->append(x->max(), kChance);
  QPen dashed(Qt::gray, 1.5, Qt::DashLine);
  chance->setPen(dashed);
  std::vector<QLineSeries*> series{chance};
  for (std::size_t scheme = 0; scheme < lines.size(); ++scheme) {
    if (lines[scheme].isEmpty()) continue;
    auto* line = new QLineSeries(small);
    line->setName(QString(FamilyOf(kind).Name) + (scheme ? kRobustSuffix : ""));
    line->replace(lines[scheme]);
    line->setPointsVisible(true);
    line->setMarkerSize(5);
    line->setPen(QPen(FamilyColour(kind), 2.5, scheme ? Qt::DotLine : Qt::SolidLine));
    series.push_back(line);
  }
  for (QLineSeries* s : series) {
    // The series has to be in the chart, as the axes already are, before it can be attached to
    // them.
    small->addSeries(s);
    s->attachAxis(x);
    s->attachAxis(y);
  }
  // The chance line's name inside the plot, at its right end: an axis of
  // its own would take room the small chart does not have.
  auto* name = new QGraphicsSimpleTextItem("chance", small);
  name->setFont(label);
  name->setBrush(Qt::darkGray);
  const auto place = [small, chance, name] {
    const QPointF end = small->mapToPosition(chance->points().back(), chance);
    name->setPos(end - QPointF(name->boundingRect().width() + 2, name->boundingRect().height()));
  };
  // The label is placed in pixels, so it is moved again whenever the plot area changes; the small
  // chart as context ends the connection with it.
  QObject::connect(small, &QChart::plotAreaChanged, small, place);
  place();
  return small;
}

// Draws the chart laid out at `logical` size onto `device`, under its export
// title, and puts its size and title back.
bool Render(QChart& chart, QPaintDevice& device, QSizeF logical, double scale) {
  QGraphicsScene* scene = chart.scene();
  if (!scene) return false;
  const QString title = chart.title();
  const QSizeF before = chart.size();
  // Set before the layout, since LayOut reserves room by whether there is a title.
  chart.setTitle(ExportTitle(chart, QDateTime::currentDateTime()));
  const auto settle = [&chart] {
    LayOut(chart);
    // Qt would otherwise put off the layouts until its event loop runs, and the picture would be
    // drawn with the old geometry.
    if (chart.layout()) chart.layout()->activate();
    for (QChart* small : FamilyCharts(chart))
      if (small->layout()) small->layout()->activate();
  };
  chart.resize(logical);
  settle();
  QPainter painter;
  bool ok = painter.begin(&device);
  if (ok) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    scene->render(&painter, QRectF(QPointF(0, 0), logical), chart.sceneBoundingRect());
    ok = painter.end();
  }
  // Reached also when the painter could not begin, so a failed export still puts back the chart on
  // screen.
  chart.setTitle(title);
  chart.resize(before);
  settle();
  return ok;
}

}  // namespace

QColor FamilyColour(TAttackKind kind) {
  return QColor::fromRgb(kColours[static_cast<std::size_t>(kind) % kColours.size()]);
}

std::vector<QChart*> FamilyCharts(const QChart& chart) {
  std::vector<QChart*> out;
  for (QGraphicsItem* item : chart.childItems())
    if (auto* small = qobject_cast<QChart*>(item->toGraphicsObject())) out.push_back(small);
  return out;
}

void PlotBitErrorRates(QChart& chart, const std::vector<TAttackOutcome>& outcomes) {
  chart.removeAllSeries();
  // removeAxis hands the axis back to the caller, who must delete it.
  for (QAbstractAxis* axis : chart.axes()) chart.removeAxis(axis), delete axis;
  for (QChart* small : FamilyCharts(chart)) delete small;
  chart.legend()->hide();
  std::map<int, TFamilyPoints> points;  // in the families' order
  bool schemes[2] = {false, false};
  // Only a single attack with a strength and a measured rate has a place on the axes; combined
  // attacks, where Then is not empty, are left out.
  for (const TAttackOutcome& o : outcomes)
    if (o.Attack.Strength && o.Attack.Then.empty() && o.BitErrorRate) {
      const auto scheme = static_cast<std::size_t>(o.Scheme);
      points[static_cast<int>(o.Attack.Kind)][scheme].append(QPointF(*o.Attack.Strength, *o.BitErrorRate));
      schemes[scheme] = true;
    }
  for (auto& [kind, family] : points) FamilyChart(chart, static_cast<TAttackKind>(kind), std::move(family));
  // With both marks plotted, a key under the title tells their lines apart.
  QGraphicsSimpleTextItem* key = SchemeKey(chart);
  if (!key) {
    key = new QGraphicsSimpleTextItem(&chart);
    key->setData(0, kKeyProperty);
  }
  key->setText("solid: hidden bits;  dotted: robust mark (raw bits before decoding)");
  key->setVisible(schemes[0] && schemes[1]);
  // Connected once per chart; without the flag each new plot would add another call of LayOut per
  // resize.
  if (!chart.property(kGridProperty).toBool()) {
    chart.setProperty(kGridProperty, true);
    QObject::connect(&chart, &QGraphicsWidget::geometryChanged, &chart, [c = &chart] { LayOut(*c); });
  }
  LayOut(chart);
}

void SetChartSource(QChart& chart, const QString& name) { chart.setProperty(kSourceProperty, name); }

QString ExportTitle(const QChart& chart, const QDateTime& when) {
  QStringList parts{chart.title()};
  const QString source = chart.property(kSourceProperty).toString();
  if (!source.isEmpty()) parts << source;
  parts << QLocale().toString(when, QLocale::ShortFormat);
  parts.removeAll(QString());
  return parts.join(" — ");
}

bool SaveChartPng(QChartView& view, const QString& file, QSize size) {
  if (size.isEmpty() || view.width() <= 0) return false;
  // Laid out at the view's proportions of the requested width, then drawn
  // larger: text and lines keep their share of the picture.
  const double scale = std::max(1.0, static_cast<double>(size.width()) / view.width());
  // For a view 600 pixels wide, a width of 1800 gives scale 3 and a layout 600 wide; a width of
  // 300 keeps scale 1 and is laid out at 300.
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  if (!Render(*view.chart(), image, QSizeF(size) / scale, scale)) return false;
  return image.save(file, "PNG");
}

bool SaveChartPng(QChartView& view, const QString& file) { return SaveChartPng(view, file, view.size() * 2); }

bool SaveChartPng(IDialogs& dialogs, QChartView& view, const QString& file) {
  constexpr int kWidest = 16384;
  const std::optional<int> width =
      dialogs.AskNumber(&view, "Chart as PNG", "Width in pixels:", std::min(kWidest, 2 * view.width()), 16, kWidest);
  // Cancelling is no failure, and the caller shows an error on false.
  if (!width) return true;
  // A view of 600 by 400 and a width of 1200 give a height of 800; a very flat view still gets one
  // row of pixels.
  const int height = std::max(1, static_cast<int>(std::lround(double(*width) * view.height() / view.width())));
  return SaveChartPng(view, file, QSize(*width, height));
}

bool SaveChartSvg(QChartView& view, const QString& file) {
  QSvgGenerator svg;
  svg.setFileName(file);
  svg.setSize(view.size());
  svg.setViewBox(view.rect());
  svg.setTitle(ExportTitle(*view.chart(), QDateTime::currentDateTime()));
  // Vector output needs no enlarging, so the view's own size serves, in the same units as the view
  // box.
  return Render(*view.chart(), svg, QSizeF(view.size()), 1);
}

}  // namespace tessaly
