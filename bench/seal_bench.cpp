// The seal on photos: for each picture, its cost (PSNR, SSIM), the CPU time
// to seal, to check it untouched, saved again as PNG, cropped, and with 10,
// 25 and 50 % of its blocks replaced (one region, or scattered blocks), the
// share of changed blocks flagged and the PSNR of the rebuilt area; and the
// peak memory beyond the picture loaded, per pixel.
//   tessaly-sealbench [--block N] [--size WxH] [PHOTO...]
// Without photos, a photo-like picture of --size (4000x3000) is made in
// code: smooth light, soft discs of many sizes, fine texture, sensor noise.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "analysis/Figures.h"
#include "pictures/Bitmap.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"
#include "seal/Seal.h"

using namespace tessaly;

namespace {

// Seal and check must use this same key; Bench passes a different one on purpose, to see a foreign
// key turned down.
constexpr std::string_view kKey = "bench key";

// Process-wide clock: it adds up the time of all threads, so work shared among cores can show more
// seconds than passed on the wall. Only differences between two calls mean anything.
double CpuSeconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec * 1e-9;
}

// Resident memory now, in bytes.
double ResidentBytes() {
  // The first two numbers of statm are the total and the resident size, counted in pages; the
  // second is turned into bytes at 4096 a page.
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return double(resident) * 4096;
}

// Linux gives ru_maxrss in kilobytes. It is the high-water mark of the process and never falls, so
// a figure taken later in Bench includes every earlier peak; main forks per picture for that
// reason.
double PeakBytes() {
  rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss * 1024.0;
}

// Paints in layers: a colour gradient, then 400 soft-edged discs in list order, later ones
// covering earlier ones, then texture and noise. The fixed seed gives the same picture on every
// run of one build, so figures can be compared.
TBitmap PhotoLike(int width, int height) {
  TBitmap b;
  b.Allocate(width, height, TPixelFormat::pf24bit);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(0, 1);
  struct Disc {
    double x, y, r;
    std::uint8_t c[3];
  };
  std::vector<Disc> discs(400);
  for (Disc& d : discs) {
    // The product of two draws runs from 0 to 1, so the radius runs from 0.2 down to about 0.004
    // of the shorter side, small discs being far more common. With a shorter side of 3000 that is
    // 600 down to about 12 pixels.
    d = {u(rng) * width, u(rng) * height, std::min(width, height) * 0.004 / std::sqrt(0.0004 + u(rng) * u(rng))};
    for (auto& c : d.c) c = static_cast<std::uint8_t>(255 * u(rng));
  }
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      row[3 * x] = static_cast<std::uint8_t>(150 - 60 * (x + y) / (width + height));
      row[3 * x + 1] = static_cast<std::uint8_t>(90 + 80 * y / height);
      row[3 * x + 2] = static_cast<std::uint8_t>(60 + 120 * x / width);
    }
  }
  for (const Disc& d : discs)
    for (int y = std::max(0, int(d.y - d.r)); y < std::min(height, int(d.y + d.r) + 1); ++y)
      for (int x = std::max(0, int(d.x - d.r)); x < std::min(width, int(d.x + d.r) + 1); ++x) {
        // Opacity grows over the outer 1.5 pixels of the disc: 0 at the rim and beyond, 0.5 at
        // 0.75 pixels inside, 1 from 1.5 pixels inward. Corners of the bounding box thus stay as
        // they were.
        const double a = std::clamp(d.r - std::hypot(x - d.x, y - d.y), 0.0, 1.5) / 1.5;
        std::uint8_t* p = b.ScanLine(y) + 3 * x;
        for (int k = 0; k < 3; ++k) p[k] = static_cast<std::uint8_t>(std::lround((1 - a) * p[k] + a * d.c[k]));
      }
  std::normal_distribution<double> noise(0, 1.5);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = b.ScanLine(y);
    // Here x counts bytes, not pixels, so the three channels of a pixel get slightly different
    // texture as well as their own noise. The clamp comes before the cast, which could not hold a
    // value outside 0 to 255.
    for (int x = 0; x < 3 * width; ++x)
      row[x] = static_cast<std::uint8_t>(
          std::clamp(row[x] + 3 * std::sin(x * 0.23) * std::sin(y * 0.5) + noise(rng), 0.0, 255.0));
  }
  return b;
}

