#include "analysis/RankingHead.h"

#include <algorithm>
#include <memory>

#include "engine/PixelRanking.h"
#include "platform/Error.h"

namespace tessaly {

std::vector<std::uint32_t> RankingHead(const TBitmap& source, std::size_t count) {
  return GuardMemory([&] {
    std::shared_ptr<const TBitmap> held;
    if (source.PixelFormat() == TPixelFormat::pf24bit) {
      held = std::shared_ptr<const TBitmap>(std::shared_ptr<void>(), &source);  // not owned: read during the call
    } else {
      auto copy = std::make_shared<TBitmap>(source);
      copy->SetPixelFormat(TPixelFormat::pf24bit);
      held = std::move(copy);
    }
    // The whole ranking is built and only its head kept.
    const TRankOrder order = RankPixels(TPixels(held));
    const std::size_t n = std::min(count, order.size());
    return std::vector<std::uint32_t>(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(n));
  });
}

}  // namespace tessaly
