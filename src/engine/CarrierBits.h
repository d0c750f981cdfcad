// The colour a carrier takes for a payload byte.
#pragma once

#include <cstdint>

namespace tessaly {

struct TCarrierColour {
  std::uint8_t red = 0, green = 0, blue = 0;
};

// A carrier of Encrypt and the colour it takes: its raster position (from 0,
// rows from the top) and its new red, green and blue.
struct TCarrierChange {
  std::uint32_t Index = 0;
  TCarrierColour Colour;
};

// Red keeps its top six bits and takes payload bits 7-6, green and blue keep
// five and take bits 5-3 and 2-0; only the payload's low eight bits count.
// Read from tables made once with the binary digit text conversions, so it
// is what EmbedBits makes of the payload's digits.
TCarrierColour CarrierColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue, int payload);

}  // namespace tessaly
