#include "engine/CarrierBits.h"

#include <string>

#include "engine/PixelValues.h"

namespace tessaly {

namespace {

// What EmbedBits makes of each channel value and payload, for every byte:
// the digit strings are worked out once here instead of once per carrier.
struct EmbedTables {
  std::uint8_t red[256][4];   // by red value, then payload digits 1-2
  std::uint8_t low3[256][8];  // by green or blue value, then three payload digits
  std::uint8_t groups[256];   // payload digits 1-2, 3-5 and 6-8 as 2 + 3 + 3 bits

  EmbedTables() {
    const auto digits = [](int value, int count) {
      std::string d;
      for (int i = count - 1; i >= 0; --i) d += ((value >> i) & 1) ? '1' : '0';
      return d;
    };
    for (int v = 0; v < 256; ++v) {
      const std::string own = IntToBinStr(v);
      for (int p = 0; p < 4; ++p) red[v][p] = static_cast<std::uint8_t>(BinStrToInt(own.substr(0, 6) + digits(p, 2)));
      for (int p = 0; p < 8; ++p) low3[v][p] = static_cast<std::uint8_t>(BinStrToInt(own.substr(0, 5) + digits(p, 3)));
      std::string payload = IntToBinStr(v);
      payload.resize(8, '0');
      groups[v] =
          static_cast<std::uint8_t>((BinStrToInt(payload.substr(0, 2)) << 6) |
                                    (BinStrToInt(payload.substr(2, 3)) << 3) | BinStrToInt(payload.substr(5, 3)));
    }
  }
};

const EmbedTables& Tables() {
  static const EmbedTables tables;
  return tables;
}

}  // namespace

TCarrierColour CarrierColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue, int payload) {
  const EmbedTables& t = Tables();
  const int g = t.groups[payload & 0xFF];
  return {t.red[red][g >> 6], t.low3[green][(g >> 3) & 7], t.low3[blue][g & 7]};
}

}  // namespace tessaly
