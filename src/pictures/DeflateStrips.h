// Deflate (zlib-wrapped, as TIFF's Adobe Deflate stores it) of many
// independent strips at once, both ways, on libdeflate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessaly {

// The raw size of strip i.
using TStripSize = std::function<std::size_t(std::uint32_t strip)>;
// Makes the raw bytes of a strip at raw, or takes them from there.
using TStripBytes = std::function<void(std::uint32_t strip, std::uint8_t* raw)>;

// A strip's compressed bytes (null when they cannot be had).
struct TPackedStrip {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
};

// Compresses count strips, strip i of rawSize(i) bytes as made by make, at
// libdeflate's fastest level, on up to maxThreads threads (this one among
// them). make is called from those threads, each strip once. Returns the
// compressed strips by index. Throws "Out of memory" when memory runs out.
std::vector<std::vector<std::uint8_t>> DeflateStrips(std::uint32_t count, const TStripSize& rawSize,
                                                     const TStripBytes& make, unsigned maxThreads);

// Decompresses count strips on up to maxThreads threads and hands each one
// that comes out at exactly rawSize(i) bytes to take, from those threads.
// Returns which strips were taken; the others are for a slower, stricter
// reader to decode or to refuse.
std::vector<bool> InflateStrips(std::uint32_t count, const std::function<TPackedStrip(std::uint32_t)>& packed,
                                const TStripSize& rawSize, const TStripBytes& take, unsigned maxThreads);

}  // namespace tessaly
