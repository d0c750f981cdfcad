// Extraction of one colour channel from a 16- or 32-bit pixel through its mask.
#pragma once

#include <array>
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
  explicit ChannelReader(std::uint32_t mask) : mask_(mask) {
    if (mask == 0) return;
    shift_ = std::countr_zero(mask);
    bits_ = std::popcount(mask);
    if (bits_ < 8) {
      // Widen by bit replication so the channel's largest value becomes 255.
      const std::uint32_t top = (1u << bits_) - 1;
      for (std::uint32_t v = 0; v <= top; ++v) {
        std::uint32_t acc = 0;
        int filled = 0;
        while (filled < 8) {
          acc = (acc << bits_) | v;
          filled += bits_;
        }
        widen_[v] = static_cast<std::uint8_t>(acc >> (filled - 8));
      }
    }
  }
  std::uint8_t operator()(std::uint32_t pixel) const {
    if (mask_ == 0) return 0;
    const std::uint32_t v = (pixel & mask_) >> shift_;
    return bits_ < 8 ? widen_[v] : static_cast<std::uint8_t>(v >> (bits_ - 8));
  }

 private:
  std::uint32_t mask_;
  int shift_ = 0;
  int bits_ = 0;
  std::array<std::uint8_t, 128> widen_{};
};

}  // namespace tessaly
