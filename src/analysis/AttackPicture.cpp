/*
 * Copies pictures between bitmaps and one unpadded block of 24-bit pixels. Copying goes row by row
 * through ScanLine, so the bitmap's own row layout does not matter. Resize sets the sides and the
 * block's length together, which Row and Stride rely on.
 */
#include "analysis/AttackPicture.h"

#include <cstring>

#include "pictures/PictureLimits.h"
#include "platform/Error.h"

namespace tessaly {

TAttackPicture TAttackPicture::FromBitmap(const TBitmap& bitmap) {
  TAttackPicture p;
  p.Assign(bitmap);
  return p;
}

void TAttackPicture::Assign(const TBitmap& bitmap) {
  TBitmap copy;
  const TBitmap& rgb = As24Bit(bitmap, copy);
  Resize(rgb.Width(), rgb.Height());
  for (int y = 0; y < height_ && width_ > 0; ++y) std::memcpy(Row(y), rgb.ScanLine(y), Stride());
}

TBitmap TAttackPicture::ToBitmap() const {
  TBitmap b;
  b.Allocate(width_, height_, TPixelFormat::pf24bit);
  for (int y = 0; y < height_ && width_ > 0; ++y) std::memcpy(b.ScanLine(y), Row(y), Stride());
  return b;
}

TPictureRows TAttackPicture::Rows() const {
  return {width_, height_, bytes_.data(), static_cast<std::ptrdiff_t>(Stride())};
}

void TAttackPicture::Resize(int width, int height) {
  RequireHeldSize(width, height);
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  GuardMemory([&] { bytes_.resize(3 * static_cast<std::size_t>(pixels)); });
  // Stored only after the block has its new length, so a failed allocation leaves the old size and
  // bytes matching.
  width_ = width;
  height_ = height;
}

}  // namespace tessaly
