// An allocator for arrays of many megabytes: each gets its own mapping,
// aligned to 2 MiB and offered to the kernel for huge pages, so that random
// reads across the array stay within the address-translation caches. Small
// arrays use operator new.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

namespace tessaly {

namespace large_memory {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Arrays of at least kHugePage bytes get their own mapping, given back to the
// system when freed. Nothing is kept between arrays here: a record list keeps
// its own freed storage for its next fill (PackedLines.h).
void* Allocate(std::size_t bytes);
void Free(void* p, std::size_t bytes) noexcept;

}  // namespace large_memory

template <class T>
struct TLargeAllocator {
  using value_type = T;
  TLargeAllocator() = default;
  template <class U>
  TLargeAllocator(const TLargeAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > std::numeric_limits<std::size_t>::max() / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(large_memory::Allocate(n * sizeof(T)));
  }
  void deallocate(T* p, std::size_t n) noexcept { large_memory::Free(p, n * sizeof(T)); }
  // Growing by resize() leaves new elements uninitialised, as new T[n] does:
  // a buffer about to be overwritten is not cleared first.
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const TLargeAllocator<U>&) const noexcept {
    return true;
  }
};

}  // namespace tessaly
