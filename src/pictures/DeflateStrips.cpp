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

struct TCompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};

// One thread's share: the next strip not yet taken, until none is left.
class TStripWorker {
 public:
  TStripWorker(std::atomic<std::uint32_t>& next, std::vector<std::vector<std::uint8_t>>& out,
               const std::function<std::size_t(std::uint32_t)>& rawSize, const TStripMaker& make)
      : next_(next), out_(out), rawSize_(rawSize), make_(make) {}

  void Run() {
    const std::unique_ptr<libdeflate_compressor, TCompressorFree> compressor(libdeflate_alloc_compressor(kLevel));
    if (!compressor) throw std::bad_alloc();
    std::vector<std::uint8_t> raw, packed;
    for (std::uint32_t i = next_++; i < out_.size(); i = next_++) {
      raw.resize(rawSize_(i));
      make_(i, raw.data());
      packed.resize(libdeflate_zlib_compress_bound(compressor.get(), raw.size()));
      const std::size_t n =
          libdeflate_zlib_compress(compressor.get(), raw.data(), raw.size(), packed.data(), packed.size());
      if (n == 0) throw EPlatformError("Out of memory");  // cannot happen within the bound
      out_[i].assign(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n));
    }
  }

 private:
  std::atomic<std::uint32_t>& next_;
  std::vector<std::vector<std::uint8_t>>& out_;
  const std::function<std::size_t(std::uint32_t)>& rawSize_;
  const TStripMaker& make_;
};

}  // namespace

std::vector<std::vector<std::uint8_t>> DeflateStrips(std::uint32_t count,
                                                     const std::function<std::size_t(std::uint32_t)>& rawSize,
                                                     const TStripMaker& make, unsigned maxThreads) {
  std::vector<std::vector<std::uint8_t>> out(count);
  std::atomic<std::uint32_t> next{0};
  TStripWorker worker(next, out, rawSize, make);
  std::vector<std::unique_ptr<TGuardedThread>> helpers;
  // A helper that cannot start leaves its share to the others.
  for (unsigned i = 1; i < std::min<unsigned>(maxThreads, count); ++i) {
    try {
      helpers.push_back(std::make_unique<TGuardedThread>([&worker] { worker.Run(); }));
    } catch (const EPlatformError&) {
      break;
    }
  }
  try {
    worker.Run();
  } catch (...) {
    next = count;  // the helpers stop after their current strip
    for (auto& h : helpers) h.reset();
    throw;
  }
  for (auto& h : helpers) h->Join();
  return out;
}

}  // namespace tessaly
