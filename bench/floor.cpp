// The floor for Encrypt and Decrypt: the least a program does that reads the
// picture, ranks its pixels and writes a picture. Reads a 24-bit source, makes
// one 64-bit key per pixel (value, red, green, blue, raster index), sorts them
// with the record lists' radix sort, and writes the picture out again. With
// "rank" it ranks the pixel positions the way the engine does instead.
// Prints the milliseconds of each step to standard error.
//   tessaly-floor SOURCE.bmp OUT.bmp [rank]
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/ListViews.h"
#include "pictures/Bitmap.h"
#include "platform/Error.h"
#include "records/RadixSort.h"

using namespace tessaly;

namespace {

double Since(std::chrono::steady_clock::time_point& t) {
  const auto now = std::chrono::steady_clock::now();
  const double ms = std::chrono::duration<double, std::milli>(now - t).count();
  t = now;
  return ms;
}

std::uint64_t SortAllKeys(const TPixels& pixels) {
  TKeyVector keys(pixels.Count());
  std::size_t i = 0;
  for (int y = 0; y < pixels.Height(); ++y)
    for (int x = 0; x < pixels.Width(); ++x, ++i) keys[i] = ValueFirstKey(pixels.Row(y) + 3 * x, i);
  SortKeys(keys);
  return keys.empty() ? 0 : keys[0];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s SOURCE.bmp OUT.bmp [rank]\n", argv[0]);
    return 2;
  }
  try {
    auto t = std::chrono::steady_clock::now();
    auto source = std::make_shared<TBitmap>();
    source->LoadFromFile(argv[1]);
    source->SetPixelFormat(TPixelFormat::pf24bit);
    const double load = Since(t);
    const TPixels pixels(source);
    const bool rank = argc > 3 && std::string(argv[3]) == "rank";
    const std::uint64_t first = rank ? RankPixels(pixels).at(0) : SortAllKeys(pixels);
    const double sort = Since(t);
    source->SaveToFile(argv[2]);
    std::fprintf(stderr, "load %.0f ms, %s %.0f ms, save %.0f ms (first %llu)\n", load, rank ? "rank" : "sort", sort,
                 Since(t), static_cast<unsigned long long>(first));
  } catch (const EPlatformError& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
