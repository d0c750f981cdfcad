/*
 * Writes the first lines of a record list through a one-megabyte buffer into the sink of a safe
 * save.
 */
#include "app/ListText.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/SafeFile.h"

namespace tessaly {

void SaveListText(const TRecordList& list, std::int64_t count, const std::string& fileName) {
  // A negative count becomes 0 and gives an empty file.
  count = std::clamp<std::int64_t>(count, 0, list.Items.Count());
  SaveFileSafely(fileName, [&](IFileSink& sink) {
    // Lines are gathered into large blocks: one write per megabyte.
    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::vector<char> block(kBlock);
    std::size_t used = 0;
    char line[kRecordLineLength];
    for (std::int64_t i = 0; i < count; ++i) {
      const std::string_view text = list.LineView(i, line);
      // The 1 is the newline. With 1048570 bytes used, a line of 5 still fits and fills the block
      // exactly.
      if (used + text.size() + 1 > kBlock) {
        sink.Write(block.data(), used);
        used = 0;
      }
      // Such a line has just forced the block out above, so writing it directly keeps the order.
      if (text.size() + 1 > kBlock) {  // a plain text line longer than a block
        sink.Write(text.data(), text.size());
        sink.Write("\n", 1);
        continue;
      }
      std::memcpy(block.data() + used, text.data(), text.size());
      used += text.size();
      block[used++] = '\n';
    }
    sink.Write(block.data(), used);
  });
}

}  // namespace tessaly
