/*
 * Packs and unpacks independent strips in parallel. Each run of the lambda given to ShareWork
 * makes its own libdeflate object and scratch buffers, then takes strip indices until the queue is
 * empty. Results go to slots sized beforehand and indexed by strip, so they need no lock and keep
 * strip order whichever thread finishes first.
 */
#include "pictures/DeflateStrips.h"

#include <libdeflate.h>

#include <memory>
#include <new>

#include "platform/Error.h"
#include "platform/WorkPool.h"

namespace tessaly {

namespace {

// Level 1 is libdeflate's fastest; its files are still smaller than zlib's
// at level 1.
constexpr int kLevel = 1;

struct TDeflateFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

}  // namespace

std::vector<std::vector<std::uint8_t>> DeflateStrips(std::uint32_t count, const TStripSize& rawSize,
                                                     const TStripBytes& make, unsigned maxThreads) {
  std::vector<std::vector<std::uint8_t>> out(count);
  ShareWork(count, {maxThreads}, [&](TWorkQueue& queue) {
    const std::unique_ptr<libdeflate_compressor, TDeflateFree> compressor(libdeflate_alloc_compressor(kLevel));
    if (!compressor) throw std::bad_alloc();
    std::vector<std::uint8_t> raw, packed;
    for (std::size_t item = 0; queue.Take(item);) {
      const auto i = static_cast<std::uint32_t>(item);
      raw.resize(rawSize(i));
      make(i, raw.data());
      // The bound covers the worst case for this size, so a result of 0, libdeflate's sign that
      // the output did not fit, counts as an internal error.
      packed.resize(libdeflate_zlib_compress_bound(compressor.get(), raw.size()));
      const std::size_t n =
          libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), packed.data(), packed.size());
      if (n == 0) throw InternalError("libdeflate's output overran its own bound");
      // Copies just the n bytes used; packed keeps its storage for the next strip.
      out[i].assign(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
    }
  });
  return out;
}

std::vector<bool> InflateStrips(std::uint32_t count, const std::function<TPackedStrip(std::uint32_t)>& packed,
                                const TStripSize& rawSize, const TStripBytes& take, unsigned maxThreads) {
  std::vector<char> taken(count, 0);  // not vector<bool>: each thread writes its own elements
  ShareWork(count, {maxThreads}, [&](TWorkQueue& queue) {
    const std::unique_ptr<libdeflate_decompressor, TDeflateFree> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) throw std::bad_alloc();
    std::vector<std::uint8_t> raw;
    for (std::size_t item = 0; queue.Take(item);) {
      const auto i = static_cast<std::uint32_t>(item);
      const TPackedStrip in = packed(i);
      if (!in.data) continue;
      raw.resize(rawSize(i));
      std::size_t got = 0;
      // Because got is passed, a short result still counts as success, hence the size comparison.
      // For a rawSize of 100, a strip of 90 bytes fails that comparison and one of 101 fails in
      // the library for lack of room.
      if (libdeflate_zlib_decompress(decompressor.get(), in.data, in.size, raw.data(), raw.size(), &got) !=
              LIBDEFLATE_SUCCESS ||
          got != raw.size())
        continue;
      // The next strip overwrites raw, so take must finish with the bytes before it returns.
      take(i, raw.data());
      taken[i] = 1;
    }
  });
  return std::vector<bool>(taken.begin(), taken.end());
}

}  // namespace tessaly
