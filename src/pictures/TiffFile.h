// libtiff over bytes in memory, with its messages kept instead of printed.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tessaly {

// A TIFF handle on a byte buffer: read from data, or written into written
// (with the seeks a TIFF writer makes). Errors of the library, of any
// thread, stay with their handle: the first is kept as the fault's detail.
class TTiffFile {
 public:
  // Opens data for reading (the first directory); fails as a bad header with
  // the library's text when it cannot.
  TTiffFile(const std::uint8_t* data, std::size_t size);
  // Opens an empty buffer for writing.
  TTiffFile();
  ~TTiffFile();
  TTiffFile(const TTiffFile&) = delete;
  TTiffFile& operator=(const TTiffFile&) = delete;

  TIFF* Handle() const { return tiff_; }
  const std::uint8_t* InputData() const { return data_; }
  std::uint64_t InputSize() const { return size_; }
  // The library's first error text ("" when none).
  const std::string& ErrorText() const { return error_; }
  // Fails with the library's text (or fallback when it gave none).
  [[noreturn]] void Fail(const char* fallback) const;
  // Flushes a written file and hands over its bytes.
  std::vector<std::uint8_t> Finish();

  // The client procedures' view of the buffer.
  tmsize_t ReadAt(void* dst, tmsize_t n);
  tmsize_t WriteAt(const void* src, tmsize_t n);
  toff_t Seek(toff_t offset, int whence);
  toff_t Size() const { return writing_ ? written_.size() : size_; }
  void NoteError(const char* module, const char* format, va_list args);

 private:
  void Open(const char* mode);

  const std::uint8_t* data_ = nullptr;
  std::uint64_t size_ = 0;
  std::vector<std::uint8_t> written_;
  bool writing_ = false;
  std::uint64_t pos_ = 0;
  std::string error_;
  TIFF* tiff_ = nullptr;
};

}  // namespace tessaly
