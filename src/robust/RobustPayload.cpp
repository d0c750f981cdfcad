/*
 * Converts the mark's 8 bytes to and from a short text or a 64-bit number, refusing input that
 * does not fit. Nothing in the bytes records which form they came from, so Id works on any
 * payload, while Text answers only when the bytes could have come from FromText. Both text
 * directions share one UTF-8 check, which keeps them in agreement.
 */
#include <charconv>
#include <cstdio>

#include "robust/RobustMark.h"

namespace tessaly {

namespace {

// Whether the bytes are UTF-8 (shortest forms, no surrogates, at most
// U+10FFFF) without control characters (C0, DEL, C1).
bool PrintableUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    int length = 0;
    char32_t c = 0;
    if (b < 0x80)
      length = 1, c = b;
    else if (b >= 0xC2 && b <= 0xDF)
      length = 2, c = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF)
      length = 3, c = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4)
      length = 4, c = b & 0x07;
    else
      return false;
    // A sequence cut off by the end of the text is refused here, before its missing bytes are
    // read.
    if (i + length > s.size()) return false;
    for (int k = 1; k < length; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    // Lead bytes alone do not rule these out: E0 80 80 decodes to 0, ED A0 80 to the surrogate
    // D800, F4 90 80 80 to 110000.
    if ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
      return false;
    // Zero is refused too, so an accepted text never contains the byte that pads it.
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) return false;
    i += length;
  }
  return true;
}

}  // namespace

TRobustPayload TRobustPayload::FromText(std::string_view text) {
  if (text.empty()) throw ERefused("the text is empty: it takes 1 to 8 bytes of UTF-8");
  if (text.size() > 8)
    throw ERefused("the text has " + std::to_string(text.size()) + " bytes: the mark carries at most 8 bytes of UTF-8");
  if (!PrintableUtf8(text)) throw ERefused("the text is not UTF-8 without control characters");
  TRobustPayload p;
  for (std::size_t i = 0; i < text.size(); ++i) p.Bytes[i] = static_cast<std::uint8_t>(text[i]);
  return p;
}

TRobustPayload TRobustPayload::FromNumber(std::uint64_t number) {
  TRobustPayload p;
  // Filled from the last byte backwards: 258 puts 2 in Bytes[7], 1 in Bytes[6] and zeros before
  // them.
  for (int i = 7; i >= 0; --i, number >>= 8) p.Bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(number);
  return p;
}

TRobustPayload TRobustPayload::FromId(std::string_view number) {
  // A bare "0x" is too short to count as hexadecimal; it is parsed as decimal, stops at the x and
  // is refused below.
  const bool hex = number.size() > 2 && number[0] == '0' && (number[1] == 'x' || number[1] == 'X');
  const std::string_view digits = hex ? number.substr(2) : number;
  std::uint64_t v = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v, hex ? 16 : 10);
  // from_chars takes a leading minus sign for unsigned types too.
  if (digits.empty() || digits.front() == '-' || digits.front() == '+' || ec != std::errc() ||
      end != digits.data() + digits.size())
    throw ERefused("the id '" + std::string(number) +
                   "' is not a whole number from 0 to 2^64 - 1 (decimal, or 0x and hexadecimal digits)");
  return FromNumber(v);
}

std::uint64_t TRobustPayload::Id() const {
  std::uint64_t v = 0;
  for (const std::uint8_t b : Bytes) v = (v << 8) | b;
  return v;
}

std::string TRobustPayload::IdText() const {
  // Two characters of prefix, 16 digits and the terminating zero.
  char text[19];
  std::snprintf(text, sizeof text, "0x%016llx", static_cast<unsigned long long>(Id()));
  return text;
}

// Eight bytes of text leave no padding: n reaches 8 and the check for zeros has nothing to do. A
// number may also read as text: 0x4100000000000000 gives "A".
std::optional<std::string> TRobustPayload::Text() const {
  std::size_t n = 0;
  while (n < Bytes.size() && Bytes[n] != 0) ++n;
  if (n == 0) return std::nullopt;
  for (std::size_t i = n; i < Bytes.size(); ++i)
    if (Bytes[i] != 0) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(Bytes.data()), n);
  if (!PrintableUtf8(text)) return std::nullopt;
  return text;
}

}  // namespace tessaly
