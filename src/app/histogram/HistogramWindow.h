// The "Histogram" window: how often each of the 256 values of one channel
// (Red, Green, Blue or the grey level) occurs in two open pictures, their
// curves overlaid; "Darkest values" zooms on 0 to 63, where the carriers are.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "analysis/Histogram.h"

class QCheckBox;
class QChart;
class QComboBox;
class QLineSeries;
class QMdiArea;
class QValueAxis;

namespace tessaly {

class TImageForm;

class THistogramWindow : public QWidget {
  Q_OBJECT
 public:
  // The pictures are those of the area's picture windows; the window is
  // `main`'s, and placed beside it.
  THistogramWindow(QMdiArea* area, QWidget* main);
  // The open pictures again, keeping the two chosen while they are open.
  void Refresh();
  QChart* Chart() const { return chart_; }

 private:
  struct Counted {
    std::shared_ptr<const TBitmap> bitmap;
    TChannelHistograms counts;
  };
  void Choose(QComboBox* box, TImageForm* form);
  TImageForm* Chosen(const QComboBox* box) const;
  // Counted once per picture shown, again only when another is chosen.
  const TChannelHistograms* CountsOf(int side);
  void Draw();

  QMdiArea* area_;
  QWidget* main_;
  std::vector<QPointer<TImageForm>> forms_;  // the combo boxes' items
  std::array<QComboBox*, 2> pictures_{};
  QComboBox* channel_;
  QCheckBox* darkest_;
  QChart* chart_;
  std::array<QLineSeries*, 2> series_{};
  QValueAxis* values_;
  QValueAxis* counts_;
  std::array<Counted, 2> counted_;
  std::array<bool, 2> userChose_{};
};

}  // namespace tessaly
