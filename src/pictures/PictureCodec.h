// What every picture file codec offers, and how it reports a damaged file.
// Internal to the pictures library; PictureFile.h is the public side.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "pictures/PictureFile.h"

namespace tessaly {

class ByteSource;
class IFileSink;
class TBitmap;

// Why a file cannot be read. The codecs keep these apart; PictureFile.cpp
// turns them into the user's texts in one place.
enum class TPictureFault { BadHeader, Truncated, Unsupported, TooLarge, OutOfMemory };

// detail: the decoding library's own words, when it has any; the user sees
// them under our text.
struct EPictureFault {
  TPictureFault kind;
  std::string detail;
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
  // Writes the whole file into the sink; nullptr for a format only read.
  void (*Encode)(const TBitmap& bitmap, IFileSink& sink);
  // Why the format has no room for this picture ("PNG has no picture of 0
  // pixels"), "" when it has; nullptr when it holds every picture or is not
  // written. The encoder refuses such a picture itself as well, as
  // TPictureFault::Unsupported with this text.
  std::string (*Refusal)(const TBitmap& bitmap);
  // The whole file of a lossy encoding at quality 0 to 100, without the
  // metadata; nullptr for a format without one. A picture the format has no
  // room for fails as TPictureFault::Unsupported, saying so.
  std::vector<std::uint8_t> (*EncodeLossy)(const TBitmap& bitmap, int quality);
};

const TPictureCodec& BmpCodec();
const TPictureCodec& PngCodec();
const TPictureCodec& JpegCodec();
const TPictureCodec& TiffCodec();
const TPictureCodec& WebpCodec();

// Lookups in the format table (PictureFormats.cpp).
const TPictureCodec& CodecFor(TPictureFormat format);
// The codec the first bytes call for; BMP takes any file no other claims.
const TPictureCodec& CodecForHead(const std::uint8_t* head, std::size_t size);
// For a lower-case extension without its dot.
std::optional<std::string> RefusalForExtension(const std::string& ext);
std::optional<TPictureFormat> WrittenFormatForExtension(const std::string& ext);

}  // namespace tessaly
