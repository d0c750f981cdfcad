// The robust mark's message and its error-correcting code: the 64 bits of
// payload, the grid factor (4 bits) and a 32-bit keyed check, under the
// rate 1/3, constraint length 9 convolutional code (libfec's standard
// polynomials) with eight tail bits, decoded by libfec's soft Viterbi
// decoder. Against the rate 1/2, K = 7 code on the same degrees of freedom
// it reads the mark at about 2 dB less signal.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "robust/RobustMark.h"

namespace tessaly {

class TRobustKey;

inline constexpr int kRobustGridBits = 4;
inline constexpr int kRobustMaxGrid = 1 << kRobustGridBits;  // factors 1 to 16
inline constexpr int kRobustCheckBits = 32;
inline constexpr int kRobustMessageBits = 64 + kRobustGridBits + kRobustCheckBits;
inline constexpr int kRobustTailBits = 8;
inline constexpr int kRobustCodedBits = 3 * (kRobustMessageBits + kRobustTailBits);

struct TRobustMessage {
  TRobustPayload Payload;
  int Grid = 1;  // marked pixels per tile pixel, 1 to kRobustMaxGrid
};

// The coded bits, 0 or 1 each, kRobustCodedBits of them.
std::vector<std::uint8_t> RobustEncode(const TRobustMessage& message, const TRobustKey& key);

// Soft symbols (0: surely 0, 255: surely 1, 128: nothing known), one per
// coded bit. The message when the Viterbi path's check holds; the codeword
// of that path (0 or 1 each) in codeword when given.
std::optional<TRobustMessage> RobustDecode(const std::vector<std::uint8_t>& symbols, const TRobustKey& key,
                                           std::vector<std::uint8_t>* codeword = nullptr);

}  // namespace tessaly
