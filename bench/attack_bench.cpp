// The attack bench on a picture of the given size: ranking once, then every
// attack of the list on N threads, timed as a whole.
//   tessaly-attackbench WIDTH HEIGHT [JOBS] [ATTACKS]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

#include "../tests/analysis/MarkedFixture.h"
#include "analysis/AttackBench.h"

using namespace tessaly;

namespace {

// Smooth content with some grain, as a photo has: the carriers then lie in
// dark areas and SSIM sees real structure.
TBitmap Photo(int width, int height) {
  TBitmap b;
  b.Allocate(width, height, TPixelFormat::pf24bit);
  std::mt19937 rng(1);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const int grain = static_cast<int>(rng() % 16);
      row[3 * x] = static_cast<std::uint8_t>((x * 255 / width + grain) & 0xFF);
      row[3 * x + 1] = static_cast<std::uint8_t>((y * 255 / height + grain) & 0xFF);
      row[3 * x + 2] = static_cast<std::uint8_t>(((x + y) * 127 / (width + height) + grain) & 0xFF);
    }
  }
  return b;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// User and system time of every thread so far: on a shared machine the wall
// time says little, CPU time over the cores what an idle machine would take.
double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int Bench(int argc, char** argv);

int main(int argc, char** argv) {
  try {
    return Bench(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}

int Bench(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s WIDTH HEIGHT [JOBS] [ATTACKS]\n", argv[0]);
    return 2;
  }
  const int width = std::atoi(argv[1]), height = std::atoi(argv[2]);
  const int jobs = argc > 3 ? std::atoi(argv[3]) : 0;
  const auto attacks = ParseAttackList(argc > 4 ? argv[4] : "standard");
  const TBitmap source = Photo(width, height);
  TBitmap watermark;
  watermark.Allocate(64, 64, TPixelFormat::pf24bit);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64 * 3; ++x) watermark.ScanLine(y)[x] = static_cast<std::uint8_t>(4 * (y ^ (x / 3)));
  const TBitmap marked = test::EncryptedWith(source, watermark);

  const double cpuBefore = CpuSeconds();
  auto start = std::chrono::steady_clock::now();
  const TAttackBench bench(source, marked, watermark);
  const double prepare = Seconds(start);
  start = std::chrono::steady_clock::now();
  TBenchOptions options;
  options.Jobs = jobs;
  const auto rows = bench.Run(attacks, options);
  const double run = Seconds(start);
  std::printf(
      "%d x %d, %zu attacked pictures, jobs %d: ranking and copy %.3f s, attacks %.3f s, total %.3f s wall, "
      "%.3f s CPU\n",
      width, height, rows.size(), jobs, prepare, run, prepare + run, CpuSeconds() - cpuBefore);
  return 0;
}