// Replaces share of the blocks by the picture turned upside down: one band
// across the middle, or blocks drawn at random. Returns the blocks replaced.
std::vector<bool> Replace(TBitmap& b, const TBitmap& sealed, int n, double share, bool scattered) {
  // Only whole blocks count; the last column and row take in the remainder. A width of 1000 with n
  // = 16 gives 62 columns, the last running from 976 to 1000.
  const int bx = b.Width() / n, by = b.Height() / n;
  std::vector<bool> replaced(std::size_t(bx) * by, false);
  const std::size_t count = static_cast<std::size_t>(std::lround(share * replaced.size()));
  if (scattered) {
    std::vector<std::size_t> order(replaced.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    // With the seed fixed, the order depends only on the number of blocks, so the blocks of a 10 %
    // run are also among those of the 25 % run.
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    for (std::size_t i = 0; i < count; ++i) replaced[order[i]] = true;
  } else {
    // Centres the run in row-major order, so the band may start and end in mid-row: 25 of 100
    // blocks are numbers 37 to 61.
    const std::size_t first = (replaced.size() - count) / 2;
    for (std::size_t i = 0; i < count; ++i) replaced[first + i] = true;
  }
  for (std::size_t i = 0; i < replaced.size(); ++i) {
    if (!replaced[i]) continue;
    const int x0 = int(i % bx) * n, y0 = int(i / bx) * n;
    const int x1 = int(i % bx) == bx - 1 ? b.Width() : x0 + n, y1 = int(i / bx) == by - 1 ? b.Height() : y0 + n;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        // Reads from sealed, not from b, so blocks already replaced never feed later ones.
        // Flipping one bit moves each value by 64 (100 becomes 36), so even a pixel that is its
        // own mirror image at the centre changes.
        const std::uint8_t* from = sealed.ScanLine(b.Height() - 1 - y) + 3 * (b.Width() - 1 - x);
        std::uint8_t* to = b.ScanLine(y) + 3 * x;
        for (int k = 0; k < 3; ++k) to[k] = static_cast<std::uint8_t>(from[k] ^ 0x40);
      }
  }
  return replaced;
}

// PSNR over the replaced blocks only, against the sealed picture rather than the source. If every
// value there is off by 5, the mean square is 25 and the result about 34.2 dB; with no difference
// at all it is infinite.
double AreaPsnr(const TBitmap& restored, const TBitmap& sealed, const std::vector<bool>& replaced, int n) {
  const int bx = sealed.Width() / n, by = sealed.Height() / n;
  double squared = 0;
  double values = 0;
  for (int y = 0; y < sealed.Height(); ++y)
    for (int x = 0; x < sealed.Width(); ++x) {
      // The min puts remainder pixels in the last block, matching Replace: x = 995 with n = 16 and
      // 62 columns gives 62, taken back to 61.
      if (!replaced[std::size_t(std::min(y / n, by - 1)) * bx + std::min(x / n, bx - 1)]) continue;
      const std::uint8_t* r = restored.ScanLine(y) + 3 * x;
      const std::uint8_t* s = sealed.ScanLine(y) + 3 * x;
      for (int k = 0; k < 3; ++k) squared += (r[k] - s[k]) * (r[k] - s[k]);
      values += 3;
    }
  return squared ? 10 * std::log10(255.0 * 255.0 * values / squared) : INFINITY;
}

