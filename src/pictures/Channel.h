// Extraction of one colour channel from a 16- or 32-bit pixel through its mask.
#pragma once

#include <bit>
#include <cstdint>

namespace tessaly {

// True when the set bits of mask form one run (an empty mask counts).
inline bool IsContiguousMask(std::uint32_t mask) {
  if (mask == 0) return true;
  const std::uint32_t shifted = mask >> std::countr_zero(mask);
  return (shifted & (shifted + 1)) == 0;
}

class ChannelReader {
 public:
  explicit ChannelReader(std::uint32_t mask)
      : mask_(mask), shift_(mask ? std::countr_zero(mask) : 0), bits_(std::popcount(mask)) {}
  std::uint8_t operator()(std::uint32_t pixel) const {
    if (mask_ == 0) return 0;
    const std::uint32_t v = (pixel & mask_) >> shift_;
    if (bits_ >= 8) return static_cast<std::uint8_t>(v >> (bits_ - 8));
    // Widen by bit replication so the channel's largest value becomes 255.
    std::uint32_t acc = 0;
    int filled = 0;
    while (filled < 8) {
      acc = (acc << bits_) | v;
      filled += bits_;
    }
    return static_cast<std::uint8_t>(acc >> (filled - 8));
  }

 private:
  std::uint32_t mask_;
  int shift_;
  int bits_;
};

}  // namespace tessaly
