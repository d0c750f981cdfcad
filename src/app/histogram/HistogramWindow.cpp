/*
 * Overlays the value counts of two open pictures as curves in one chart. Refresh rebuilds the list
 * of pictures from the MDI area whenever a sub window is activated, settles which two are compared
 * and ends in Draw; a change in one of the boxes goes straight to Draw. Draw takes each side's
 * counts from a small cache and sets the points, the axis ranges and the title. The items of both
 * picture boxes and the entries of forms_ stand in the same order, and a box's index is turned
 * into a picture through that order.
 */
#include "app/histogram/HistogramWindow.h"

#include <QAction>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "analysis/BitPlane.h"
#include "app/pictures/EmbbedForm.h"
#include "app/pictures/ImageForm.h"
#include "app/pictures/OriginalForm.h"
#include "app/shell/MenuCommands.h"
#include "app/shell/WindowMenu.h"

namespace tessaly {

namespace {

constexpr int kDarkestLast = 63;

// Grey leaves the switch for the last return, so every path returns a value without a default
// label. The reference points into counts and lives no longer than it does.
const TValueCounts& ChannelCounts(const TChannelHistograms& counts, TPlaneChannel channel) {
  switch (channel) {
    case TPlaneChannel::Red:
      return counts.r;
    case TPlaneChannel::Green:
      return counts.g;
    case TPlaneChannel::Blue:
      return counts.b;
    case TPlaneChannel::Grey:
      break;
  }
  return counts.grey;
}

QComboBox* Box(QWidget* parent, const char* name) {
  auto* box = new QComboBox(parent);
  box->setObjectName(name);
  box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  return box;
}

// The caption the Window menu gives it: windows of one caption are told
// apart by their number among them, "Result Image (2)".
QString WindowName(const QList<QMdiSubWindow*>& subs, const QMdiSubWindow* sub) {
  // Only windows of the same caption are numbered, in the order of subs: captions A, B, A give "A
  // (1)", "B" and "A (2)".
  const QString caption = sub->widget()->windowTitle();
  int same = 0, nth = 0;
  for (const QMdiSubWindow* other : subs)
    if (other->widget()->windowTitle() == caption) {
      ++same;
      if (other == sub) nth = same;
    }
  return same > 1 ? QString("%1 (%2)").arg(caption).arg(nth) : caption;
}

// The source's window, and the latest Result Image of the source's size
// (a Decrypt's result is the watermark, of another size as a rule).
std::pair<TImageForm*, TImageForm*> SourceAndMarked(const std::vector<QPointer<TImageForm>>& forms) {
  TImageForm* source = nullptr;
  TImageForm* marked = nullptr;
  for (const QPointer<TImageForm>& form : forms)
    if (!source && qobject_cast<TOriginalForm*>(form.data())) source = form;
  if (!source) return {};
  // No early exit here: each later match overwrites the earlier one, so the last in the list wins,
  // while the source above is the first one found. If either is missing both come back null, and
  // the caller falls back for the two sides together.
  for (const QPointer<TImageForm>& form : forms)
    if (qobject_cast<TEmbbedForm*>(form.data()) && form->PictureSize() == source->PictureSize()) marked = form;
  return marked ? std::pair{source, marked} : std::pair<TImageForm*, TImageForm*>{};
}

}  // namespace

THistogramWindow::THistogramWindow(QMdiArea* area, QWidget* main)
    : QWidget(main, Qt::Window),
      area_(area),
      main_(main),
      channel_(Box(this, "HistogramChannel")),
      darkest_(new QCheckBox("&Darkest values", this)),
      chart_(new QChart),
      values_(new QValueAxis),
      counts_(new QValueAxis) {
  setObjectName("HistogramWindow");
  setWindowTitle("Histogram");
  resize(640, 420);
  pictures_ = {Box(this, "HistogramFirst"), Box(this, "HistogramSecond")};
  // Draw casts the box's index straight to TPlaneChannel, so the items must stand in the order of
  // the enum's values.
  for (TPlaneChannel channel : {TPlaneChannel::Red, TPlaneChannel::Green, TPlaneChannel::Blue, TPlaneChannel::Grey})
    channel_->addItem(PlaneChannelName(channel));
  darkest_->setObjectName("HistogramDarkest");
  darkest_->setToolTip("Values 0 to 63 only: the darkest pixels carry the watermark");

  chart_->addAxis(values_, Qt::AlignBottom);
  chart_->addAxis(counts_, Qt::AlignLeft);
  values_->setLabelFormat("%d");
  counts_->setLabelFormat("%d");
  for (QLineSeries*& series : series_) {
    series = new QLineSeries;
    chart_->addSeries(series);
    // A series must belong to the chart before an axis can be attached to it. Both series share
    // the same two axes, so their curves are drawn to one scale.
    series->attachAxis(values_);
    series->attachAxis(counts_);
  }
  auto* view = new QChartView(chart_, this);
  view->setObjectName("HistogramChart");
  view->setRenderHint(QPainter::Antialiasing);

  auto* choices = new QHBoxLayout;
  choices->addWidget(pictures_[0]);
  choices->addWidget(new QLabel("and", this));
  choices->addWidget(pictures_[1]);
  choices->addSpacing(12);
  choices->addWidget(channel_);
  choices->addWidget(darkest_);
  choices->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choices);
  layout->addWidget(view, 1);

