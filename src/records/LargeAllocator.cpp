/*
 * Gives out raw storage by size: on Linux, requests of 2 MiB or more get an anonymous mapping of
 * their own, and the rest come from operator new. Free repeats the size test to pick the matching
 * release, so it needs the byte count given to Allocate.
 */
#include "records/LargeAllocator.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tessaly::large_memory {

namespace {

std::size_t Rounded(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

#if defined(__linux__)
void* Map(std::size_t size) {
  if (size > SIZE_MAX - kHugePage) throw std::bad_alloc();
  // Map one huge page more, then trim both ends to a 2 MiB boundary.
  void* raw = mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(raw);
  // With the mapping at 3 MiB and a size of 2 MiB, aligned is 4 MiB: 3 to 4 and 6 to 7 MiB are
  // unmapped.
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
  if (bytes >= kHugePage) return Map(Rounded(bytes));
#endif
  return ::operator new(bytes);
}

void Free(void* p, std::size_t bytes) noexcept {
  if (!p) return;
#if defined(__linux__)
  if (bytes >= kHugePage) {
    munmap(p, Rounded(bytes));
    return;
  }
#endif
  ::operator delete(p);
}

}  // namespace tessaly::large_memory
