/*
 * Converts colours to pixel bytes and numbers to and from binary digit text, with no state kept
 * between calls. Text made by IntToBinStr reads back through BinStrToInt for 0 to 1023; other
 * inputs come back as 0. Only BinStrToInt can refuse its input.
 */
#include "engine/PixelValues.h"

#include <algorithm>
#include <vector>

#include "platform/Error.h"

namespace tessaly {

int GetPixelValue(const TRGBTriple& t) { return GetPixelValue(t.rgbtRed, t.rgbtGreen, t.rgbtBlue); }

TRGBTriple ColorToRGBTriple(TColor color) {
  return {static_cast<std::uint8_t>(color >> 16), static_cast<std::uint8_t>(color >> 8),
          static_cast<std::uint8_t>(color)};
}

std::string IntToBinStr(std::int64_t n) {
  std::string digits;
  if (n <= 0) {
    digits = "0";
  } else {
    for (std::int64_t v = n; v > 0; v >>= 1) digits.push_back(static_cast<char>('0' + (v & 1)));
    std::reverse(digits.begin(), digits.end());
  }
  // Eleven or more digits always exceed the 32-bit range when read as decimal.
  std::int64_t asDecimal = 0;
  // 1023 gives ten ones, which still fit; 1024 has eleven digits, so asDecimal stays 0.
  if (digits.size() <= 10) {
    for (char c : digits) asDecimal = asDecimal * 10 + (c - '0');
    if (asDecimal > 2147483647) asDecimal = 0;
  }
  std::string out = std::to_string(asDecimal);
  if (out.size() < 8) out.insert(0, 8 - out.size(), '0');
  return out;
}

std::int32_t BinStrToInt(const std::string& text) {
  std::uint64_t sum = 0;
  bool big = false;
  for (char c : text) {
    // Tested before doubling, so the flag is set before sum can wrap, and a wrapped sum that looks
    // small is not accepted.
    if (sum > (std::uint64_t{1} << 62)) big = true;
    sum = sum * 2 + (c == '1' ? 1 : 0);
  }
  if (!big && sum <= 2147483647u) return static_cast<std::int32_t>(sum);
  // The message names the exact sum, which can outgrow 64 bits: redo it in
  // base 10^9 limbs, least significant first.
  std::vector<std::uint32_t> limbs{0};
  for (char c : text) {
    std::uint64_t carry = c == '1' ? 1 : 0;
    for (auto& limb : limbs) {
      const std::uint64_t v = std::uint64_t{limb} * 2 + carry;
      limb = static_cast<std::uint32_t>(v % 1000000000u);
      carry = v / 1000000000u;
    }
    if (carry) limbs.push_back(static_cast<std::uint32_t>(carry));
  }
  std::string decimal = std::to_string(limbs.back());
  // Lower limbs need their leading zeros: a limb of 5 below the top one contributes "000000005".
  for (auto it = limbs.rbegin() + 1; it != limbs.rend(); ++it) {
    const std::string part = std::to_string(*it);
    decimal += std::string(9 - part.size(), '0') + part;
  }
  throw EPlatformError(msg::InvalidInteger(decimal));
}

}  // namespace tessaly
