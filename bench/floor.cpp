// The floor for Encrypt and Decrypt: the least a program does that reads the
// picture, ranks its pixels and writes a picture. Reads a 24-bit source, makes
// one 64-bit key per pixel (value, red, green, blue, raster index), sorts them
// with the record lists' radix sort, and writes the picture out again. With
// "rank" it ranks the pixel positions the way the engine does instead.
// With "head" it finds only the carriers of a 255 x 255 watermark (the head
// of the ranking, as Encrypt and Decrypt do without the lists), puts a byte
// into each in place and writes the source; given a marked picture as well,
// it reads the bytes back from it and writes them as a 255 x 255 watermark.
// Prints the milliseconds of each step to standard error.
//   tessaly-floor SOURCE.bmp OUT.bmp [rank | head [MARKED.bmp]]
#include <chrono>
#include <cstdio>
#include <string>

#include "engine/ListViews.h"
#include "pictures/Bitmap.h"
#include "platform/Error.h"
#include "records/RadixSort.h"

using namespace tessaly;

namespace {

constexpr int kSide = 255;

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

std::uint8_t* PixelOf(TBitmap& b, std::uint32_t pos) {
  const auto width = static_cast<std::uint32_t>(b.Width());
  return b.ScanLine(static_cast<int>(pos / width)) + 3 * (pos % width);
}

// The carriers take the bytes k mod 256, or give theirs back from marked.
TBitmap UseCarriers(TBitmap& source, const TRankOrder& carriers, const char* markedFile) {
  if (!markedFile) {
    for (std::size_t k = 0; k < carriers.size(); ++k) {
      std::uint8_t* p = PixelOf(source, carriers[k]);
      p[2] = static_cast<std::uint8_t>((p[2] & 0xFC) | ((k >> 6) & 3));
      p[1] = static_cast<std::uint8_t>((p[1] & 0xF8) | ((k >> 3) & 7));
      p[0] = static_cast<std::uint8_t>((p[0] & 0xF8) | (k & 7));
    }
    return {};
  }
  TBitmap marked;
  marked.LoadFromFile(markedFile);
  TBitmap watermark;
  watermark.Allocate(kSide, kSide, TPixelFormat::pf24bit);
  for (std::size_t k = 2; k < carriers.size(); ++k) {
    const std::uint8_t* p = PixelOf(marked, carriers[k]);
    const int i = static_cast<int>(k - 2);
    std::uint8_t* out = watermark.ScanLine(i / kSide) + 3 * (i % kSide);
    out[0] = out[1] = out[2] = static_cast<std::uint8_t>(PayloadOf(p[2], p[1], p[0]));
  }
  return watermark;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 3 ? argv[3] : "";
  if (argc < 3 || (!mode.empty() && mode != "rank" && mode != "head")) {
    std::fprintf(stderr, "usage: %s SOURCE.bmp OUT.bmp [rank | head [MARKED.bmp]]\n", argv[0]);
    return 2;
  }
  try {
    auto t = std::chrono::steady_clock::now();
    auto source = std::make_shared<TBitmap>();
    source->LoadFromFile(argv[1]);
    source->SetPixelFormat(TPixelFormat::pf24bit);
    const double load = Since(t);
    const TPixels pixels(source);
    std::uint64_t first = 0;
    if (mode == "head") {
      const TRankOrder carriers = RankHead(pixels, 2 + kSide * kSide);
      first = carriers.empty() ? 0 : carriers[0];
      const double rank = Since(t);
      const TBitmap watermark = UseCarriers(*source, carriers, argc > 4 ? argv[4] : nullptr);
      (argc > 4 ? watermark : *source).SaveToFile(argv[2]);
      std::fprintf(stderr, "load %.0f ms, head %.0f ms, carriers and save %.0f ms (first %llu)\n", load, rank, Since(t),
                   static_cast<unsigned long long>(first));
      return 0;
    }
    first = mode == "rank" ? RankPixels(pixels).at(0) : SortAllKeys(pixels);
    const double sort = Since(t);
    source->SaveToFile(argv[2]);
    std::fprintf(stderr, "load %.0f ms, %s %.0f ms, save %.0f ms (first %llu)\n", load,
                 mode == "rank" ? "rank" : "sort", sort, Since(t), static_cast<unsigned long long>(first));
  } catch (const EPlatformError& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
