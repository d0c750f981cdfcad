#include "pictures/DeflateStrips.h"

#include <libdeflate.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>

#include "platform/Error.h"
#include "platform/GuardedThread.h"

namespace tessaly {

namespace {

// Level 1 is libdeflate's fastest; its files are still smaller than zlib's
// at level 1.
constexpr int kLevel = 1;

struct TDeflateFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// Hands out each strip index below count once, to whichever thread asks.
class TStripQueue {
 public:
  explicit TStripQueue(std::uint32_t count) : count_(count) {}
  bool Take(std::uint32_t& strip) {
    strip = next_++;
    return strip < count_;
  }
  void Drain() { next_ = count_; }

 private:
  const std::uint32_t count_;
  std::atomic<std::uint32_t> next_{0};
};

// Runs work on up to maxThreads threads, this one among them, until the
// queue is empty. A helper that cannot start leaves its share to the others;
// after a failure the others stop at their current strip and the first
// failure is thrown.
void RunShared(std::uint32_t count, unsigned maxThreads, const std::function<void(TStripQueue&)>& work) {
  TStripQueue queue(count);
  const auto guarded = [&] {
    try {
      work(queue);
    } catch (...) {
      queue.Drain();
      throw;
    }
  };
  std::vector<std::unique_ptr<TGuardedThread>> helpers;
  for (unsigned i = 1; i < std::min<unsigned>(maxThreads, count); ++i) {
    try {
      helpers.push_back(std::make_unique<TGuardedThread>(guarded));
    } catch (const EPlatformError&) {
      break;
    }
  }
  guarded();  // on a throw the helpers' destructors wait for them
  for (auto& h : helpers) h->Join();
}

}  // namespace

std::vector<std::vector<std::uint8_t>> DeflateStrips(std::uint32_t count, const TStripSize& rawSize,
                                                     const TStripBytes& make, unsigned maxThreads) {
  std::vector<std::vector<std::uint8_t>> out(count);
  RunShared(count, maxThreads, [&](TStripQueue& queue) {
    const std::unique_ptr<libdeflate_compressor, TDeflateFree> compressor(libdeflate_alloc_compressor(kLevel));
    if (!compressor) throw std::bad_alloc();
    std::vector<std::uint8_t> raw, packed;
    for (std::uint32_t i = 0; queue.Take(i);) {
      raw.resize(rawSize(i));
      make(i, raw.data());
      packed.resize(libdeflate_zlib_compress_bound(compressor.get(), raw.size()));
      const std::size_t n =
          libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), packed.data(), packed.size());
      if (n == 0) throw EPlatformError("Out of memory");  // cannot happen within the bound
      out[i].assign(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
    }
  });
  return out;
}

std::vector<bool> InflateStrips(std::uint32_t count, const std::function<TPackedStrip(std::uint32_t)>& packed,
                                const TStripSize& rawSize, const TStripBytes& take, unsigned maxThreads) {
  std::vector<char> taken(count, 0);  // not vector<bool>: each thread writes its own elements
  RunShared(count, maxThreads, [&](TStripQueue& queue) {
    const std::unique_ptr<libdeflate_decompressor, TDeflateFree> decompressor(libdeflate_alloc_decompressor());
    if (!decompressor) throw std::bad_alloc();
    std::vector<std::uint8_t> raw;
    for (std::uint32_t i = 0; queue.Take(i);) {
      const TPackedStrip in = packed(i);
      if (!in.data) continue;
      raw.resize(rawSize(i));
      std::size_t got = 0;
      if (libdeflate_zlib_decompress(decompressor.get(), in.data, in.size, raw.data(), raw.size(), &got) !=
              LIBDEFLATE_SUCCESS ||
          got != raw.size())
        continue;
      take(i, raw.data());
      taken[i] = 1;
    }
  });
  return std::vector<bool>(taken.begin(), taken.end());
}

}  // namespace tessaly
