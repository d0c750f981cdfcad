// One Encrypt or Decrypt as a whole process, the way the command-line tool
// runs it: load the two pictures, run the pass, save the result. Without
// "lists" the engine keeps no record lists and ranks only the carriers;
// with it, the lists are kept as the program keeps them.
//   tessaly-passbench encrypt SOURCE WATERMARK OUT [lists]
//   tessaly-passbench decrypt SOURCE MARKED OUT [lists]
// And Encrypt on pictures already in memory (MarkPicture, the call the
// Python module's encrypt makes), RUNS times after one to warm up: prints the
// median wall and CPU milliseconds of one call, then the least of each (what
// a shared machine's other work leaves alone best). The source is handed over as
// a copy, since the call takes it by value, as the module hands over the
// pixels of an array (bench/python_bench.py sets the two side by side).
//   tessaly-passbench memory SOURCE WATERMARK RUNS
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/CryptEngine.h"
#include "engine/Marking.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"

using namespace tessaly;

namespace {

double Milliseconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

int InMemory(const char* sourceFile, const char* watermarkFile, int runs) {
  const TBitmap source = LoadPictureFile(sourceFile), watermark = LoadPictureFile(watermarkFile);
  std::vector<double> wall, cpu;
  for (int i = 0; i <= runs; ++i) {
    const double w = Milliseconds(CLOCK_MONOTONIC), c = Milliseconds(CLOCK_THREAD_CPUTIME_ID);
    const TMarking m = MarkPicture(source, watermark);
    if (i == 0) continue;
    wall.push_back(Milliseconds(CLOCK_MONOTONIC) - w);
    cpu.push_back(Milliseconds(CLOCK_THREAD_CPUTIME_ID) - c);
  }
  std::printf("%.1f %.1f %.1f %.1f\n", Median(wall), Median(cpu), *std::min_element(wall.begin(), wall.end()),
              *std::min_element(cpu.begin(), cpu.end()));
  return 0;
}

// Runs f, which returns the exit status; an error the pass reports is
// printed, exit 1.
template <class F>
int Reported(F&& f) {
  try {
    return f();
  } catch (const EPlatformError& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
  } catch (const ERefused& e) {
    std::fprintf(stderr, "%s\n", e.Message().c_str());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "memory" && argc == 5) {
    return Reported([&] { return InMemory(argv[2], argv[3], std::max(1, std::atoi(argv[4]))); });
  }
  if (argc < 5 || (command != "encrypt" && command != "decrypt")) {
    std::fprintf(
        stderr,
        "usage: %s encrypt|decrypt SOURCE WATERMARK|MARKED OUT [lists]\n       %s memory SOURCE WATERMARK RUNS\n",
        argv[0], argv[0]);
    return 2;
  }
  const bool encrypt = command == "encrypt";
  return Reported([&] {
    if (argc <= 5 || std::string(argv[5]) != "lists") {
      const TMarking m = encrypt ? MarkPicture(LoadPictureFile(argv[2]), LoadPictureFile(argv[3]))
                                 : ExtractWatermark(LoadPictureFile(argv[2]), LoadPictureFile(argv[3]));
      (encrypt ? m.Embedded : m.Extracted)->SaveToFile(argv[4]);
      return 0;
    }
    TRecordList unsort, sort, newPicture;
    TSilentBusyIndicator busy;
    TCryptEngine engine(unsort, sort, newPicture, busy);
    engine.SetSource(LoadPictureFile(argv[2]));
    if (encrypt)
      engine.SetWatermark(LoadPictureFile(argv[3]));
    else
      engine.SetEmbedded(LoadPictureFile(argv[3]));
    encrypt ? engine.Encrypt() : engine.Decrypt();
    (encrypt ? engine.Embedded() : engine.Extracted())->SaveToFile(argv[4]);
    return 0;
  });
}
