// Load any bytes as a picture (the PNG seeds keep it on the PNG path); what
// loads must be described with the same size, and must write as PNG and load
// back with the same colours.
#include <algorithm>
#include <cstdlib>

#include "pictures/Bitmap.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBitmap b;
  try {
    b.LoadFromMemory(data, size);
  } catch (const EPlatformError&) {
    try {
      (void)DescribePicture(data, size);
    } catch (const EPlatformError&) {
    }
    return 0;
  }
  const TPictureInfo info = DescribePicture(data, size);
  if (info.width != b.Width() || info.height != b.Height()) std::abort();
  // Keep each run quick (a 650,000-pixel round trip took 12 s under the
  // sanitizers); the decoder has already run on the whole input.
  if (b.Empty() || static_cast<std::uint64_t>(b.Width()) * b.Height() > (1u << 18)) return 0;

  const std::vector<std::uint8_t> png = EncodePicture(b, TPictureFormat::Png);
  TBitmap again;
  again.LoadFromMemory(png.data(), png.size());
  if (again.Width() != b.Width() || again.Height() != b.Height()) std::abort();
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (again.Canvas().Pixels(x, y) != b.Canvas().Pixels(x, y)) std::abort();
  return 0;
}
