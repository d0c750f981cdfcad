#include "records/ListText.h"

#include <cstring>
#include <vector>

#include "platform/SafeFile.h"

namespace tessaly {

void SaveListText(const TRecordList& list, const std::string& fileName) {
  SaveFileSafely(fileName, [&list](IFileSink& sink) {
    // Lines are formatted straight into a large block, which goes out whole.
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    constexpr std::size_t kRoom = kRecordLineLength + 1;
    std::vector<char> block(kBlock);
    std::size_t used = 0;
    const auto flush = [&] {
      sink.Write(block.data(), used);
      used = 0;
    };
    const std::int64_t n = list.Items.Count();
    for (std::int64_t i = 0; i < n; ++i) {
      if (kBlock - used < kRoom) flush();
      char* at = block.data() + used;
      const std::string_view line = list.LineView(i, at);
      if (line.data() != at) {
        // A stored text line: copied, or written as it is when it is long.
        if (kBlock - used <= line.size()) flush();
        if (line.size() >= kBlock) {
          sink.Write(line.data(), line.size());
        } else {
          std::memcpy(block.data() + used, line.data(), line.size());
          used += line.size();
        }
      } else {
        used += line.size();
      }
      block[used++] = '\n';
    }
    if (used) flush();
  });
}

}  // namespace tessaly
