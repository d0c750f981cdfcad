// Makes test pictures: a natural-looking colour photo stand-in (smooth light,
// a few soft shapes, sensor-like noise) or an 8-bit grey watermark.
//   tessaly-makepicture source WIDTH HEIGHT OUT.bmp [SEED]
//   tessaly-makepicture watermark WIDTH HEIGHT OUT.bmp
//   tessaly-makepicture large WIDTH HEIGHT OUT.bmp [SEED]
// "large" writes the picture a band of rows at a time, for sizes past what
// memory holds: light and noise without the shapes, the rows repeating every
// 4096 so that making it costs little more than writing it.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "pictures/Bitmap.h"
#include "pictures/PictureRows.h"
#include "platform/Error.h"

using namespace tessaly;

namespace {

TBitmap Source(int w, int h, unsigned seed) {
  TBitmap b;
  b.SetWidth(w);
  b.SetHeight(h);
  b.SetPixelFormat(TPixelFormat::pf24bit);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  struct Blob {
    double x, y, r, cr, cg, cb;
  };
  Blob blobs[12];
  for (auto& bl : blobs) bl = {u(rng) * w, u(rng) * h, (0.05 + 0.25 * u(rng)) * std::min(w, h), u(rng), u(rng), u(rng)};
  std::normal_distribution<double> noise(0, 3.0);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = b.ScanLine(y);
    const double fy = static_cast<double>(y) / h;
    for (int x = 0; x < w; ++x) {
      const double fx = static_cast<double>(x) / w;
      // Sky-to-ground light, then soft coloured shapes on top.
      double r = 60 + 120 * (1 - fy) + 20 * std::sin(6 * fx);
      double g = 70 + 100 * (1 - fy) + 25 * std::sin(4 * fy + 3 * fx);
      double bl = 90 + 140 * (1 - fy) * (0.6 + 0.4 * fx);
      for (const Blob& s : blobs) {
        const double d2 = ((x - s.x) * (x - s.x) + (y - s.y) * (y - s.y)) / (s.r * s.r);
        if (d2 < 4) {
          const double k = std::exp(-d2) * 0.8;
          r = r * (1 - k) + 255 * s.cr * k;
          g = g * (1 - k) + 255 * s.cg * k;
          bl = bl * (1 - k) + 255 * s.cb * k;
        }
      }
      auto clamp = [](double v) { return static_cast<std::uint8_t>(std::lround(std::fmin(255, std::fmax(0, v)))); };
      row[3 * x] = clamp(bl + noise(rng));
      row[3 * x + 1] = clamp(g + noise(rng));
      row[3 * x + 2] = clamp(r + noise(rng));
    }
  }
  return b;
}

void Large(std::int64_t w, std::int64_t h, unsigned seed, const std::string& out) {
  constexpr std::int64_t kPeriod = 4096;
  const std::int64_t distinct = std::min(h, kPeriod);
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(distinct * 3 * w));
  std::mt19937 rng(seed);
  std::normal_distribution<double> noise(0, 6.0);
  for (std::int64_t y = 0; y < distinct; ++y)
    for (std::int64_t x = 0; x < w; ++x) {
      const double fy = static_cast<double>(y) / distinct, fx = static_cast<double>(x) / w;
      const double c[3] = {90 + 140 * (1 - fy) * (0.6 + 0.4 * fx), 70 + 100 * (1 - fy) + 25 * std::sin(4 * fy + 3 * fx),
                           60 + 120 * (1 - fy) + 20 * std::sin(6 * fx)};
      for (int k = 0; k < 3; ++k)
        rows[static_cast<std::size_t>((y * w + x) * 3 + k)] =
            static_cast<std::uint8_t>(std::lround(std::fmin(255, std::fmax(0, c[k] + noise(rng)))));
    }
  SaveBmpRows(out, w, h, [&](std::int64_t y, std::int64_t n, std::uint8_t* dst) {
    for (std::int64_t i = 0; i < n; ++i)
      std::memcpy(dst + i * 3 * w, &rows[static_cast<std::size_t>(((y + i) % distinct) * 3 * w)],
                  static_cast<std::size_t>(3 * w));
  });
}

TBitmap Watermark(int w, int h) {
  TBitmap b;
  b.SetWidth(w);
  b.SetHeight(h);
  b.SetPixelFormat(TPixelFormat::pf8bit);
  std::vector<TColor> pal(256);
  for (std::uint32_t i = 0; i < 256; ++i) pal[i] = i | (i << 8) | (i << 16);
  b.SetPalette(pal);
  // A grey ring with a diagonal band: easy to recognise when it comes back.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double dx = x - w / 2.0, dy = y - h / 2.0;
      const double d = std::sqrt(dx * dx + dy * dy) / (std::min(w, h) / 2.0);
      int v = static_cast<int>(40 + 180 * std::fabs(std::cos(d * 6)));
      if (std::abs(x - y) < std::max(1, w / 16)) v = 250;
      b.ScanLine(y)[x] = static_cast<std::uint8_t>(std::min(255, v));
    }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: %s source|watermark|large WIDTH HEIGHT OUT.bmp [SEED]\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[1];
  const int w = std::atoi(argv[2]), h = std::atoi(argv[3]);
  try {
    if (kind == "source") {
      Source(w, h, argc > 5 ? static_cast<unsigned>(std::atoi(argv[5])) : 1).SaveToFile(argv[4]);
    } else if (kind == "large") {
      Large(std::atoll(argv[2]), std::atoll(argv[3]), argc > 5 ? static_cast<unsigned>(std::atoi(argv[5])) : 1,
            argv[4]);
    } else if (kind == "watermark") {
      Watermark(w, h).SaveToFile(argv[4]);
    } else {
      std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
      return 2;
    }
  } catch (const EPlatformError& e) {
    std::fprintf(stderr, "%s\n", DisplayText(e.Message()).c_str());
    return 1;
  }
  return 0;
}
