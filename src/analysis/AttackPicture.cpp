#include "analysis/AttackPicture.h"

#include <cstring>

#include "platform/Error.h"

namespace tessaly {

TAttackPicture TAttackPicture::FromBitmap(const TBitmap& bitmap) {
  if (bitmap.PixelFormat() != TPixelFormat::pf24bit) {
    TBitmap copy = GuardMemory([&] { return bitmap; });
    GuardMemory([&] { copy.SetPixelFormat(TPixelFormat::pf24bit); });
    return FromBitmap(copy);
  }
  TAttackPicture p(bitmap.Width(), bitmap.Height());
  for (int y = 0; y < p.height_ && p.width_ > 0; ++y) std::memcpy(p.Row(y), bitmap.ScanLine(y), p.Stride());
  return p;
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
  if (width < 0 || height < 0) throw EPlatformError(msg::kBitmapInvalid);
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  if (pixels > kMaxPixels) throw EPlatformError(msg::kOutOfMemory);
  GuardMemory([&] { bytes_.resize(3 * static_cast<std::size_t>(pixels)); });
  width_ = width;
  height_ = height;
}

}  // namespace tessaly
