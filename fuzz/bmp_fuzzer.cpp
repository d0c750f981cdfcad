// Load any bytes as a BMP; what loads must convert to 24 bits, save, and load
// back to the same pixels.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "FuzzChecks.h"

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBitmap b;
  if (!fuzz::Loads(b, data, size)) return 0;
  // Keep each run quick; the decoder has already run on the whole input.
  // A side of 0 still costs a loop turn per row or column.
  if (static_cast<std::uint64_t>(std::max(b.Width(), 1)) * std::max(b.Height(), 1) > (1u << 20)) return 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); x += 7) (void)b.Canvas().Pixels(x, y);

  const std::vector<std::uint8_t> same = b.SaveToMemory();
  TBitmap again;
  again.LoadFromMemory(same.data(), same.size());
  if (again.Width() != b.Width() || again.Height() != b.Height() || again.PixelFormat() != b.PixelFormat())
    std::abort();
  for (int y = 0; y < b.Height(); ++y)
    if (std::memcmp(again.ScanLine(y), b.ScanLine(y), b.RowBytes()) != 0) std::abort();

  TBitmap rgb(b);
  rgb.SetPixelFormat(TPixelFormat::pf24bit);
  fuzz::RequireSameColours(rgb, b);
  const std::vector<std::uint8_t> saved = rgb.SaveToMemory();
  TBitmap reloaded;
  reloaded.LoadFromMemory(saved.data(), saved.size());
  for (int y = 0; y < rgb.Height(); ++y)
    if (std::memcmp(reloaded.ScanLine(y), rgb.ScanLine(y), static_cast<std::size_t>(rgb.Width()) * 3) != 0)
      std::abort();
  return 0;
}
