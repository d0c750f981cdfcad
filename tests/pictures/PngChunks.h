// PNG files put together chunk by chunk, for headers and chunks the PNG
// library will not write (an image data stream that does not match its
// header, an animation's chunks).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessaly::test {

inline std::uint32_t PngCrc32(const std::uint8_t* p, std::size_t n) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

inline void Be32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// Appends a chunk: its length, type, data and CRC.
inline void PngChunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
  Be32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  Be32(out, PngCrc32(out.data() + start, out.size() - start));
}

// The file with these chunks put right after its header chunk (IHDR).
inline std::vector<std::uint8_t> WithChunksAfterHeader(const std::vector<std::uint8_t>& png,
                                                       const std::vector<std::uint8_t>& chunks) {
  constexpr std::size_t kAfterHeader = 8 + 4 + 4 + 13 + 4;  // signature, then IHDR's length, type, data, CRC
  std::vector<std::uint8_t> out(png.begin(), png.begin() + kAfterHeader);
  out.insert(out.end(), chunks.begin(), chunks.end());
  out.insert(out.end(), png.begin() + kAfterHeader, png.end());
  return out;
}

}  // namespace tessaly::test
