// Keeps the three record lists on one pixel: selecting a line in one selects
// the lines of the same pixel in the other two, through the inspector, and a
// pixel selected anywhere selects and scrolls to its lines.
#pragma once

#include <QObject>
#include <array>

class QAbstractItemView;

namespace tessaly {

class TPixelInspector;

class TLineSelection : public QObject {
  Q_OBJECT
 public:
  // views: the Unsort, Sort and NewPicture lists, their models set.
  TLineSelection(TPixelInspector& inspector, std::array<QAbstractItemView*, 3> views, QObject* parent = nullptr);

 private:
  void LineChosen(std::size_t list);
  void ShowPixel(qint64 rasterIndex);

  TPixelInspector& inspector_;
  std::array<QAbstractItemView*, 3> views_;
  bool following_ = false;  // selecting lines for the inspector, not for the user
  static constexpr std::size_t kNoList = 3;
  std::size_t origin_ = kNoList;  // the list a line is being chosen in
};

}  // namespace tessaly
