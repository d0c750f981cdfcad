// Mean SSIM (Wang, Bovik, Sheikh, Simoncelli 2004) of two grey pictures fed
// row by row: 11 x 11 Gaussian window, sigma 1.5, weights summing to 1,
// K1 = 0.01, K2 = 0.03, L = 255, averaged over the positions where the whole
// window lies inside the picture.
#pragma once

#include <cstdint>
#include <vector>

namespace tessaly {

class TSsimAccumulator {
 public:
  static constexpr int kWindow = 11;

  // A picture narrower or lower than the window has no SSIM; AddRow then
  // does nothing.
  TSsimAccumulator(int width, int height);
  bool Applies() const { return applies_; }
  // The next row's grey levels, top row first, width values each, and
  // whether the two rows differ at all.
  void AddRow(const std::uint8_t* a, const std::uint8_t* b, bool differs);
  // Once every row is in.
  double Mean();

 private:
  // A window over rows that are the same in both pictures gives exactly 1,
  // so rows far from any difference are never filtered: the rows are worked
  // on kWindow - 1 rows after they arrive, once it is known whether a
  // difference lies below them.
  static constexpr int kMoments = 5;  // E a, E b, E a^2, E b^2, E ab
  double* Moment(int row, int moment) {
    return ring_.data() + (static_cast<std::size_t>(row % kWindow) * kMoments + moment) * out_;
  }
  std::uint8_t* Grey(int row, int picture) {
    return grey_.data() + (static_cast<std::size_t>(row % kWindow) * 2 + picture) * width_;
  }
  bool AnyDifference(int firstRow, int lastRow) const;
  void Work(int row);
  void FilterRow(int row);
  void AddWindowRow(int lastRow);

  bool applies_ = false;
  int width_ = 0, height_ = 0, out_ = 0;  // out_: window positions across
  int rowsIn_ = 0, rowsDone_ = 0;
  double sum_ = 0;
  std::uint64_t positions_ = 0;
  double weight_[kWindow];
  std::vector<int> differing_;      // rows that differ among the first i, at i
  std::vector<std::uint8_t> grey_;  // kWindow rows of both pictures
  std::vector<double> input_;       // kMoments rows of width_: a, b, a^2, b^2, ab
  std::vector<double> ring_;        // kWindow rows of kMoments x out_, filtered across
  std::vector<double> moment_;      // kMoments rows of out_, filtered both ways
};

}  // namespace tessaly
