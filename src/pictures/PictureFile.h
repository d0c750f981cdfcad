// Picture files: which formats are read and written, a description of a file
// without its pixels, and loading for callers without windows. The program's
// loading and everyone's saving are TBitmap's LoadFromFile / SaveToFile.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pictures/Bitmap.h"
#include "pictures/PictureMetadata.h"
#include "platform/Error.h"

namespace tessaly {

class TBitmap;

// The formats we read. Every other fact about a format (its name, its
// extensions, whether it is lossless and written) is a row of one table.
enum class TPictureFormat { Bmp, Png, Jpeg, Tiff, Webp };

// A row of the format table: also the formats we neither read nor write, so
// that a name of theirs is refused with a reason.
struct TPictureFormatRow {
  const char* name;                     // "JPEG"
  const char* filterLabel;              // "JPEG pictures" (nullptr: not offered in the dialogs)
  std::vector<std::string> extensions;  // lower case, without the dot; the first is the usual one
  bool lossless;
  bool read;
  bool written;
};

// Every known format: BMP first, then the others we read, then the rest.
const std::vector<TPictureFormatRow>& PictureFormatTable();
const TPictureFormatRow& PictureFormatRow(TPictureFormat format);

const char* PictureFormatName(TPictureFormat format);  // "BMP", "PNG", "JPEG", "TIFF", "WebP"

// A format we read under the names its files go by (the command line's view
// of the table above).
struct TPictureFormatNames {
  TPictureFormat format;
  const char* name;                     // "bmp", as the command line names it: its usual extension
  std::vector<const char*> extensions;  // lower case; the first is the one a new file gets
  bool written;                         // pictures are saved in it
};

// Every format read, in the table's order.
const std::vector<TPictureFormatNames>& PictureFormats();

// The format a picture saved under this name gets: the written format whose
// extension the name ends in (any case), BMP otherwise.
TPictureFormat FormatForFileName(const std::string& fileName);

// The whole file of the picture in that format, in memory (for tests and
// tools; saving to disk is TBitmap::SaveToFile). A format we do not write
// fails with "Cannot create file" text of an empty name, a picture the
// format has no room for as WhyPictureNotWritable says.
std::vector<std::uint8_t> EncodePicture(const TBitmap& bitmap, TPictureFormat format);

// The picture as a lossy file of that format (JPEG or WebP) at quality 0 to
// 100, in memory and without its metadata: what an editor writes at that
// setting of its quality slider. JPEG as every tool on libjpeg gets it from
// jpeg_set_defaults and jpeg_set_quality(Q, TRUE): 4:2:0, the accurate
// integer DCT, baseline, no optimisation; WebP with libwebp's defaults for
// that quality. Decode it with TBitmap::LoadFromMemory. Fails as
// EPlatformError with the format's words: "the picture is too large for
// JPEG" (or WebP) past the format's sides, the library's text when it gives
// up, "Cannot create file" text of an empty name for a format without a
// lossy writer.
std::vector<std::uint8_t> EncodeLossyPicture(const TBitmap& bitmap, TPictureFormat format, int quality);

// Why a picture cannot be saved under this name (the extension of a format
// we do not write, such as JPEG: the text names the lossless choices), or
// nothing when it can: names of the written formats, and names without a
// known picture extension (written as BMP).
std::optional<std::string> WhyNotWritable(const std::string& fileName);

// The error for saving this picture under this name when the format it gets
// has no room for it (PNG, TIFF and WebP have no picture of 0 pixels, WebP
// none past 16383 pixels a side), as TBitmap::SaveToFile throws it; nothing
// when it can be saved. The text names the picture as `picture` (the input
// it comes from), or by its size when that is empty: "A picture of 0 x 5
// pixels cannot be saved as PNG"; the reason is the format's.
std::optional<EPlatformError> WhyPictureNotWritable(const TBitmap& bitmap, const std::string& fileName,
                                                    const std::string& picture = "");

// The note for saving this picture under this name when the format written
// has no place for the picture's colour profile and metadata (BMP), "" when
// nothing is left out.
std::string MetadataLeftOutNote(const TBitmap& bitmap, const std::string& fileName);

// The note for a source loaded from a lossy format (its marked picture must
// still be saved losslessly), "" for a lossless one; the format is the one
// TBitmap::LoadFromFile returns.
std::string LossySourceNote(TPictureFormat format);

// Whether the first bytes of a file are those of a picture format we read
// (the load itself checks the rest).
bool IsPictureStart(const std::uint8_t* head, std::size_t size);

// File dialog filters, Qt's "Label (*.a *.b)" form. Opening: bitmaps first
// (the default), every readable extension, then one per readable format.
// Saving: bitmaps first, then each other written format.
std::vector<std::string> OpenPictureFilters();
std::vector<std::string> SavePictureFilters();

// The formats read, as "BMP, PNG, JPEG, TIFF or WebP".
std::string ReadFormatNames();

// Every extension read, or written, as "bmp|png|jpg|..." (the shell
// completion's patterns).
std::string ReadExtensionPattern();
std::string WriteExtensionPattern();

// What a picture file's headers say, without its pixels.
struct TPictureInfo {
  TPictureFormat format = TPictureFormat::Bmp;
  // BMP: "core", "OS/2 2.x", "info", "V2", "V3", "V4", "V5" ("" for an empty
  // file). PNG: the colour type, "grey", "RGB", "palette", "grey+alpha",
  // "RGBA". JPEG: the colour space, "grey", "YCbCr", "RGB", "CMYK", "YCCK".
  // TIFF: the photometric kind, "bilevel", "grey", "palette", "RGB", "YCbCr".
  // WebP: "lossy", "lossless".
  std::string headerKind;
  int bitsPerPixel = 0;
  // BMP: "none", "RLE8", "RLE4", "bitfields", "alpha bitfields".
  // PNG: "deflate". JPEG: "baseline", "progressive". TIFF: "none", "LZW",
  // "Deflate", "PackBits", "JPEG". WebP: "VP8", "VP8L".
  std::string compression;
  int paletteSize = 0;  // entries the file holds (0 without a palette)
  bool topDown = false;
  bool interlaced = false;  // PNG Adam7, progressive JPEG
  // The EXIF orientation (1 to 8), applied on loading; 1 when there is none.
  int orientation = 1;
  // What loading leaves out, e.g. the later frames of an animated WebP or the
  // later pages of a TIFF ("" when nothing).
  std::string note;
  // The profile, EXIF and XMP the file carries (PNG: those before the image
  // data).
  TPictureMetadata metadata;
  // As the picture stands once loaded (after the orientation).
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// A file of length 0: an empty picture, as the program's loads take it, or
// the error "NAME is empty", as the command line and scripts want it.
enum class TEmptyFile { Empty, Refused };

// Errors as for TBitmap::LoadFromFile.
TPictureInfo DescribePictureFile(const std::string& fileName, TEmptyFile empty = TEmptyFile::Empty);
// A picture file read whole, for callers without windows: the command line,
// batches and scripts. Errors as for TBitmap::LoadFromFile, and "NAME is
// empty" for a file of length 0.
TBitmap LoadPictureFile(const std::string& fileName);
TPictureInfo DescribePicture(const std::uint8_t* data, std::size_t size);

}  // namespace tessaly
