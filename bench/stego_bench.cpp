// The four estimates of the three channels of a 4000 x 3000 picture; the aim
// is at most a second on one core.
#include <benchmark/benchmark.h>

#include <random>

#include "analysis/BitPlane.h"
#include "analysis/Steganalysis.h"

using namespace tessaly;

namespace {

// A slope with noise, as a photo's surfaces.
TBitmap Photo(int w, int h) {
  TBitmap b;
  b.Allocate(w, h, TPixelFormat::pf24bit);
  std::mt19937 rng(1);
  for (int y = 0; y < h; ++y) {
    std::uint8_t* row = b.ScanLine(y);
    for (int i = 0; i < 3 * w; ++i) row[i] = static_cast<std::uint8_t>(40 + 150 * y / h + 20 * i / (3 * w) + rng() % 8);
  }
  return b;
}

void BM_EstimateChannels(benchmark::State& state) {
  const TBitmap picture = Photo(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  for (auto _ : state) benchmark::DoNotOptimize(EstimateChannels(picture));
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}
BENCHMARK(BM_EstimateChannels)->Args({4000, 3000})->Unit(benchmark::kMillisecond);

void BM_BitPlane(benchmark::State& state) {
  const TBitmap picture = Photo(4000, 3000);
  for (auto _ : state) benchmark::DoNotOptimize(BitPlane(picture, TPlaneChannel::Grey, 0));
  state.SetItemsProcessed(state.iterations() * 4000 * 3000);
}
BENCHMARK(BM_BitPlane)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
