// Micro-benchmarks of the record lists and the engine's passes, headless.
// Reports the bytes held per line as a counter.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <random>

#include "analysis/Figures.h"
#include "engine/CryptEngine.h"
#include "engine/PixelRanking.h"
#include "records/ListText.h"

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

// Light growing from top to bottom with a little noise, as in a photo: its
// darkest pixels, the carriers, lie together in the top rows.
TBitmap Gradient(int w, int h) {
  TBitmap b = Noise(w, h);
  for (int y = 0; y < h; ++y)
    for (std::size_t i = 0; i < static_cast<std::size_t>(w) * 3; ++i)
      b.ScanLine(y)[i] = static_cast<std::uint8_t>(b.ScanLine(y)[i] / 8 + 32 + 160 * y / h);
  return b;
}

// An engine with a source of the benchmark's size (range 2: 0 noise, whose
// carriers lie everywhere, 1 gradient) and a 255 x 255 watermark.
struct EncryptSetup {
  TRecordList a, b, c;
  TSilentBusyIndicator busy;
  TCryptEngine engine{a, b, c, busy};
  explicit EncryptSetup(const benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    engine.SetSource(state.range(2) ? Gradient(w, h) : Noise(w, h));
    TBitmap watermark;
    watermark.SetWidth(255);
    watermark.SetHeight(255);
    watermark.SetPixelFormat(TPixelFormat::pf8bit);
    engine.SetWatermark(watermark);
  }
};

void BM_Encrypt(benchmark::State& state) {
  EncryptSetup s(state);
  for (auto _ : state) s.engine.Encrypt();
  const double pixels = static_cast<double>(state.range(0)) * static_cast<double>(state.range(1));
  state.counters["list_bytes_per_line"] =
      static_cast<double>(s.a.MemoryBytes() + s.b.MemoryBytes() + s.c.MemoryBytes()) / (3.0 * pixels);
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pixels));
}

// The figures of a finished Encrypt (capacity, source against marked picture).
void BM_EncryptFigures(benchmark::State& state) {
  EncryptSetup s(state);
  s.engine.Encrypt();
  const TCryptEngine& e = s.engine;
  for (auto _ : state) benchmark::DoNotOptimize(EncryptFigures(*e.Source(), *e.Embedded(), 255, 255));
  state.SetItemsProcessed(state.iterations() * state.range(0) * state.range(1));
}

// Two pictures that differ everywhere, as the compare command may meet them.
void BM_CompareUnrelated(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const TBitmap a = Noise(w, h), b = Gradient(w, h);
  for (auto _ : state) benchmark::DoNotOptimize(Compare(a, b));
  state.SetItemsProcessed(state.iterations() * w * h);
}

// The carriers of a 255 x 255 watermark without the whole ranking.
void BM_RankHead(benchmark::State& state) {
  const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
  const TPixels pixels(std::make_shared<const TBitmap>(state.range(2) ? Gradient(w, h) : Noise(w, h)));
  for (auto _ : state) benchmark::DoNotOptimize(RankHead(pixels, 2 + 255 * 255));
  state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_RankHead)->Args({4000, 3000, 0})->Args({4000, 3000, 1})->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Encrypt)->Args({640, 480, 0})->Args({4000, 3000, 0})->Args({4000, 3000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncryptFigures)
    ->Args({640, 480, 0})
    ->Args({4000, 3000, 0})
    ->Args({4000, 3000, 1})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompareUnrelated)->Args({640, 480})->Args({4000, 3000})->Unit(benchmark::kMillisecond);

}  // namespace

// A list of value-first lines written as text (the --lists files), into
// $TMPDIR or /tmp; bytes per second beside `cp` of the file written shows
// whether it keeps up with the disk.
void BM_SaveListText(benchmark::State& state) {
  const auto n = static_cast<std::uint32_t>(state.range(0));
  TRecordList list;
  list.Items.SetCapacity(n);
  std::mt19937 rng(3);
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::uint32_t c = rng();
    list.AddValueFirst({std::uint8_t(c >> 24), std::uint8_t(c >> 16), std::uint8_t(c >> 8), std::uint8_t(c), i + 1});
  }
  const std::string file = (std::filesystem::temp_directory_path() / "tessaly-bench-list.txt").string();
  for (auto _ : state) SaveListText(list, file);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(std::filesystem::file_size(file)));
  std::remove(file.c_str());
}
BENCHMARK(BM_SaveListText)->Arg(12000000)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
