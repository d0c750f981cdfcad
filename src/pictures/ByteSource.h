// Random access to the bytes of a picture file or of memory, for the codecs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/PictureCodec.h"

namespace tessaly {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Reads exactly n bytes at offset; the caller has checked the range. A
  // file that shrinks under us fails as truncated.
  virtual void Read(std::uint64_t offset, void* dst, std::size_t n) const = 0;

  // Fails as truncated unless [offset, offset + n) lies in the input.
  void Require(std::uint64_t offset, std::uint64_t n) const {
    if (offset > Size() || n > Size() - offset) Fail(TPictureFault::Truncated);
  }
  void ReadChecked(std::uint64_t offset, void* dst, std::size_t n) const {
    Require(offset, n);
    if (n) Read(offset, dst, n);
  }
};

class MemorySource final : public ByteSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  void Read(std::uint64_t offset, void* dst, std::size_t n) const override;

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

// Reads an open file descriptor with pread; the caller owns it.
class FileSource final : public ByteSource {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  void Read(std::uint64_t offset, void* dst, std::size_t n) const override;

 private:
  int fd_;
  std::uint64_t size_;
};

// The whole input in memory, for libraries that decode from a buffer. An
// input past 1 GiB is too large: no picture we accept needs that much.
std::vector<std::uint8_t> ReadAll(const ByteSource& src);

}  // namespace tessaly