  for (QComboBox* box : {pictures_[0], pictures_[1], channel_})
    connect(box, &QComboBox::currentIndexChanged, this, &THistogramWindow::Draw);
  // activated comes only from the user's own choice, whereas currentIndexChanged also follows
  // setCurrentIndex. That difference keeps a default set by Refresh from counting as a choice.
  for (int side = 0; side < 2; ++side)
    connect(pictures_[side], &QComboBox::activated, this, [this, side] { userChose_[side] = true; });
  connect(darkest_, &QCheckBox::toggled, this, &THistogramWindow::Draw);
  connect(area_, &QMdiArea::subWindowActivated, this, &THistogramWindow::Refresh);
  Refresh();
}

TImageForm* THistogramWindow::Chosen(const QComboBox* box) const {
  const int at = box->currentIndex();
  return at >= 0 && at < static_cast<int>(forms_.size()) ? forms_[at].data() : nullptr;
}

void THistogramWindow::Choose(QComboBox* box, TImageForm* form) {
  // A form that is not in the list, null included, gives index -1: the box shows nothing and
  // Chosen returns null for it.
  const auto at = std::find(forms_.begin(), forms_.end(), form);
  box->setCurrentIndex(at == forms_.end() ? -1 : static_cast<int>(at - forms_.begin()));
}

void THistogramWindow::Refresh() {
  // Read before forms_ is cleared, because Chosen looks the box's index up in the old list. A
  // picture destroyed since then reads null through its QPointer.
  std::array<TImageForm*, 2> chosen = {Chosen(pictures_[0]), Chosen(pictures_[1])};
  forms_.clear();
  QStringList titles;
  const QList<QMdiSubWindow*> subs = area_->subWindowList(QMdiArea::CreationOrder);
  for (QMdiSubWindow* sub : subs)
    if (auto* form = qobject_cast<TImageForm*>(sub->widget())) {
      titles.push_back(WindowName(subs, sub));
      forms_.push_back(form);
    }
  // Until the user chooses, and when a chosen picture closes: the source
  // against the marked picture when both are open, else the first picture
  // opened against the last.
  const auto open = [this](TImageForm* form) { return std::find(forms_.begin(), forms_.end(), form) != forms_.end(); };
  if (!forms_.empty()) {
    const auto [source, marked] = SourceAndMarked(forms_);
    // With one picture open, front and back are the same form, so both sides show it.
    if (!open(chosen[0]) || !userChose_[0]) chosen[0] = source ? source : forms_.front().data();
    if (!open(chosen[1]) || !userChose_[1]) chosen[1] = marked ? marked : forms_.back().data();
  }
  for (int side = 0; side < 2; ++side) {
    // Clearing and refilling a box changes its current index, which would call Draw with the boxes
    // half filled. With the signals blocked there is one Draw, after both sides are set.
    const QSignalBlocker quiet(pictures_[side]);
    pictures_[side]->clear();
    pictures_[side]->addItems(titles);
    Choose(pictures_[side], chosen[side]);
  }
  Draw();
}

const TChannelHistograms* THistogramWindow::CountsOf(int side) {
  const TImageForm* form = Chosen(pictures_[side]);
  if (!form) return nullptr;
  Counted& counted = counted_[side];
  // Pictures are told apart by the address of their bitmap, not by window, so a window given
  // another bitmap is counted afresh. The cache shares ownership of the bitmap it counted: that
  // address cannot be reused by a new bitmap while it is compared here.
  if (counted.bitmap != form->SharedBitmap()) {
    counted.bitmap = form->SharedBitmap();
    counted.counts = CountChannelValues(form->Bitmap());
  }
  return &counted.counts;
}

void THistogramWindow::Draw() {
  const auto channel = static_cast<TPlaneChannel>(std::max(0, channel_->currentIndex()));
  const int last = darkest_->isChecked() ? kDarkestLast : 255;
  // Starts at 1 so that the count axis keeps a range, 0 to 1, when there is nothing to show.
  std::uint64_t highest = 1;
  for (int side = 0; side < 2; ++side) {
    QList<QPointF> points;
    if (const TChannelHistograms* counts = CountsOf(side)) {
      const TValueCounts& values = ChannelCounts(*counts, channel);
      for (int v = 0; v < 256; ++v) points.append(QPointF(v, static_cast<double>(values[v])));
      // Only the values in view set the height: with last = 63 the search covers elements 0 to 63,
      // so a peak at 200 does not flatten the zoomed curves. The points above still hold all 256
      // values, and the axis range cuts them off.
      highest = std::max(highest, *std::max_element(values.begin(), values.begin() + last + 1));
    } else {
      // Lets go of the bitmap of a picture no longer shown, which the cache would otherwise keep
      // in memory.
      counted_[side] = {};
    }
    series_[side]->replace(points);
    series_[side]->setName(pictures_[side]->currentText());
    series_[side]->setVisible(!points.isEmpty());
  }
  values_->setRange(0, last);
  counts_->setRange(0, static_cast<double>(highest));
  // With no picture the count axis would read "0 0 0 0 1".
  const bool any = series_[0]->isVisible() || series_[1]->isVisible();
  for (QValueAxis* axis : {values_, counts_}) axis->setLabelsVisible(any);
  chart_->setTitle(QString("%1 values").arg(PlaneChannelName(channel)));
}

}  // namespace tessaly
