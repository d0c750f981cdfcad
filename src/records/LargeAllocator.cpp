#include "records/LargeAllocator.h"

#include <array>
#include <cstdint>
#include <mutex>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tessaly::large_memory {

namespace {

std::size_t Rounded(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

struct Kept {
  void* p = nullptr;
  std::size_t size = 0;
};

std::mutex keptLock;
std::array<Kept, 2> kept;

#if defined(__linux__)
void* Map(std::size_t size) {
  if (size > SIZE_MAX - kHugePage) throw std::bad_alloc();
  // Map one huge page more, then trim both ends to a 2 MiB boundary.
  void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t{kHugePage} - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const std::uintptr_t end = start + size + kHugePage;
  if (end > aligned + size) munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  madvise(reinterpret_cast<void*>(aligned), size, MADV_HUGEPAGE);
  return reinterpret_cast<void*>(aligned);
}
#endif

}  // namespace

void* Allocate(std::size_t bytes) {
#if defined(__linux__)
  if (bytes >= kHugePage) {
    const std::size_t size = Rounded(bytes);
    {
      const std::lock_guard<std::mutex> hold(keptLock);
      for (Kept& k : kept)
        if (k.p && k.size == size) {
          void* p = k.p;
          k = {};
          return p;
        }
    }
    return Map(size);
  }
#endif
  return ::operator new(bytes);
}

void Free(void* p, std::size_t bytes) noexcept {
  if (!p) return;
#if defined(__linux__)
  if (bytes >= kHugePage) {
    Kept out{p, Rounded(bytes)};
    {
      const std::lock_guard<std::mutex> hold(keptLock);
      // Keep the newest two; the oldest goes back to the system.
      std::swap(out, kept[1]);
      std::swap(kept[0], kept[1]);
    }
    if (out.p) munmap(out.p, out.size);
    return;
  }
#endif
  ::operator delete(p);
}

void ReleaseKept() noexcept {
  std::array<Kept, 2> out;
  {
    const std::lock_guard<std::mutex> hold(keptLock);
    out = kept;
    kept = {};
  }
#if defined(__linux__)
  for (const Kept& k : out)
    if (k.p) munmap(k.p, k.size);
#endif
}

}  // namespace tessaly::large_memory