void Bench(const std::string& name, const TBitmap& source, int n) {
  const double pixels = double(source.PixelCount());
  std::printf("%s: %d x %d (%.1f MP), blocks of %d\n", name.c_str(), source.Width(), source.Height(), pixels / 1e6, n);
  // Taken with the source loaded but before it is copied, so the sealed copy counts towards the
  // peaks below.
  const double base = ResidentBytes();
  TBitmap sealed = source;
  double t = CpuSeconds();
  const TSealReport report = SealPicture(sealed, kKey, {n});
  const double sealCpu = CpuSeconds() - t;
  const double sealPeak = (PeakBytes() - base) / pixels;
  const TComparison cmp = Compare(source, sealed);
  std::printf(
      "  seal: %.3f s CPU, peak %.1f B/px beyond the source; PSNR %.2f dB, SSIM %.4f; restorable share %.3f,"
      " at full quality %.3f\n",
      sealCpu, sealPeak, cmp.Psnr.value_or(INFINITY), cmp.Ssim.value_or(1), report.RestorableShare,
      report.FullQualityShare);

  {
    // Before any other copy, so that the peak is the check's own.
    TBitmap tampered = sealed;
    Replace(tampered, sealed, n, 0.25, false);
    CheckSeal(tampered, kKey);
    std::printf(
        "  peak during a check with 25 %% to rebuild: %.1f B/px beyond the source (the sealed and the changed"
        " picture, 6 B/px, among them)\n",
        (PeakBytes() - base) / pixels);
  }
  t = CpuSeconds();
  TSealCheck c = CheckSeal(sealed, kKey);
  std::printf("  check untouched: %.3f s CPU, sealed %d, whole %d, changed %d\n", CpuSeconds() - t, c.Sealed, c.Whole,
              c.ChangedBlocks);

  const std::vector<std::uint8_t> png = EncodePicture(sealed, TPictureFormat::Png);
  TBitmap again;
  again.LoadFromMemory(png.data(), png.size());
  c = CheckSeal(again, kKey);
  std::printf("  saved again as PNG: whole %d, changed %d\n", c.Whole, c.ChangedBlocks);

  // Both checks should find no seal: the first picture never had one, the second was sealed with
  // another key.
  c = CheckSeal(source, kKey);
  const TSealCheck other = CheckSeal(sealed, "another key");
  std::printf("  unsealed: sealed %d; another key: sealed %d\n", c.Sealed, other.Sealed);

  {
    // A 4000 x 3000 picture is cut at 837,481 to 2400 x 1800. The added 37 and 53 keep the cut
    // from following simple fractions of the size; the crop fits inside pictures from about 185 x
    // 206 up.
    const int x = 37 + sealed.Width() / 5, y = 53 + sealed.Height() / 7;
    const int w = sealed.Width() * 3 / 5, h = sealed.Height() * 3 / 5;
    TBitmap crop;
    crop.Allocate(w, h, TPixelFormat::pf24bit);
    for (int r = 0; r < h; ++r) std::memcpy(crop.ScanLine(r), sealed.ScanLine(y + r) + 3 * x, std::size_t(3) * w);
    t = CpuSeconds();
    c = CheckSeal(crop, kKey);
    std::printf("  crop at %d,%d: %.3f s CPU, sealed %d, cropped %d, whole %d, found at %d,%d of %d x %d\n", x, y,
                CpuSeconds() - t, c.Sealed, c.Cropped, c.Whole, c.OffsetX, c.OffsetY, c.OriginalWidth,
                c.OriginalHeight);
  }

  for (const double share : {0.10, 0.25, 0.50})
    for (const bool scattered : {false, true}) {
      TBitmap tampered = sealed;
      const std::vector<bool> replaced = Replace(tampered, sealed, n, share, scattered);
      t = CpuSeconds();
      c = CheckSeal(tampered, kKey);
      const double cpu = CpuSeconds() - t;
      std::size_t hit = 0, count = 0;
      for (std::size_t i = 0; i < replaced.size(); ++i)
        if (replaced[i]) {
          ++count;
          // A map of another size would not line up with replaced, block for block, so it counts
          // as no hits. With 100 blocks replaced, 98 of them flagged and 101 flagged in all, the
          // row shows 0.98 and 3 beyond.
          hit += c.BlockMap.size() == replaced.size() && c.BlockMap[i] == kSealChanged;
        }
      std::printf(
          "  %2.0f %% %-9s: %.3f s CPU, flagged %.4f of changed, %d flagged beyond,"
          " restored %d, unrestored %d, rebuilt area PSNR %.2f dB\n",
          100 * share, scattered ? "scattered" : "region", cpu, count ? double(hit) / count : 1.0,
          c.ChangedBlocks - int(hit), c.RestoredBlocks, c.UnrestoredBlocks, AreaPsnr(c.Restored, sealed, replaced, n));
    }
}

}  // namespace

int main(int argc, char** argv) {
  int n = kSealDefaultBlock, width = 4000, height = 3000;
  std::vector<std::string> photos;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--block" && i + 1 < argc)
      n = std::atoi(argv[++i]);
    else if (a == "--size" && i + 1 < argc)
      std::sscanf(argv[++i], "%dx%d", &width, &height);
    else
      photos.push_back(a);
  }
  // Each picture in a process of its own, so that each peak is its own.
  const auto run = [n](const std::string& name, const std::function<TBitmap()>& make) {
    // Text still buffered at the fork would be copied into the child and printed twice.
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
      try {
        // The picture is made in the child, so its memory never burdens the parent or the next
        // picture.
        Bench(name, make(), n);
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name.c_str(), e.what());
        _exit(1);
      }
      // _exit does not flush stdio, so the child's results must be written out first.
      std::fflush(stdout);
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child killed by a signal counts as failed, just like one that exits with a non-zero
    // status.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  bool ok = true;
  if (photos.empty()) ok = run("photo-like (made in code)", [&] { return PhotoLike(width, height); });
  // run stands before ok in the condition, so a failed picture does not keep the later ones from
  // running, yet still makes the exit status 1.
  for (const std::string& p : photos)
    ok = run(p,
             [&] {
               // The bench addresses pixels as three bytes each, hence the 24-bit form. It is
               // returned as a bitmap of its own because both locals end with the lambda.
               TBitmap loaded = LoadPictureFile(p), copy;
               return TBitmap(As24Bit(loaded, copy));
             }) &&
         ok;
  return ok ? 0 : 1;
}
