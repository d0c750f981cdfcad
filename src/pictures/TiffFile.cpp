/*
 * Lets libtiff read from or write to a buffer in memory by handing it client procedures that
 * forward to the TTiffFile passed as the handle. Both constructors go through Open, and the
 * callbacks then share one position, which reads, writes and seeks move. The first library error
 * is stored and becomes the detail of a later fault. A written file is complete only after Finish,
 * which closes the handle and gives the bytes away.
 */
#include "pictures/TiffFile.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "pictures/PictureCodec.h"

namespace tessaly {

namespace {

// No single allocation of the library for a picture we accept comes near.
constexpr tmsize_t kMaxLibraryAlloc = tmsize_t{1} << 30;

TTiffFile* Self(thandle_t h) { return static_cast<TTiffFile*>(h); }

tmsize_t ReadProc(thandle_t h, void* dst, tmsize_t n) { return Self(h)->ReadAt(dst, n); }
tmsize_t WriteProc(thandle_t h, void* src, tmsize_t n) { return Self(h)->WriteAt(src, n); }
toff_t SeekProc(thandle_t h, toff_t offset, int whence) { return Self(h)->Seek(offset, whence); }
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t h) { return Self(h)->Size(); }
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char* module, const char* format, va_list args) {
  // The nonzero result tells libtiff the message is handled, so its global handler does not print
  // it.
  Self(user)->NoteError(module, format, args);
  return 1;
}

// Warnings (an unknown tag, say) do not stop reading and are not shown.
int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

// The bytes are not copied, so they must outlive this object.
TTiffFile::TTiffFile(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) { Open("rm"); }

// The "l" forces little-endian output, the only byte order AddMetadataToTiffFile accepts.
TTiffFile::TTiffFile() : writing_(true) { Open("wml"); }

TTiffFile::~TTiffFile() {
  if (tiff_) TIFFClose(tiff_);
}

void TTiffFile::Open(const char* mode) {
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (!options) throw std::bad_alloc();
  TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAlloc);
  TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, this);
  TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, this);
  // The library calls back into this object during the open, while tiff_ is still null.
  tiff_ = TIFFClientOpenExt("picture", mode, this, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                            UnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (!tiff_) Fail("Cannot read the TIFF header");
}

void TTiffFile::Fail(const char* fallback) const {
  tessaly::Fail(TPictureFault::BadHeader, error_.empty() ? fallback : error_);
}

void TTiffFile::NoteError(const char* module, const char* format, va_list args) {
  // Later errors are often consequences of the first, so they are dropped.
  if (!error_.empty()) return;
  char text[512];
  std::vsnprintf(text, sizeof text, format, args);
  error_ = module && *module && std::strcmp(module, "picture") != 0 ? std::string(module) + ": " + text : text;
}

tmsize_t TTiffFile::ReadAt(void* dst, tmsize_t n) {
  if (writing_ || n < 0 || pos_ >= size_) return 0;
  const std::uint64_t got = std::min<std::uint64_t>(static_cast<std::uint64_t>(n), size_ - pos_);
  std::memcpy(dst, data_ + pos_, got);
  pos_ += got;
  return static_cast<tmsize_t>(got);
}

tmsize_t TTiffFile::WriteAt(const void* src, tmsize_t n) {
  if (!writing_ || n < 0) return -1;
  const std::size_t end = pos_ + static_cast<std::size_t>(n);
  try {
    // A write after a seek past the end fills the gap with zeros: 4 bytes at position 100 of an
    // 8-byte buffer give 104 bytes.
    if (end > written_.size()) written_.resize(end);
  } catch (const std::bad_alloc&) {
    // The exception must not pass through libtiff's C frames, so it becomes a failed write.
    return -1;
  }
  std::memcpy(written_.data() + pos_, src, static_cast<std::size_t>(n));
  pos_ = end;
  return n;
}

toff_t TTiffFile::Seek(toff_t offset, int whence) {
  const std::uint64_t base = whence == SEEK_CUR ? pos_ : whence == SEEK_END ? Size() : 0;
  // A seek past what a TIFF can address is an error, not a wrap.
  if (offset > (std::uint64_t{1} << 40) || base > (std::uint64_t{1} << 40)) return static_cast<toff_t>(-1);
  pos_ = base + offset;
  return pos_;
}

std::vector<std::uint8_t> TTiffFile::Finish() {
  const bool flushed = TIFFFlush(tiff_) == 1;
  TIFFClose(tiff_);
  // Keeps the destructor from closing the handle a second time.
  tiff_ = nullptr;
  if (!flushed) tessaly::Fail(TPictureFault::BadHeader, error_);
  return std::move(written_);
}

}  // namespace tessaly
