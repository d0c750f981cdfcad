/*
 * Pulls the readable name out of an ICC colour profile held in memory. IccDescription walks the
 * profile's tag table to the first 'desc' tag, then hands its bytes to one of two decoders, chosen
 * by the type signature at the tag's start. Offsets and lengths come from the file, so they are
 * checked or clamped before use, and a tag that doesn't fit gives an empty string instead of an
 * error.
 */
#include "pictures/PictureMetadata.h"

#include <algorithm>
#include <cstring>

namespace tessaly {

namespace {

constexpr std::size_t kIccHeader = 128;
constexpr std::size_t kMaxDescription = 256;

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Whether [at, at + n) lies inside size bytes.
bool Inside(std::size_t at, std::size_t n, std::size_t size) { return at <= size && size - at >= n; }

std::string Printable(std::string text) {
  while (!text.empty() && text.back() == '\0') text.pop_back();
  // The cast keeps UTF-8 bytes of 0x80 and up, which a signed char would make negative and so turn
  // into spaces.
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return text;
}

// v2 'desc': ASCII count, then the text with its closing NUL.
std::string AsciiDescription(const std::uint8_t* tag, std::size_t n) {
  if (n < 12) return "";
  // A count of 5000 in a 40-byte tag reads only the 28 bytes after its 12-byte start.
  const std::size_t count = std::min<std::size_t>(Be32(tag + 8), std::min(n - 12, kMaxDescription));
  return Printable(std::string(reinterpret_cast<const char*>(tag + 12), count));
}

// v4 'mluc': the first record's UTF-16BE text, as UTF-8.
std::string UnicodeDescription(const std::uint8_t* tag, std::size_t n) {
  if (n < 28 || Be32(tag + 8) == 0 || Be32(tag + 12) < 12) return "";
  const std::size_t length = Be32(tag + 20), offset = Be32(tag + 24);
  if (!Inside(offset, length, n)) return "";
  std::string text;
  // The limit counts bytes and is tested before each character, so none is cut in half and the
  // text may reach 258 bytes.
  for (std::size_t i = 0; i + 1 < length && text.size() < kMaxDescription; i += 2) {
    const std::uint32_t u = (std::uint32_t{tag[offset + i]} << 8) | tag[offset + i + 1];
    if (u < 0x80) {
      text += static_cast<char>(u);
    } else if (u < 0x800) {
      text += static_cast<char>(0xC0 | (u >> 6));
      text += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u >= 0xD800 && u < 0xE000) {
      text += '?';  // half of a pair; descriptions are names, the pair is rare
    } else {
      // U+20AC becomes E2 82 AC.
      text += static_cast<char>(0xE0 | (u >> 12));
      text += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  return Printable(text);
}

}  // namespace

std::string IccDescription(const std::vector<std::uint8_t>& icc) {
  const std::size_t size = icc.size();
  if (size < kIccHeader + 4) return "";
  const std::uint8_t* p = icc.data();
  const std::uint32_t tags = Be32(p + kIccHeader);
  // The count is the file's own and may be huge; the Inside test stops the walk at the end of the
  // block.
  for (std::uint32_t i = 0; i < tags; ++i) {
    const std::size_t entry = kIccHeader + 4 + std::size_t{12} * i;
    if (!Inside(entry, 12, size)) break;
    if (std::memcmp(p + entry, "desc", 4) != 0) continue;
    const std::size_t at = Be32(p + entry + 4), n = Be32(p + entry + 8);
    if (!Inside(at, n, size) || n < 4) return "";
    if (std::memcmp(p + at, "desc", 4) == 0) return AsciiDescription(p + at, n);
    if (std::memcmp(p + at, "mluc", 4) == 0) return UnicodeDescription(p + at, n);
    return "";
  }
  return "";
}

}  // namespace tessaly
