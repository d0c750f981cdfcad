// Times reading and writing one picture as BMP, PNG and TIFF (Deflate strips,
// shared among the cores both ways), and libspng's own decode of the same PNG
// from memory beside ours. Prints the median of RUNS runs of each, in
// milliseconds.
//   tessaly-picturebench PICTURE.bmp WORKDIR [RUNS]
#include <spng.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "pictures/Bitmap.h"
#include "platform/Error.h"

using namespace tessaly;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One table row: median wall time and median processor time of the runs.
void Row(const char* name, int runs, const std::function<void()>& work) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const std::clock_t startCpu = std::clock();
    work();
    cpu.push_back(1000.0 * static_cast<double>(std::clock() - startCpu) / CLOCKS_PER_SEC);
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::printf("%-22s %9.1f %9.1f\n", name, Median(wall), Median(cpu));
}

// libspng alone: the file's bytes already in memory, decoded to its raw rows.
void SpngDecode(const std::vector<char>& png) {
  spng_ctx* ctx = spng_ctx_new(0);
  spng_set_png_buffer(ctx, png.data(), png.size());
  std::size_t size = 0;
  spng_decoded_image_size(ctx, SPNG_FMT_RAW, &size);
  const std::unique_ptr<unsigned char[]> out(new unsigned char[size]);
  if (spng_decode_image(ctx, out.get(), size, SPNG_FMT_RAW, 0) != 0) std::fprintf(stderr, "spng decode failed\n");
  spng_ctx_free(ctx);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: tessaly-picturebench PICTURE.bmp WORKDIR [RUNS]\n");
    return 2;
  }
  const std::string work = argv[2];
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
  try {
    TBitmap picture;
    picture.LoadFromFile(argv[1]);
    const std::string bmp = work + "/bench.bmp", png = work + "/bench.png", tif = work + "/bench.tif";
    picture.SaveToFile(bmp);
    picture.SaveToFile(png);
    picture.SaveToFile(tif);
    std::ifstream in(png, std::ios::binary);
    const std::vector<char> pngBytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::printf("%d x %d, PNG %.1f MB, BMP %.1f MB, medians of %d runs\n%-22s %9s %9s\n", picture.Width(),
                picture.Height(), pngBytes.size() / 1e6,
                (static_cast<double>(picture.RowBytes()) * picture.Height() + 54) / 1e6, runs, "", "wall ms", "cpu ms");
    TBitmap b;
    Row("read BMP", runs, [&] { b.LoadFromFile(bmp); });
    Row("read PNG", runs, [&] { b.LoadFromFile(png); });
    Row("libspng decode alone", runs, [&] { SpngDecode(pngBytes); });
    Row("read TIFF", runs, [&] { b.LoadFromFile(tif); });
    Row("write BMP", runs, [&] { picture.SaveToFile(bmp); });
    Row("write PNG", runs, [&] { picture.SaveToFile(png); });
    Row("write TIFF", runs, [&] { picture.SaveToFile(tif); });
  } catch (const EPlatformError& e) {
    std::fprintf(stderr, "tessaly-picturebench: %s\n", e.Message().c_str());
    return 1;
  }
  return 0;
}
