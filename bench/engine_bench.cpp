// Micro-benchmarks of the record lists and the engine's passes, headless.
// Reports the bytes held per line as a counter.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/CryptEngine.h"
#include "engine/Figures.h"

using namespace tessaly;

namespace {

TBitmap Noise(int w, int h) {
  TBitmap b;
  b.SetWidth(w);
  b.SetHeight(h);
  b.SetPixelFormat(TPixelFormat::pf24bit);
  std::mt19937 rng(1);
  for (int y = 0; y < h; ++y)
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * 3; ++i)
      b.ScanLine(y)[i] = static_cast<std::uint8_t>(rng() % 64 + 64);
  return b;
}

void BM_FillAndSortValueFirst(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  std::mt19937 rng(2);
  std::vector<std::uint32_t> colours(n);
  for (auto& c : colours) c = rng();
  double bytes = 0;
  for (auto _ : state) {
    TRecordList list;
    list.Items.SetCapacity(n);
    for (std::uint32_t i = 0; i < n; ++i) {
      const std::uint32_t c = colours[i];
      list.AddValueFirst({static_cast<std::uint8_t>(c >> 24), static_cast<std::uint8_t>(c >> 16),
                          static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c), i + 1});
    }
    list.SetSorted(true);
    bytes = static_cast<double>(list.MemoryBytes()) / n;
    benchmark::DoNotOptimize(list.ValueFirstAt(n / 2));
  }
  state.counters["bytes_per_line"] = bytes;
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_FillAndSortValueFirst)->Arg(307200)->Arg(12000000)->Unit(benchmark::kMillisecond);

// An engine with a noise source of the benchmark's size and a 255 x 255 watermark.
struct EncryptSetup {
  TRecordList a, b, c;
  TSilentBusyIndicator busy;
  TCryptEngine engine{a, b, c, busy};
  EncryptSetup(int w, int h) {
    engine.SourceBitmap = std::make_unique<TBitmap>(Noise(w, h));
    engine.WatermarkBitmap = std::make_unique<TBitmap>();
    engine.WatermarkBitmap->SetWidth(255);
    engine.WatermarkBitmap->SetHeight(255);
    engine.WatermarkBitmap->SetPixelFormat(TPixelFormat::pf8bit);
  }
};

// An Encrypt, and with figures also its report: the figures' share of the run.
template <bool figures>
void BM_Encrypt(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  EncryptSetup s(w, h);
  for (auto _ : state) {
    s.engine.Encrypt();
    if constexpr (figures) benchmark::DoNotOptimize(EncryptFigures(s.engine));
  }
  state.counters["list_bytes_per_line"] =
      static_cast<double>(s.a.MemoryBytes() + s.b.MemoryBytes() + s.c.MemoryBytes()) / (3.0 * w * h);
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_Encrypt<false>)->Args({640, 480})->Args({4000, 3000})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Encrypt<true>)->Args({640, 480})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

// Source against marked picture, as the compare command does it.
void BM_Compare(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  EncryptSetup s(w, h);
  s.engine.Encrypt();
  for (auto _ : state) benchmark::DoNotOptimize(Compare(*s.engine.SourceBitmap, *s.engine.EmbeddedBitmap));
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_Compare)->Args({640, 480})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
