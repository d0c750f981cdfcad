// Picture files: which formats are read and written, and a description of a
// file without its pixels. Loading and saving themselves are TBitmap's
// LoadFromFile / SaveToFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tessaly {

class TBitmap;

enum class TPictureFormat { Bmp, Png };

const char* PictureFormatName(TPictureFormat format);  // "BMP", "PNG"

// A format of the codec table under the names its files go by.
struct TPictureFormatNames {
  TPictureFormat format;
  const char* name;                      // "bmp", as the command line names it
  std::vector<const char*> extensions;   // lower case; the first is the one a new file gets
  bool written;                          // pictures are saved in it
};

// Every format read, in the codec table's order.
const std::vector<TPictureFormatNames>& PictureFormats();

// The format a picture saved under this name gets: PNG when the name ends in
// ".png" (any case), BMP otherwise.
TPictureFormat FormatForFileName(const std::string& fileName);

// The whole file of the picture in that format, in memory (for tests and
// tools; saving to disk is TBitmap::SaveToFile).
std::vector<std::uint8_t> EncodePicture(const TBitmap& bitmap, TPictureFormat format);

// Why a picture cannot be saved under this name (a format we do not write,
// such as JPEG), or nothing when it can: names ending in .bmp or .png, and
// names without a known picture extension (written as BMP).
std::optional<std::string> WhyNotWritable(const std::string& fileName);

// Whether the first bytes of a file are those of a picture format we read
// (the load itself checks the rest).
bool IsPictureStart(const std::uint8_t* head, std::size_t size);

// What a picture file's headers say, without its pixels.
struct TPictureInfo {
  TPictureFormat format = TPictureFormat::Bmp;
  // BMP: "core", "OS/2 2.x", "info", "V2", "V3", "V4", "V5" ("" for an empty
  // file). PNG: the colour type, "grey", "RGB", "palette", "grey+alpha",
  // "RGBA".
  std::string headerKind;
  int bitsPerPixel = 0;
  // BMP: "none", "RLE8", "RLE4", "bitfields", "alpha bitfields".
  // PNG: "deflate".
  std::string compression;
  int paletteSize = 0;  // entries the file holds (0 without a palette)
  bool topDown = false;
  bool interlaced = false;  // PNG Adam7
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// Errors as for TBitmap::LoadFromFile.
TPictureInfo DescribePictureFile(const std::string& fileName);
TPictureInfo DescribePicture(const std::uint8_t* data, std::size_t size);

}  // namespace tessaly
