// TBitmap: a device-independent picture in one of the BMP pixel formats. The
// picture file codecs (PictureFile.cpp picks one) fill it through its public
// interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pictures/PictureMetadata.h"

namespace tessaly {

// The file formats read (PictureFile.h holds their table).
enum class TPictureFormat;

// A colour as 0x00BBGGRR; bits 24 to 31 carry nothing.
using TColor = std::uint32_t;

enum class TPixelFormat { pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };

int BitsPerPixel(TPixelFormat format);
const char* PixelFormatName(TPixelFormat format);

// Where the red, green and blue bits of a 16- or 32-bit pixel lie.
struct TChannelMasks {
  std::uint32_t Red = 0, Green = 0, Blue = 0;
  friend bool operator==(const TChannelMasks&, const TChannelMasks&) = default;
};
TChannelMasks DefaultMasks(TPixelFormat format);

// The palette index of pixel x in a packed row of 1, 2, 4 or 8 bits per pixel
// (the leftmost pixel in the highest bits of its byte).
inline std::uint32_t PaletteIndex(const std::uint8_t* row, int x, int bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
      return (row[x >> 3] >> (7 - (x & 7))) & 1;
    case 2:
      return (row[x >> 2] >> (6 - 2 * (x & 3))) & 3;
    case 4:
      return (x & 1) ? (row[x >> 1] & 0x0F) : (row[x >> 1] >> 4);
    default:
      return row[x];
  }
}

class TBitmap;

// Read-only colour access, as a canvas reports it.
class TCanvas {
 public:
  explicit TCanvas(const TBitmap& bitmap) : bitmap_(bitmap) {}
  // The colour of pixel (x, y) for every format, the palette looked up (an
  // index past the palette is black). Outside the picture: 0xFFFFFFFF.
  TColor Pixels(int x, int y) const;

 private:
  const TBitmap& bitmap_;
};

// Limits on what a file may make us allocate (PictureLimits.h checks them
// with the memory the pixels take). An uncompressed file must hold its pixel
// data, so memory follows the file's size up to kMaxPixels, for every format
// (a 200-megapixel picture loads); an RLE file can claim a huge picture in a
// few bytes, so it gets its own, smaller cap (still above a 100-megapixel
// photo), and so does a picture 0 pixels wide or high, whose rows or columns
// cost work without bytes (a side of 0 counts 1).
inline constexpr std::uint64_t kMaxPixels = std::uint64_t{1} << 28;     // 268,435,456
inline constexpr std::uint64_t kMaxRlePixels = std::uint64_t{1} << 27;  // 134,217,728

class TBitmap {
 public:
  TBitmap();
  TBitmap(const TBitmap& other);
  TBitmap& operator=(const TBitmap& other);
  TBitmap(TBitmap&&) noexcept;
  TBitmap& operator=(TBitmap&&) noexcept;
  ~TBitmap();

  int Width() const { return width_; }
  int Height() const { return height_; }
  TPixelFormat PixelFormat() const { return format_; }
  bool Empty() const { return width_ == 0 || height_ == 0; }
  std::int64_t PixelCount() const { return std::int64_t{width_} * height_; }

  // Resizing keeps the pixels of the common top-left area; new pixels are 0.
  void SetWidth(int width);
  void SetHeight(int height);
  // Converts in place; every pixel keeps its colour (towards a palette format
  // the nearest grey of a grey palette is taken).
  void SetPixelFormat(TPixelFormat format);

  // Row y (0 at the top) in the bitmap's own format, padded to 4 bytes. The
  // rows lie bottom-up one after the other: ScanLine(Height() - 1) starts a
  // block of RowBytes() * Height() bytes, as a BMP file stores them.
  std::uint8_t* ScanLine(int y);
  const std::uint8_t* ScanLine(int y) const;
  std::size_t RowBytes() const { return stride_; }

  TCanvas Canvas() const { return TCanvas(*this); }

  // Palette of a 1-, 4- or 8-bit picture, as colours 0x00BBGGRR.
  const std::vector<TColor>& Palette() const { return palette_; }
  void SetPalette(std::vector<TColor> palette) { palette_ = std::move(palette); }
  // Channel layout of a 15-, 16- or 32-bit picture.
  const TChannelMasks& Masks() const { return masks_; }
  void SetMasks(const TChannelMasks& masks) { masks_ = masks; }

  // What the file it came from carries beside the pixels (profile, EXIF,
  // XMP), written again on saving where the format has a place for it.
  // Copies share one record, so copying a picture costs no more than before.
  const TPictureMetadata& Metadata() const;
  void SetMetadata(TPictureMetadata metadata);
  void ShareMetadata(const TBitmap& from) { metadata_ = from.metadata_; }

  // Replaces the picture by one of the given size and format, every byte 0,
  // the masks the format's default (a palette is kept for palette formats).
  // Errors: "Bitmap image is not valid" for a negative side, "Out of memory"
  // past kMaxPixels or when memory runs out.
  void Allocate(int width, int height, TPixelFormat format);

  // Loads a BMP, PNG, JPEG, TIFF or WebP file, told apart by its first bytes
  // (see PictureFile.h). Errors: "Cannot open file %s", "Bitmap image is not
  // valid", "PNG image is not valid" (and so on for each format read),
  // "Stream read error", "Out of memory", the library's words or the kind
  // refused as the reason. A file of length 0 gives an empty bitmap. Returns
  // the format decoded, so that no caller opens the file again to learn it.
  TPictureFormat LoadFromFile(const std::string& fileName);
  TPictureFormat LoadFromMemory(const std::uint8_t* data, std::size_t size);
  // Writes the format the name's extension calls for in the format table
  // (.png, .tif, .webp, any case), BMP otherwise, through a temporary file
  // beside the target, renamed over it only once complete. A picture the
  // format has no room for is refused first, as WhyPictureNotWritable
  // (PictureFile.h) says; on any other failure the target is untouched and
  // the error is "Cannot create file %s".
  void SaveToFile(const std::string& fileName) const;
  std::vector<std::uint8_t> SaveToMemory() const;  // as BMP

 private:
  friend class TCanvas;
  void Resize(int width, int height);
  std::uint8_t* RowPtr(int y) const;

  int width_ = 0;
  int height_ = 0;
  TPixelFormat format_ = TPixelFormat::pf24bit;
  std::size_t stride_ = 0;
  std::vector<TColor> palette_;
  TChannelMasks masks_{};
  std::shared_ptr<const TPictureMetadata> metadata_;  // nullptr: none
  // Rows bottom-up, as a BMP file stores them, so that loading and saving an
  // uncompressed picture is a single block copy.
  struct FreeDeleter {
    void operator()(std::uint8_t* p) const noexcept;
  };
  std::unique_ptr<std::uint8_t, FreeDeleter> bits_;
  std::size_t size_ = 0;
};

// The picture as 24-bit rows: itself when it is 24-bit, else a converted
// copy kept in `copy`. Memory running out is "Out of memory".
const TBitmap& As24Bit(const TBitmap& bitmap, TBitmap& copy);
// The same for a shared picture: itself, or a new converted copy.
std::shared_ptr<const TBitmap> Shared24Bit(std::shared_ptr<const TBitmap> bitmap);

}  // namespace tessaly
