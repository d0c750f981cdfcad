// Times saving a TransValue list as text, as Save List As does:
//   tessaly-listsavebench [LINES] [DIR]
// Fills a list with LINES value-first lines (12,000,000 when not given) and
// saves it into DIR (the temporary folder when not given) five times; prints
// each time and the median in milliseconds.
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "records/ListText.h"
#include "records/RecordList.h"

using namespace tessaly;

int main(int argc, char** argv) {
  const long long lines = argc > 1 ? std::atoll(argv[1]) : 12'000'000;
  QTemporaryDir temp(argc > 2 ? QString(argv[2]) + "/listsave-XXXXXX" : QDir::tempPath() + "/listsave-XXXXXX");
  if (lines <= 0 || !temp.isValid()) {
    std::fprintf(stderr, "usage: tessaly-listsavebench [LINES] [DIR]\n");
    return 2;
  }
  TRecordList list;
  list.Items.SetCapacity(lines);
  for (long long i = 0; i < lines; ++i) {
    const auto n = static_cast<std::uint32_t>(i);
    list.AddValueFirst({static_cast<std::uint8_t>(n * 7), static_cast<std::uint8_t>(n >> 3),
                        static_cast<std::uint8_t>(n >> 11), static_cast<std::uint8_t>(n * 13), n + 1});
  }
  const std::string file = temp.filePath("list.txt").toStdString();
  std::vector<long long> times;
  for (int round = 0; round < 5; ++round) {
    QElapsedTimer clock;
    clock.start();
    SaveListText(list, file, lines);
    times.push_back(clock.elapsed());
    std::printf("%lld ", times.back());
  }
  std::sort(times.begin(), times.end());
  std::printf("\nmedian %lld ms for %lld lines\n", times[times.size() / 2], lines);
  return 0;
}
