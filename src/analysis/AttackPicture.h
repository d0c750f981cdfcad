// A 24-bit picture as the attacks work on it: rows from the top, blue, green,
// red, one contiguous block without padding, so that OpenCV and libjpeg can
// read and write it in place.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/Figures.h"
#include "pictures/Bitmap.h"

namespace tessaly {

class TAttackPicture {
 public:
  TAttackPicture() = default;
  // Black; "Out of memory" past kMaxPixels or when memory runs out.
  TAttackPicture(int width, int height) { Resize(width, height); }
  // Any pixel format, read through its 24-bit colours.
  static TAttackPicture FromBitmap(const TBitmap& bitmap);
  // The same into this picture, its memory kept when the size stays.
  void Assign(const TBitmap& bitmap);
  TBitmap ToBitmap() const;

  int Width() const { return width_; }
  int Height() const { return height_; }
  std::size_t Stride() const { return 3 * static_cast<std::size_t>(width_); }
  std::size_t Bytes() const { return bytes_.size(); }
  std::uint8_t* Data() { return bytes_.data(); }
  const std::uint8_t* Data() const { return bytes_.data(); }
  std::uint8_t* Row(int y) { return bytes_.data() + static_cast<std::size_t>(y) * Stride(); }
  const std::uint8_t* Row(int y) const { return bytes_.data() + static_cast<std::size_t>(y) * Stride(); }
  const std::uint8_t* At(std::uint32_t position) const { return bytes_.data() + 3 * std::size_t{position}; }
  TPictureRows Rows() const;

  // Keeps the memory when the size stays; the pixels are then left as they were.
  void Resize(int width, int height);

 private:
  int width_ = 0, height_ = 0;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace tessaly
