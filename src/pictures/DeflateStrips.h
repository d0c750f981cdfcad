// Deflate (zlib-wrapped, as TIFF's Adobe Deflate stores it) of many
// independent strips at once, on libdeflate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tessaly {

// Makes the raw bytes of one strip: rawSize(strip) bytes at raw.
using TStripMaker = std::function<void(std::uint32_t strip, std::uint8_t* raw)>;

// Compresses count strips, strip i of rawSize(i) bytes as made by make, at
// libdeflate's fastest level, on up to maxThreads threads (this one among
// them). make is called from those threads, each strip once. Returns the
// compressed strips by index. Throws "Out of memory" when memory runs out.
std::vector<std::vector<std::uint8_t>> DeflateStrips(std::uint32_t count,
                                                     const std::function<std::size_t(std::uint32_t)>& rawSize,
                                                     const TStripMaker& make, unsigned maxThreads);

}  // namespace tessaly
