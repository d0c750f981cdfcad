// The robust mark on photos: for each picture, its cost (PSNR, SSIM), the
// times to mark and to read (median of --runs), peak memory, then every
// attack of the table and whether the mark was read back from the attacked
// picture alone; last, false positives over unmarked pictures and wrong keys.
//   tessaly-robustbench [--runs N] [--sizes 1,4,12] [--unmarked N] [--attacks none|all] [PHOTO...]
// Without photos, photo-like pictures of the given sizes (megapixels, 4:3)
// are made in code: occluding discs of every size (the "dead leaves" model,
// whose statistics are those of natural pictures) under a smooth sky, with
// sensor noise.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <functional>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/AttackReshape.h"
#include "analysis/Attacks.h"
#include "analysis/Figures.h"
#include "pictures/Bitmap.h"
#include "platform/Error.h"
#include "robust/RobustMark.h"

using namespace tessaly;

namespace {

const TRobustPayload kPayload = TRobustPayload::FromText("Tessaly");
constexpr std::string_view kKey = "bench key";

TAttackPicture PhotoLike(int w, int h, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  cv::Mat m(h, w, CV_8UC3);
  const int sky = static_cast<int>(h * (0.2 + 0.2 * u(rng)));
  for (int y = 0; y < h; ++y) {
    const double t = static_cast<double>(y) / std::max(1, sky);
    m.row(y).setTo(cv::Scalar(230 - 40 * t, 190 - 30 * t, 150 - 40 * t));
  }
  // Discs of radius r with density ~ 1/r^3 (scale invariance), far ones first.
  const double rmin = std::max(1.5, std::min(w, h) / 1500.0), rmax = std::min(w, h) / 4.0;
  const long discs = static_cast<long>(6.0 * w * h / (rmin * rmax * 3.14159));
  for (long i = 0; i < std::min(discs, 400000L); ++i) {
    const double r = 1 / std::sqrt(1 / (rmin * rmin) - u(rng) * (1 / (rmin * rmin) - 1 / (rmax * rmax)));
    const cv::Point c(static_cast<int>(u(rng) * w), sky + static_cast<int>(u(rng) * (h - sky + r)));
    const double base = 40 + 180 * u(rng);
    const cv::Scalar colour(base * (0.6 + 0.5 * u(rng)), base * (0.6 + 0.5 * u(rng)), base * (0.6 + 0.5 * u(rng)));
    cv::circle(m, c, static_cast<int>(r), colour, cv::FILLED, cv::LINE_AA);
  }
  cv::GaussianBlur(m, m, cv::Size(0, 0), 0.8);
  cv::Mat noise(h, w, CV_16SC3);
  cv::randn(noise, cv::Scalar::all(0), cv::Scalar::all(2.5));
  cv::Mat shaded;
  m.convertTo(shaded, CV_16SC3);
  shaded += noise;
  shaded.convertTo(m, CV_8UC3);
  TAttackPicture p(w, h);
  for (int y = 0; y < h; ++y) std::memcpy(p.Row(y), m.ptr(y), p.Stride());
  return p;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

double ProcessorSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + t.tv_nsec * 1e-9;
}

// Wall time of f, and in cpu the processor time it took on all threads.
template <class F>
double Seconds(F&& f, std::vector<double>* cpu = nullptr) {
  const double c0 = ProcessorSeconds();
  const auto t0 = std::chrono::steady_clock::now();
  f();
  if (cpu) cpu->push_back(ProcessorSeconds() - c0);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

long StatusKb(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
  return 0;
}

// The peak resident memory of marking or reading the picture in file, in a
// process of its own (this program again, with --peak): bytes above the
// process with the picture loaded, and in all.
std::pair<long, long> PeakBytes(const std::string& what, const std::string& file) {
  // popen runs a shell: this program's own path, not /proc/self/exe.
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return {-1, -1};
  const std::string command = std::string(self) + " --peak " + what + " '" + file + "'";
  FILE* child = popen(command.c_str(), "r");
  long above = -1, total = -1;
  if (!child) return {above, total};
  if (std::fscanf(child, "%ld %ld", &above, &total) != 2) above = total = -1;
  pclose(child);
  return {above, total};
}

// --peak mark|read FILE: prints the two figures of PeakBytes.
int Peak(const std::string& what, const std::string& file) {
  TBitmap b;
  b.LoadFromFile(file);
  const long before = StatusKb("VmRSS:");
  if (what == "mark")
    RobustMark(b, kPayload, kKey);
  else
    (void)RobustRead(b, kKey);
  const long peak = StatusKb("VmHWM:");
  std::printf("%ld %ld\n", (peak - before) * 1024, peak * 1024);
  return 0;
}

struct TBenchAttack {
  std::string name;
  std::function<TAttackPicture(const TAttackPicture&)> run;
};

// The sharing set, and what it leaves out: crops away from the centre and
// a turn that keeps its black corners.
std::vector<TBenchAttack> BenchAttacks() {
  const auto crop = [](double fx, double fy, double ox, double oy) {
    return [=](const TAttackPicture& p) {
      const int w = static_cast<int>(p.Width() * fx), h = static_cast<int>(p.Height() * fy);
      return CroppedPicture(p, static_cast<int>((p.Width() - w) * ox), static_cast<int>((p.Height() - h) * oy), w, h);
    };
  };
  std::vector<TBenchAttack> a = {{"none", [](const TAttackPicture& p) { return p; }}};
  for (const TAttackSpec& attack : SharingAttacks())
    a.push_back({attack.Name(), [attack](const TAttackPicture& p) {
                   TAttackPicture out;
                   ApplyAttack(attack, p, 1, out);
                   return out;
                 }});
  a.push_back({"crop 50% top-left", crop(0.5, 0.5, 0, 0)});
  a.push_back({"crop 50% bottom-right", crop(0.5, 0.5, 1, 1)});
  a.push_back({"crop 50% x 70% at 0.3,0.6", crop(0.5, 0.7, 0.3, 0.6)});
  a.push_back({"rotate 3 black corners", [](const TAttackPicture& p) { return RotatedPicture(p, 3, false); }});
  return a;
}

struct TOptions {
  int runs = 3;
  int unmarked = 4;
  bool attacks = true;
  std::vector<double> sizes = {1, 4, 12};
  std::vector<std::string> photos;
};

void BenchPicture(const std::string& name, const TAttackPicture& sourcePicture, const TOptions& o, int& falsePositives,
                  int& reads) {
  const TBitmap source = sourcePicture.ToBitmap();
  const double pixels = static_cast<double>(source.Width()) * source.Height();
  TBitmap marked;
  std::vector<double> markTimes, readTimes, emptyTimes, markCpu, readCpu, emptyCpu;
  for (int i = 0; i < o.runs; ++i) {
    marked = source;
    markTimes.push_back(Seconds([&] { RobustMark(marked, kPayload, kKey); }, &markCpu));
  }
  const TComparison c = Compare(source, marked);
  TRobustReading r;
  for (int i = 0; i < o.runs; ++i) readTimes.push_back(Seconds([&] { r = RobustRead(marked, kKey); }, &readCpu));
  TRobustReading e;
  for (int i = 0; i < o.runs; ++i) emptyTimes.push_back(Seconds([&] { e = RobustRead(source, kKey); }, &emptyCpu));
  reads += 1 + 1;
  falsePositives += e.Found;
  char sourceFile[] = "/tmp/tessaly-robustbench-XXXXXX";
  close(mkstemp(sourceFile));
  source.SaveToFile(sourceFile);
  const auto markPeak = PeakBytes("mark", sourceFile);
  marked.SaveToFile(sourceFile);
  const auto readPeak = PeakBytes("read", sourceFile);
  std::remove(sourceFile);
  std::printf("\n== %s: %d x %d (%.1f MP)\n", name.c_str(), source.Width(), source.Height(), pixels / 1e6);
  std::printf("PSNR %.2f dB, SSIM %.4f, strength %.2f\n", c.Psnr.value_or(99), c.Ssim.value_or(1),
              kRobustDefaultStrength);
  std::printf("mark %.3f s, read %.3f s (%s), read unmarked %.3f s (%s); median of %d\n", Median(markTimes),
              Median(readTimes), r.Found ? "found" : "NOT FOUND", Median(emptyTimes), e.Found ? "FOUND" : "none",
              o.runs);
  std::printf("peak memory: mark %.2f B/px above the loaded picture (%.2f B/px in all), read %.2f B/px (%.2f in all)\n",
              markPeak.first / pixels, markPeak.second / pixels, readPeak.first / pixels, readPeak.second / pixels);
  std::printf("processor time (both cores together): mark %.3f s, read %.3f s, read unmarked %.3f s\n", Median(markCpu),
              Median(readCpu), Median(emptyCpu));
  if (!o.attacks) return;
  const TAttackPicture m = TAttackPicture::FromBitmap(marked);
  int read = 0, total = 0;
  for (const TBenchAttack& a : BenchAttacks()) {
    TRobustReading got;
    int w = 0, h = 0;
    double t = 0;
    try {
      const TAttackPicture attacked = a.run(m);
      w = attacked.Width(), h = attacked.Height();
      const TBitmap b = attacked.ToBitmap();
      t = Seconds([&] { got = RobustRead(b, kKey); });
    } catch (const EPlatformError& ex) {
      std::printf("  %-34s error: %s\n", a.name.c_str(), ex.Message().c_str());
      continue;
    }
    const bool right = got.Found && got.Payload == kPayload;
    if (got.Found && !right) ++falsePositives;
    ++reads, ++total, read += right;
    std::printf("  %-34s %5d x %-5d %-5s", a.name.c_str(), w, h, right ? "yes" : got.Found ? "WRONG" : "no");
    if (got.Found)
      std::printf(" conf %.2f scale %.3f rot %+.2f offset (%.1f, %.1f)", got.Confidence, got.Scale, got.Rotation,
                  got.OffsetX, got.OffsetY);
    std::printf("  %.2f s, %d tried\n", t, got.Candidates);
  }
  std::printf("read %d of %d attacks\n", read, total);
  const TRobustReading wrong = RobustRead(marked, "another key");
  ++reads, falsePositives += wrong.Found;
  std::printf("wrong key: %s\n", wrong.Found ? "FOUND" : "none");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "--peak") return Peak(argv[2], argv[3]);
  TOptions o;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--runs" && i + 1 < argc)
      o.runs = std::max(1, std::atoi(argv[++i]));
    else if (a == "--unmarked" && i + 1 < argc)
      o.unmarked = std::max(0, std::atoi(argv[++i]));
    else if (a == "--attacks" && i + 1 < argc)
      o.attacks = std::string(argv[++i]) != "none";
    else if (a == "--sizes" && i + 1 < argc) {
      o.sizes.clear();
      std::stringstream list(argv[++i]);
      for (std::string item; std::getline(list, item, ',');) o.sizes.push_back(std::atof(item.c_str()));
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "usage: %s [--runs N] [--sizes 1,4,12] [--unmarked N] [--attacks none|all] [PHOTO...]\n",
                   argv[0]);
      return 2;
    } else {
      o.photos.push_back(a);
    }
  }
  std::printf("robust mark bench: %d CPU threads for OpenCV\n", cv::getNumThreads());
  int falsePositives = 0, reads = 0;
  try {
    if (!o.photos.empty()) {
      for (const std::string& photo : o.photos) {
        TBitmap b;
        b.LoadFromFile(photo);
        BenchPicture(photo, TAttackPicture::FromBitmap(b), o, falsePositives, reads);
      }
    } else {
      unsigned seed = 1;
      for (const double mp : o.sizes) {
        const int w = static_cast<int>(std::lround(std::sqrt(mp * 1e6 * 4 / 3))), h = w * 3 / 4;
        BenchPicture("photo-like " + std::to_string(mp).substr(0, 4) + " MP", PhotoLike(w, h, seed++), o,
                     falsePositives, reads);
      }
    }
    // Unmarked pictures of every kind read with the bench's key and the public one.
    for (int i = 0; i < o.unmarked; ++i) {
      const TBitmap b = PhotoLike(1024 + 64 * i, 768 + 48 * i, 100 + i).ToBitmap();
      falsePositives += RobustRead(b, kKey).Found + RobustRead(b, kRobustDefaultKey).Found;
      reads += 2;
    }
  } catch (const EPlatformError& e) {
    std::fprintf(stderr, "%s\n", DisplayText(e.Message()).c_str());
    return 1;
  }
  std::printf(
      "\nfalse positives (a payload from an unmarked picture, a wrong key, or a wrong payload): %d of %d reads\n",
      falsePositives, reads);
  return 0;
}
