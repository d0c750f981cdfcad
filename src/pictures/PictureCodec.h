// What every picture file codec offers, and how it reports a damaged file.
// Internal to the pictures library; PictureFile.h is the public side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "pictures/PictureFile.h"

namespace tessaly {

class ByteSource;
class IFileSink;
class TBitmap;

// Why a file cannot be read. The codecs keep these apart; PictureFile.cpp
// turns them into the user's texts in one place.
enum class TPictureFault { BadHeader, Truncated, Unsupported, TooLarge, OutOfMemory };

struct EPictureFault {
  TPictureFault kind;
  std::string detail;  // shown under the user's text, e.g. why a picture is too large
};

[[noreturn]] inline void Fail(TPictureFault kind, std::string detail = {}) {
  throw EPictureFault{kind, std::move(detail)};
}

struct TPictureCodec {
  TPictureFormat format;
  // True when the file's first bytes (head, n of them) announce this format.
  bool (*Recognises)(const std::uint8_t* head, std::size_t n);
  // Fills the bitmap; throws EPictureFault (or std::bad_alloc).
  void (*Decode)(const ByteSource& src, TBitmap& out);
  TPictureInfo (*Describe)(const ByteSource& src);
  // Writes the whole file into the sink.
  void (*Encode)(const TBitmap& bitmap, IFileSink& sink);
};

const TPictureCodec& BmpCodec();
const TPictureCodec& PngCodec();

}  // namespace tessaly
