/*
 * Copies byte ranges from memory or an open descriptor; neither Read compares its range with
 * Size(), so a caller needs Require or ReadChecked first.
 */
#include "pictures/ByteSource.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tessaly {

void MemorySource::Read(std::uint64_t offset, void* dst, std::size_t n) const { std::memcpy(dst, data_ + offset, n); }

void FileSource::Read(std::uint64_t offset, void* dst, std::size_t n) const {
  auto* out = static_cast<char*>(dst);
  while (n > 0) {
    // One pread may return fewer bytes than asked, so the loop moves out, offset and n on by what
    // arrived.
    const ssize_t got = ::pread(fd_, out, std::min<std::size_t>(n, 1u << 30), static_cast<off_t>(offset));
    if (got < 0 && errno == EINTR) continue;
    // A file that shrinks under us, or a read error, ends the stream early.
    if (got <= 0) Fail(TPictureFault::Truncated);
    out += got;
    offset += static_cast<std::uint64_t>(got);
    n -= static_cast<std::size_t>(got);
  }
}

std::vector<std::uint8_t> ReadAll(const ByteSource& src) {
  constexpr std::uint64_t kMaxInput = std::uint64_t{1} << 30;
  // Checked before the vector exists, so an oversized input reserves nothing.
  if (src.Size() > kMaxInput) Fail(TPictureFault::TooLarge);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(src.Size()));
  src.ReadChecked(0, bytes.data(), bytes.size());
  return bytes;
}

}  // namespace tessaly
