// The TIFF reader and writer of TBitmap, on libtiff.
//
// Reading takes the first page of a TIFF or BigTIFF, in strips or tiles,
// contiguous or in separate planes: bilevel and grey (1 to 16 bits) become
// 8-bit grey, palette pictures 8-bit palette pictures, RGB (8 or 16 bits, or
// JPEG's YCbCr turned to RGB by the library) 24 bits; 16-bit samples are
// rounded to 8 and extra samples (alpha) ignored. Writing is 8-bit RGB, or grey when
// every pixel is grey, Deflate-compressed in strips of about 256 KiB,
// little-endian so that the profile and metadata can be added to the
// finished file.
#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "pictures/Bitmap.h"
#include "pictures/ByteSource.h"
#include "pictures/CodecSupport.h"
#include "pictures/DeflateStrips.h"
#include "pictures/PictureCodec.h"
#include "pictures/PictureLimits.h"
#include "pictures/TiffFile.h"
#include "pictures/TiffStructure.h"
#include "platform/SafeFile.h"

namespace tessaly {

namespace {

// How much a compressed block may grow when decoded (Deflate's bound is
// 1032; LZW's and JPEG's are higher but of the same order): a file much
// smaller than its declared pixels is refused before memory is reserved.
constexpr std::uint64_t kMaxExpansion = 4096;
constexpr std::uint32_t kWriteStripBytes = 1u << 18;

struct TTiffLayout {
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 1, samples = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG;
  std::uint16_t compression = COMPRESSION_NONE, sampleFormat = SAMPLEFORMAT_UINT, orientation = ORIENTATION_TOPLEFT;
  bool tiled = false;
  std::uint32_t blockWidth = 0, blockHeight = 0;  // a tile, or a strip of whole rows
  int channels = 1;                               // kept: 1 (grey, palette) or 3 (RGB)
};

template <class T>
T Field(TIFF* tif, ttag_t tag, T fallback) {
  T value = fallback;
  return TIFFGetFieldDefaulted(tif, tag, &value) == 1 ? value : fallback;
}

bool SupportedCompression(std::uint16_t compression) {
  return compression == COMPRESSION_NONE || compression == COMPRESSION_LZW ||
         compression == COMPRESSION_ADOBE_DEFLATE || compression == COMPRESSION_DEFLATE ||
         compression == COMPRESSION_PACKBITS || compression == COMPRESSION_JPEG;
}

const char* SampleFormatName(std::uint16_t format) {
  switch (format) {
    case SAMPLEFORMAT_INT:
      return "signed";
    case SAMPLEFORMAT_IEEEFP:
      return "float";
    case SAMPLEFORMAT_COMPLEXINT:
      return "complex integer";
    case SAMPLEFORMAT_COMPLEXIEEEFP:
      return "complex float";
    default:
      return "untyped";
  }
}

const char* PhotometricRefusal(std::uint16_t photometric) {
  switch (photometric) {
    case PHOTOMETRIC_SEPARATED:
      return "CMYK pictures";
    case PHOTOMETRIC_YCBCR:
      return "YCbCr pictures other than 8-bit JPEG";
    case PHOTOMETRIC_CIELAB:
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_ITULAB:
      return "L*a*b* pictures";
    case PHOTOMETRIC_MASK:
      return "transparency masks";
    case PHOTOMETRIC_LOGL:
    case PHOTOMETRIC_LOGLUV:
      return "LogLuv pictures";
    case PHOTOMETRIC_CFA:
      return "raw sensor data";
    default:
      return nullptr;
  }
}

bool OneOf(std::uint16_t bits, std::initializer_list<std::uint16_t> allowed) {
  return std::find(allowed.begin(), allowed.end(), bits) != allowed.end();
}

// What in the layout we do not read, as the user reads it under "TIFF image
// is not valid" ("32-bit float samples"); "" when we read it all.
std::string Refusal(const TTiffLayout& l) {
  const std::string bits = std::to_string(l.bits) + "-bit ";
  if (!SupportedCompression(l.compression)) {
    const TIFFCodec* codec = TIFFFindCODEC(l.compression);
    return codec && codec->name ? std::string(codec->name) + " compression"
                                : "compression " + std::to_string(l.compression);
  }
  if (l.sampleFormat != SAMPLEFORMAT_UINT) return bits + SampleFormatName(l.sampleFormat) + " samples";
  switch (l.photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
      return OneOf(l.bits, {1, 2, 4, 8, 16}) ? "" : bits + "grey samples";
    case PHOTOMETRIC_PALETTE:
      return OneOf(l.bits, {1, 2, 4, 8}) ? "" : bits + "palette indices";
    case PHOTOMETRIC_RGB:
      if (!OneOf(l.bits, {8, 16})) return bits + "RGB samples";
      return l.samples >= 3 ? "" : "RGB of " + std::to_string(l.samples) + " samples a pixel";
    default:
      if (const char* kind = PhotometricRefusal(l.photometric)) return kind;
      return "photometric interpretation " + std::to_string(l.photometric);
  }
}

TTiffLayout ReadLayout(TIFF* tif) {
  TTiffLayout l;
  l.width = Field<std::uint32_t>(tif, TIFFTAG_IMAGEWIDTH, 0);
  l.height = Field<std::uint32_t>(tif, TIFFTAG_IMAGELENGTH, 0);
  l.bits = Field<std::uint16_t>(tif, TIFFTAG_BITSPERSAMPLE, 1);
  l.samples = Field<std::uint16_t>(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  l.photometric = Field<std::uint16_t>(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  l.planar = Field<std::uint16_t>(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  l.compression = Field<std::uint16_t>(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  l.sampleFormat = Field<std::uint16_t>(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
  l.orientation = Field<std::uint16_t>(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  l.tiled = TIFFIsTiled(tif);
  l.blockWidth = l.tiled ? Field<std::uint32_t>(tif, TIFFTAG_TILEWIDTH, 0) : l.width;
  l.blockHeight = l.tiled ? Field<std::uint32_t>(tif, TIFFTAG_TILELENGTH, 0)
                          : std::min(l.height, Field<std::uint32_t>(tif, TIFFTAG_ROWSPERSTRIP, l.height));
  return l;
}

// The layout to decode: JPEG's YCbCr comes out of the library as RGB.
TTiffLayout DecodingLayout(const TTiffFile& file) {
  TIFF* tif = file.Handle();
  TTiffLayout l = ReadLayout(tif);
  if (l.photometric == PHOTOMETRIC_YCBCR && l.compression == COMPRESSION_JPEG && l.bits == 8) {
    if (TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB) != 1) file.Fail("Bad JPEG colour mode");
    l.photometric = PHOTOMETRIC_RGB;
  }
  if (const std::string why = Refusal(l); !why.empty()) Fail(TPictureFault::Unsupported, why);
  if (l.width == 0 || l.height == 0) Fail(TPictureFault::BadHeader, "a picture 0 pixels wide or high");
  if (l.blockWidth == 0 || l.blockHeight == 0) Fail(TPictureFault::BadHeader, "a strip or tile 0 pixels wide or high");
  l.channels = l.photometric == PHOTOMETRIC_RGB ? 3 : 1;
  return l;
}

std::uint32_t BlockCount(TIFF* tif, const TTiffLayout& l) {
  return l.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
}

std::uint64_t Expansion(const TTiffLayout& l) { return l.compression == COMPRESSION_NONE ? 1 : kMaxExpansion; }

// The compressed blocks must lie in the file and could hold the picture;
// gives the largest block in the file.
std::uint64_t RequireData(const TTiffFile& file, const TTiffLayout& l) {
  TIFF* tif = file.Handle();
  std::uint64_t stored = 0, largest = 0;
  for (std::uint32_t i = 0, n = BlockCount(tif, l); i < n; ++i) {
    const std::uint64_t count = TIFFGetStrileByteCount(tif, i);
    if (count > file.InputSize())
      Fail(TPictureFault::Truncated,
           "a strip or tile of " + std::to_string(count) + " bytes in a file of " + std::to_string(file.InputSize()));
    stored += count;
    largest = std::max(largest, count);
  }
  const std::uint64_t planes = l.planar == PLANARCONFIG_SEPARATE ? 1 : l.samples;
  const std::uint64_t least = (std::uint64_t{l.width} * planes * l.bits + 7) / 8 * l.height;
  if (stored * Expansion(l) < least)
    Fail(TPictureFault::TooLarge, std::to_string(stored) + " bytes of strips or tiles cannot hold " +
                                      std::to_string(l.width) + " x " + std::to_string(l.height) + " pixels");
  return largest;
}

// Below 2^52: a block is narrower than 2^32 pixels of fewer than 2^16
// samples of at most 16 bits, once the layout is one we read.
std::uint64_t BlockRowBytes(const TTiffLayout& l, int samplesInBlock) {
  return (std::uint64_t{l.blockWidth} * static_cast<std::uint64_t>(samplesInBlock) * l.bits + 7) / 8;
}

std::uint32_t SampleAt(const std::uint8_t* row, std::size_t index, int bits) {
  if (bits == 16) {
    std::uint16_t v;
    std::memcpy(&v, row + 2 * index, 2);  // the library has put it in our byte order
    return (std::uint32_t{v} + 128) / 257;
  }
  if (bits == 8) return row[index];
  return PaletteIndex(row, static_cast<int>(index), bits);
}

// A sample as 8 bits: grey levels of 1, 2 and 4 bits stretched to 0..255.
std::uint8_t Level(std::uint32_t sample, const TTiffLayout& l) {
  if (l.photometric == PHOTOMETRIC_PALETTE) return static_cast<std::uint8_t>(sample);
  const std::uint32_t v = l.bits < 8 ? sample * (255 / ((1u << l.bits) - 1)) : sample;
  return static_cast<std::uint8_t>(l.photometric == PHOTOMETRIC_MINISWHITE ? 255 - v : v);
}

struct TBlock {
  std::uint32_t x0, y0;
  int plane;  // -1: every sample of a pixel, in order
};

// One decoded block into the bitmap; channel c of RGB lands at byte 2 - c.
void PlaceBlock(const std::uint8_t* data, const TTiffLayout& l, const TBlock& b, TBitmap& bmp) {
  const int inBlock = b.plane < 0 ? l.samples : 1;
  const std::size_t rowBytes = BlockRowBytes(l, inBlock);
  const std::uint32_t rows = std::min(l.blockHeight, l.height - b.y0);
  const std::uint32_t columns = std::min(l.blockWidth, l.width - b.x0);
  const int first = b.plane < 0 ? 0 : b.plane;
  const int last = b.plane < 0 ? l.channels : b.plane + 1;
  // 8-bit samples of every channel together, as most files and ours have them.
  const bool plain = l.bits == 8 && b.plane < 0 && l.photometric != PHOTOMETRIC_MINISWHITE;
  for (std::uint32_t r = 0; r < rows; ++r) {
    const std::uint8_t* in = data + rowBytes * r;
    std::uint8_t* out = bmp.ScanLine(static_cast<int>(b.y0 + r)) + std::size_t{b.x0} * l.channels;
    if (plain && inBlock == 1) {
      std::copy(in, in + columns, out);
      continue;
    }
    if (plain && l.channels == 3) {
      for (std::uint32_t x = 0; x < columns; ++x, in += inBlock, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
      continue;
    }
    for (std::uint32_t x = 0; x < columns; ++x)
      for (int c = first; c < last; ++c) {
        const std::size_t index = std::size_t{x} * inBlock + (b.plane < 0 ? c : 0);
        out[std::size_t{x} * l.channels + (l.channels == 3 ? 2 - c : 0)] = Level(SampleAt(in, index, l.bits), l);
      }
  }
}

// Strips on every core: the compression is all there is to undo here, and
// there are many strips to share out.
constexpr unsigned kMostStripThreads = 8;
unsigned StripThreads() { return std::max(1u, std::min(kMostStripThreads, std::thread::hardware_concurrency())); }

// Deflate strips of samples of up to 8 bits, the channels together, and
// nothing for the library to do after inflating (no predictor, no bit order)
// are inflated on every core straight from the file's bytes.
bool InflatedOnCores(TIFF* tif, const TTiffLayout& l) {
  return !l.tiled && l.planar == PLANARCONFIG_CONTIG && l.bits <= 8 &&
         (l.compression == COMPRESSION_ADOBE_DEFLATE || l.compression == COMPRESSION_DEFLATE) &&
         Field<std::uint16_t>(tif, TIFFTAG_PREDICTOR, PREDICTOR_NONE) == PREDICTOR_NONE &&
         Field<std::uint16_t>(tif, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB) == FILLORDER_MSB2LSB;
}

// Gives the strips placed; none when the file is not of that kind or is
// refused below.
std::vector<bool> InflateOnCores(const TTiffFile& file, const TTiffLayout& l, tmsize_t size, TBitmap& bmp) {
  TIFF* tif = file.Handle();
  if (!InflatedOnCores(tif, l)) return {};
  const std::uint32_t count = TIFFNumberOfStrips(tif);
  std::vector<TPackedStrip> packed(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint64_t offset = TIFFGetStrileOffset(tif, i), stored = TIFFGetStrileByteCount(tif, i);
    if (static_cast<std::uint64_t>(size) / kMaxExpansion > stored) return {};
    if (offset <= file.InputSize() && stored <= file.InputSize() - offset)
      packed[i] = {file.InputData() + offset, static_cast<std::size_t>(stored)};
  }
  const std::size_t rowBytes = BlockRowBytes(l, l.samples);
  const auto rows = [&](std::uint32_t i) { return std::min(l.blockHeight, l.height - i * l.blockHeight); };
  return InflateStrips(
      count, [&](std::uint32_t i) { return packed[i]; }, [&](std::uint32_t i) { return rows(i) * rowBytes; },
      [&](std::uint32_t i, std::uint8_t* raw) {
        PlaceBlock(raw, l, {0, i * l.blockHeight, -1}, bmp);
      },
      StripThreads());
}

// The library's buffer for one block, which must hold the block's rows.
tmsize_t BlockBytes(const TTiffFile& file, const TTiffLayout& l) {
  TIFF* tif = file.Handle();
  const tmsize_t size = l.tiled ? TIFFTileSize(tif) : TIFFStripSize(tif);
  const std::uint64_t rowBytes = BlockRowBytes(l, l.planar == PLANARCONFIG_SEPARATE ? 1 : l.samples);
  if (size <= 0 || rowBytes > static_cast<std::uint64_t>(size) / l.blockHeight) file.Fail("Bad block size");
  return size;
}

// What decoding reserves beside the picture: the library's block, and the
// strips inflating at once on the most cores we use (so that a file loads,
// or not, on every machine alike).
std::uint64_t DecoderBytes(const TTiffFile& file, const TTiffLayout& l, tmsize_t blockBytes) {
  const std::uint64_t inFlight =
      1 + (InflatedOnCores(file.Handle(), l) ? std::min<std::uint64_t>(BlockCount(file.Handle(), l), kMostStripThreads)
                                             : 0);
  const auto block = static_cast<std::uint64_t>(blockBytes);
  return block > UINT64_MAX / inFlight ? UINT64_MAX : block * inFlight;
}

[[noreturn]] void BlocksTooShort() { Fail(TPictureFault::TooLarge, "a strip or tile too short for its pixels"); }

void ReadBlocks(const TTiffFile& file, const TTiffLayout& l, tmsize_t size, std::uint64_t largest, TBitmap& bmp) {
  TIFF* tif = file.Handle();
  const bool separate = l.planar == PLANARCONFIG_SEPARATE;
  if (static_cast<std::uint64_t>(size) / Expansion(l) > largest) BlocksTooShort();
  const std::vector<bool> placed = InflateOnCores(file, l, size, bmp);
  std::vector<std::uint8_t> buffer(static_cast<std::size_t>(size));
  for (int plane = 0; plane < (separate ? l.channels : 1); ++plane)
    for (std::uint32_t y = 0; y < l.height; y += l.blockHeight)
      for (std::uint32_t x = 0; x < l.width; x += l.blockWidth) {
        const auto sample = static_cast<std::uint16_t>(plane);
        const std::uint32_t index = l.tiled ? TIFFComputeTile(tif, x, y, 0, sample) : TIFFComputeStrip(tif, y, sample);
        if (index < placed.size() && placed[index]) continue;
        const std::uint64_t stored = TIFFGetStrileByteCount(tif, index);
        if (l.compression != COMPRESSION_NONE && static_cast<std::uint64_t>(size) / kMaxExpansion > stored)
          BlocksTooShort();
        const tmsize_t got = l.tiled ? TIFFReadEncodedTile(tif, index, buffer.data(), size)
                                     : TIFFReadEncodedStrip(tif, index, buffer.data(), size);
        const std::uint32_t rows = std::min(l.blockHeight, l.height - y);
        if (got < (l.tiled ? size : TIFFVStripSize(tif, rows))) file.Fail("Read error");
        PlaceBlock(buffer.data(), l, {x, y, separate ? plane : -1}, bmp);
      }
}

std::vector<TColor> FilePalette(TIFF* tif, int bits) {
  std::uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
  if (TIFFGetField(tif, TIFFTAG_COLORMAP, &r, &g, &b) != 1) Fail(TPictureFault::BadHeader, "No colour map");
  const std::size_t n = std::size_t{1} << bits;
  // Some writers store 8-bit values; libtiff's own reader takes them so.
  const bool eightBit = std::all_of(r, r + n, [](std::uint16_t v) { return v < 256; }) &&
                        std::all_of(g, g + n, [](std::uint16_t v) { return v < 256; }) &&
                        std::all_of(b, b + n, [](std::uint16_t v) { return v < 256; });
  const auto level = [&](std::uint16_t v) { return eightBit ? TColor{v} : (TColor{v} + 128) / 257; };
  std::vector<TColor> palette(n);
  for (std::size_t i = 0; i < n; ++i) palette[i] = level(r[i]) | (level(g[i]) << 8) | (level(b[i]) << 16);
  return palette;
}

void DecodeTiff(const ByteSource& src, TBitmap& out) {
  const std::vector<std::uint8_t> bytes = ReadAll(src);
  const TTiffFile file(bytes.data(), bytes.size());
  const TTiffLayout l = DecodingLayout(file);
  const tmsize_t blockBytes = BlockBytes(file, l);
  RequirePictureSize(l.width, l.height, l.channels == 3 ? 24 : 8, DecoderBytes(file, l, blockBytes));
  const std::uint64_t largest = RequireData(file, l);
  TBitmap bmp;
  bmp.Allocate(static_cast<int>(l.width), static_cast<int>(l.height),
               l.channels == 3 ? TPixelFormat::pf24bit : TPixelFormat::pf8bit);
  if (l.channels == 1)
    bmp.SetPalette(l.photometric == PHOTOMETRIC_PALETTE ? FilePalette(file.Handle(), l.bits) : GreyPalette());
  ReadBlocks(file, l, blockBytes, largest, bmp);
  ApplyOrientation(bmp, l.orientation);
  bmp.SetMetadata(TiffFileMetadata(bytes.data(), bytes.size()));
  out = std::move(bmp);
}

const char* PhotometricName(const TTiffLayout& l) {
  switch (l.photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
      return l.bits == 1 ? "bilevel" : "grey";
    case PHOTOMETRIC_PALETTE:
      return "palette";
    case PHOTOMETRIC_RGB:
      return "RGB";
    case PHOTOMETRIC_YCBCR:
      return "YCbCr";
    case PHOTOMETRIC_SEPARATED:
      return "CMYK";
    default:
      return "other";
  }
}

const char* CompressionName(std::uint16_t compression) {
  switch (compression) {
    case COMPRESSION_NONE:
      return "none";
    case COMPRESSION_LZW:
      return "LZW";
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
      return "Deflate";
    case COMPRESSION_PACKBITS:
      return "PackBits";
    case COMPRESSION_JPEG:
      return "JPEG";
    default:
      return "other";
  }
}

TPictureInfo DescribeTiff(const ByteSource& src) {
  const std::vector<std::uint8_t> bytes = ReadAll(src);
  const TTiffFile file(bytes.data(), bytes.size());
  const TTiffLayout l = ReadLayout(file.Handle());
  TPictureInfo info;
  info.format = TPictureFormat::Tiff;
  info.headerKind = PhotometricName(l);
  info.bitsPerPixel = l.bits * l.samples;
  info.compression = CompressionName(l.compression);
  info.paletteSize = l.photometric == PHOTOMETRIC_PALETTE && l.bits <= 8 ? 1 << l.bits : 0;
  info.topDown = true;
  info.orientation = l.orientation >= 1 && l.orientation <= 8 ? l.orientation : 1;
  const tdir_t pages = TIFFNumberOfDirectories(file.Handle());
  info.metadata = TiffFileMetadata(bytes.data(), bytes.size());
  if (pages > 1) info.note = std::to_string(pages) + " pages; the first is read";
  info.width = l.width;
  info.height = l.height;
  return info;
}

// Classic TIFF, and BigTIFF (43 for 42: offsets of 8 bytes).
bool RecognisesTiff(const std::uint8_t* head, std::size_t n) {
  if (n < 4) return false;
  for (const char* signature : {"II*\0", "MM\0*", "II+\0", "MM\0+"})
    if (std::memcmp(head, signature, 4) == 0) return true;
  return false;
}

// The strips compressed here on every core, then stored as they are: the
// library's own encoder would take them one at a time, and row by row through
// zlib rather than libdeflate.
void WriteStrips(const TTiffFile& file, const TBitmap& rgb, bool grey, std::uint32_t stripRows) {
  const std::uint32_t height = static_cast<std::uint32_t>(rgb.Height());
  const std::size_t rowBytes = static_cast<std::size_t>(rgb.Width()) * (grey ? 1 : 3);
  const std::uint32_t count = (height - 1) / stripRows + 1;
  const auto rows = [&](std::uint32_t strip) { return std::min(stripRows, height - strip * stripRows); };
  const auto rawSize = [&](std::uint32_t strip) { return rows(strip) * rowBytes; };
  const auto make = [&](std::uint32_t strip, std::uint8_t* raw) {
    for (std::uint32_t r = 0; r < rows(strip); ++r)
      FileRow(rgb, static_cast<int>(strip * stripRows + r), grey, raw + r * rowBytes);
  };
  std::vector<std::vector<std::uint8_t>> strips = DeflateStrips(count, rawSize, make, StripThreads());
  for (std::uint32_t i = 0; i < count; ++i) {
    if (TIFFWriteRawStrip(file.Handle(), i, strips[i].data(), static_cast<tmsize_t>(strips[i].size())) < 0)
      file.Fail("Write error");
    std::vector<std::uint8_t>().swap(strips[i]);
  }
}

// A tag of the file being written; a value the library refuses fails the
// encoding with the library's words.
template <class... Values>
void SetTag(const TTiffFile& file, ttag_t tag, Values... values) {
  if (TIFFSetField(file.Handle(), tag, values...) != 1)
    file.Fail(("Cannot set TIFF tag " + std::to_string(tag)).c_str());
}

std::string TiffRefusal(const TBitmap& bitmap) { return bitmap.Empty() ? "TIFF has no picture of 0 pixels" : ""; }

void EncodeTiff(const TBitmap& bitmap, IFileSink& sink) {
  if (const std::string why = TiffRefusal(bitmap); !why.empty()) Fail(TPictureFault::Unsupported, why);
  TBitmap converted;
  const TBitmap& rgb = As24Bit(bitmap, converted);
  const bool grey = AllGrey(rgb);
  TTiffFile file;
  const std::uint32_t rowBytes = static_cast<std::uint32_t>(rgb.Width()) * (grey ? 1 : 3);
  const std::uint32_t stripRows = std::max<std::uint32_t>(1, kWriteStripBytes / std::max(rowBytes, 1u));
  SetTag(file, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(rgb.Width()));
  SetTag(file, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(rgb.Height()));
  SetTag(file, TIFFTAG_BITSPERSAMPLE, 8);
  SetTag(file, TIFFTAG_SAMPLESPERPIXEL, grey ? 1 : 3);
  SetTag(file, TIFFTAG_PHOTOMETRIC, grey ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
  SetTag(file, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  SetTag(file, TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE);
  SetTag(file, TIFFTAG_ROWSPERSTRIP, stripRows);
  WriteStrips(file, rgb, grey, stripRows);
  std::vector<std::uint8_t> bytes = file.Finish();
  AddMetadataToTiffFile(bytes, bitmap.Metadata());
  sink.Write(bytes.data(), bytes.size());
}

}  // namespace

const TPictureCodec& TiffCodec() {
  static const TPictureCodec codec{TPictureFormat::Tiff, RecognisesTiff, DecodeTiff, DescribeTiff,
                                   EncodeTiff,           TiffRefusal,    nullptr};
  return codec;
}

}  // namespace tessaly
