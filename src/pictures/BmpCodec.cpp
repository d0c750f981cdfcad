// The BMP reader and writer of TBitmap.
//
// Every size in a header is a claim to check, never a fact: each read is
// bounds-checked against the input, every product is computed in 64 bits
// against a limit first, and memory for uncompressed pixels is reserved only
// once the file is known to hold them.
#include <algorithm>
#include <cstring>
#include <vector>

#include "pictures/Bitmap.h"
#include "pictures/ByteSource.h"
#include "pictures/Channel.h"
#include "pictures/CodecSupport.h"
#include "pictures/PictureCodec.h"
#include "pictures/PictureLimits.h"
#include "pictures/PictureRows.h"
#include "platform/SafeFile.h"

namespace tessaly {

namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

[[noreturn]] void Invalid() { Fail(TPictureFault::BadHeader); }

enum Compression : std::uint32_t {
  kRgb = 0,
  kRle8 = 1,
  kRle4 = 2,
  kBitfields = 3,
  kJpegOrRle24 = 4,
  kPng = 5,
  kAlphaBitfields = 6
};

struct Header {
  std::uint32_t offBits = 0;
  std::uint32_t size = 0;  // of the info header
  std::int64_t width = 0, height = 0;
  std::uint16_t planes = 0, bpp = 0;
  std::uint32_t compression = kRgb;
  std::uint32_t colorsUsed = 0;
  TChannelMasks masks{};
  bool core = false;
  bool topDown = false;
};

bool IsRle(const Header& h) { return h.compression == kRle8 || h.compression == kRle4; }

bool IsWindowsHeaderSize(std::uint32_t s) { return s == 40 || s == 52 || s == 56 || s == 108 || s == 124; }

// Describing an uncompressed file reserves nothing for its pixels: it takes
// the streamed passes' cap (describing).
Header ReadHeader(const ByteSource& src, bool describing = false) {
  const std::uint64_t size = src.Size();
  std::uint8_t fh[18] = {};
  src.Read(0, fh, static_cast<std::size_t>(std::min<std::uint64_t>(size, sizeof fh)));
  if (fh[0] != 'B' || (size >= 2 && fh[1] != 'M')) Invalid();
  if (size < sizeof fh) Fail(TPictureFault::Truncated);

  Header h;
  h.offBits = U32(fh + 10);
  h.size = U32(fh + 14);
  // 12: OS/2 1.x core header; 16 to 64: OS/2 2.x; 40, 52, 56, 108, 124: Windows.
  if (h.size != 12 && !(h.size >= 16 && h.size <= 64) && !IsWindowsHeaderSize(h.size)) Invalid();
  std::uint8_t ih[124] = {};
  src.ReadChecked(14, ih, h.size);

  if (h.size == 12) {
    h.core = true;
    h.width = U16(ih + 4);
    h.height = U16(ih + 6);
    h.planes = U16(ih + 8);
    h.bpp = U16(ih + 10);
  } else {
    h.width = static_cast<std::int32_t>(U32(ih + 4));
    h.height = static_cast<std::int32_t>(U32(ih + 8));
    h.planes = U16(ih + 12);
    h.bpp = U16(ih + 14);
    // Fields an OS/2 2.x header leaves out read as 0, which the zeroed buffer gives.
    h.compression = U32(ih + 16);
    h.colorsUsed = U32(ih + 32);
    if (h.size >= 52) h.masks = {U32(ih + 40), U32(ih + 44), U32(ih + 48)};
  }

  if (h.planes != 1) Invalid();
  if (h.width < 0 || h.height == INT32_MIN) Invalid();
  if (h.height < 0) {
    h.topDown = true;
    h.height = -h.height;
  }
  switch (h.bpp) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      Fail(TPictureFault::Unsupported);  // 0 (embedded JPEG/PNG), 2, 64 and nonsense
  }
  const bool os2 = !h.core && !IsWindowsHeaderSize(h.size);
  switch (h.compression) {
    case kRgb:
      break;
    case kRle8:
      if (h.bpp != 8 || h.topDown) Invalid();
      break;
    case kRle4:
      if (h.bpp != 4 || h.topDown) Invalid();
      break;
    case kBitfields:
    case kAlphaBitfields:
      // For an OS/2 2.x header, 3 means Huffman 1D: not supported.
      if (os2) Fail(TPictureFault::Unsupported);
      if (h.bpp != 16 && h.bpp != 32) Invalid();
      if (h.size == 40) {
        std::uint8_t m[12];
        src.ReadChecked(14 + 40, m, sizeof m);
        h.masks = {U32(m), U32(m + 4), U32(m + 8)};
      }
      break;
    default:
      Fail(TPictureFault::Unsupported);  // JPEG, PNG, OS/2 RLE24, unknown
  }
  // Pictures whose data need not be in the file (RLE, or no pixels at all)
  // get the smaller cap: a few bytes cannot claim a billion rows. RLE data
  // is read whole into the decoder's buffer.
  const bool backedByData = !IsRle(h) && h.width > 0 && h.height > 0;
  const std::uint64_t rleBytes = IsRle(h) && size > h.offBits ? size - h.offBits : 0;
  RequirePictureSize(static_cast<std::uint64_t>(h.width), static_cast<std::uint64_t>(h.height), h.bpp, rleBytes,
                     backedByData ? (describing ? kMaxStreamedPixels : kMaxPixels) : kMaxRlePixels);
  return h;
}

// The pixel format a header's bits per pixel and masks give.
TPixelFormat FormatOf(const Header& h, TChannelMasks& masks) {
  switch (h.bpp) {
    case 1:
      return TPixelFormat::pf1bit;
    case 4:
      return TPixelFormat::pf4bit;
    case 8:
      return TPixelFormat::pf8bit;
    case 24:
      return TPixelFormat::pf24bit;
    default:
      break;
  }
  const bool fields = h.compression == kBitfields || h.compression == kAlphaBitfields;
  const TPixelFormat plain = h.bpp == 16 ? TPixelFormat::pf15bit : TPixelFormat::pf32bit;
  masks = fields ? h.masks : DefaultMasks(plain);
  const std::uint32_t limit = h.bpp == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  for (std::uint32_t m : {masks.Red, masks.Green, masks.Blue})
    if (!IsContiguousMask(m) || (m & ~limit)) Invalid();
  if ((masks.Red & masks.Green) || (masks.Red & masks.Blue) || (masks.Green & masks.Blue)) Invalid();
  return h.bpp == 32                                    ? TPixelFormat::pf32bit
         : masks == DefaultMasks(TPixelFormat::pf15bit) ? TPixelFormat::pf15bit
                                                        : TPixelFormat::pf16bit;
}

// Palette entries the file holds: 3-byte ones after a core header, 4-byte
// ones otherwise.
std::uint64_t PaletteStart(const Header& h) { return 14ull + h.size; }
std::uint64_t PaletteEntrySize(const Header& h) { return h.core ? 3 : 4; }
std::uint64_t PaletteCount(const Header& h) {
  if (h.bpp > 8) return 0;
  std::uint64_t count = std::uint64_t{1} << h.bpp;
  if (h.core) {
    // A core header has no count; a short palette shows in the data offset.
    if (h.offBits >= PaletteStart(h)) count = std::min(count, (h.offBits - PaletteStart(h)) / PaletteEntrySize(h));
  } else if (h.colorsUsed != 0) {
    count = std::min<std::uint64_t>(count, h.colorsUsed);
  }
  return count;
}

std::vector<TColor> ReadPalette(const ByteSource& src, const Header& h) {
  const std::uint64_t entrySize = PaletteEntrySize(h);
  std::vector<std::uint8_t> raw(static_cast<std::size_t>(PaletteCount(h) * entrySize));
  src.ReadChecked(PaletteStart(h), raw.data(), raw.size());
  std::vector<TColor> palette(static_cast<std::size_t>(PaletteCount(h)));
  for (std::size_t i = 0; i < palette.size(); ++i) {
    const std::uint8_t* e = raw.data() + i * entrySize;
    palette[i] = e[2] | (e[1] << 8) | (e[0] << 16);
  }
  return palette;
}

void DecodeRle(const ByteSource& src, const Header& h, TBitmap& bmp);

// Uncompressed rows. A bitmap keeps its rows bottom-up and contiguous from
// its bottom row on, as most files do: those are one block copy.
void ReadRows(const ByteSource& src, const Header& h, std::uint64_t rowBytes, TBitmap& bmp) {
  if (!h.topDown) {
    src.Read(h.offBits, bmp.ScanLine(bmp.Height() - 1), static_cast<std::size_t>(rowBytes * bmp.Height()));
    return;
  }
  for (int y = 0; y < bmp.Height(); ++y)
    src.Read(h.offBits + rowBytes * static_cast<std::uint64_t>(y), bmp.ScanLine(y), bmp.RowBytes());
}

void DecodeBmp(const ByteSource& src, TBitmap& out) {
  if (src.Size() == 0) {
    out = TBitmap();
    return;
  }
  const Header h = ReadHeader(src);
  TChannelMasks masks{};
  const TPixelFormat format = FormatOf(h, masks);
  std::vector<TColor> palette;
  if (h.bpp <= 8) palette = ReadPalette(src, h);

  const bool rle = IsRle(h);
  const bool hasPixels = h.width > 0 && h.height > 0;
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(h.width) * h.bpp + 31) / 32 * 4;
  if (hasPixels) {
    if (h.offBits < 14ull + h.size) Invalid();
    // The pixels of an uncompressed file must all be in it before any memory
    // is reserved for them: a few bytes cannot make us reserve gigabytes.
    if (!rle) src.Require(h.offBits, rowBytes * static_cast<std::uint64_t>(h.height));
  }

  TBitmap bmp;
  bmp.Allocate(static_cast<int>(h.width), static_cast<int>(h.height), format);
  bmp.SetPalette(std::move(palette));
  if (h.bpp == 16 || h.bpp == 32) bmp.SetMasks(masks);

  if (hasPixels) {
    if (rle) {
      DecodeRle(src, h, bmp);
    } else {
      ReadRows(src, h, rowBytes, bmp);
    }
  }
  out = std::move(bmp);
}

// RLE8 and RLE4. Runs and absolute runs past the right edge are clipped, deltas
// and lines past the top end the picture; data that ends early leaves the rest
// of the picture at index 0. Every step consumes input, so decoding ends.
void DecodeRle(const ByteSource& src, const Header& h, TBitmap& bmp) {
  const std::uint64_t avail = src.Size() > h.offBits ? src.Size() - h.offBits : 0;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(avail));
  if (avail) src.Read(h.offBits, data.data(), data.size());
  const bool four = h.compression == kRle4;
  const std::int64_t width = h.width, height = h.height;
  std::int64_t x = 0, y = 0;  // y counts from the bottom row, as stored
  auto put = [&](std::uint32_t index) {
    if (x < width && y < height) {
      std::uint8_t* row = bmp.ScanLine(static_cast<int>(height - 1 - y));
      if (four) {
        std::uint8_t& b = row[x >> 1];
        b = (x & 1) ? static_cast<std::uint8_t>((b & 0xF0) | (index & 0x0F))
                    : static_cast<std::uint8_t>((b & 0x0F) | (index << 4));
      } else {
        row[x] = static_cast<std::uint8_t>(index);
      }
    }
    ++x;
  };
  std::size_t pos = 0;
  const std::size_t n = data.size();
  while (pos + 2 <= n && y < height) {
    const std::uint8_t count = data[pos], value = data[pos + 1];
    pos += 2;
    if (count > 0) {
      const std::int64_t run = std::min<std::int64_t>(count, std::max<std::int64_t>(0, width - x));
      for (std::int64_t i = 0; i < run; ++i) put(four ? ((i & 1) ? (value & 0x0F) : (value >> 4)) : value);
      x += count - run;
      continue;
    }
    switch (value) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        return;
      case 2:  // delta
        if (pos + 2 > n) return;
        x += data[pos];
        y += data[pos + 1];
        pos += 2;
        break;
      default: {  // absolute run of `value` pixels, padded to a 16-bit boundary
        const std::size_t bytes = four ? (value + 1u) / 2 : value;
        const std::size_t padded = (bytes + 1) & ~std::size_t{1};
        const std::size_t have = std::min(bytes, n - pos);
        for (std::uint32_t i = 0; i < value; ++i) {
          const std::size_t at = four ? i / 2 : i;
          if (at >= have) break;
          const std::uint8_t b = data[pos + at];
          if (x >= width) {
            x += value - i;
            break;
          }
          put(four ? ((i & 1) ? (b & 0x0F) : (b >> 4)) : b);
        }
        if (padded > n - pos) return;
        pos += padded;
      }
    }
  }
}

// Everything in front of the pixel data: file header, info header, masks, palette.
std::vector<std::uint8_t> EncodeHeader(const TBitmap& b, std::uint64_t imageSize) {
  const TPixelFormat f = b.PixelFormat();
  const bool masked = f == TPixelFormat::pf16bit || (f == TPixelFormat::pf32bit && !(b.Masks() == DefaultMasks(f)));
  // A palette of 0 entries would read back as "all 2^bpp entries": write one
  // black entry instead, which shows the same (an index past it is black too).
  const std::size_t paletteCount =
      BitsPerPixel(f) <= 8 ? std::clamp<std::size_t>(b.Palette().size(), 1, std::size_t{1} << BitsPerPixel(f)) : 0;
  const std::uint32_t offBits = static_cast<std::uint32_t>(14 + 40 + (masked ? 12 : 0) + 4 * paletteCount);
  const std::uint64_t fileSize = offBits + imageSize;
  std::vector<std::uint8_t> out;
  out.reserve(offBits);
  out.push_back('B');
  out.push_back('M');
  Put32(out, fileSize <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(fileSize) : 0);
  Put32(out, 0);
  Put32(out, offBits);
  Put32(out, 40);
  Put32(out, static_cast<std::uint32_t>(b.Width()));
  Put32(out, static_cast<std::uint32_t>(b.Height()));
  Put16(out, 1);
  Put16(out, static_cast<std::uint32_t>(BitsPerPixel(f)));
  Put32(out, masked ? kBitfields : kRgb);
  Put32(out, imageSize <= 0xFFFFFFFFu ? static_cast<std::uint32_t>(imageSize) : 0);
  Put32(out, 0);
  Put32(out, 0);
  Put32(out, static_cast<std::uint32_t>(paletteCount));
  Put32(out, 0);
  if (masked) {
    Put32(out, b.Masks().Red);
    Put32(out, b.Masks().Green);
    Put32(out, b.Masks().Blue);
  }
  for (std::size_t i = 0; i < paletteCount; ++i) {
    const TColor c = i < b.Palette().size() ? b.Palette()[i] : 0;
    out.push_back(static_cast<std::uint8_t>(c >> 16));
    out.push_back(static_cast<std::uint8_t>(c >> 8));
    out.push_back(static_cast<std::uint8_t>(c));
    out.push_back(0);
  }
  return out;
}

std::uint64_t ImageBytes(const TBitmap& b) { return b.Empty() ? 0 : std::uint64_t{b.RowBytes()} * b.Height(); }

const std::uint8_t* BottomRow(const TBitmap& b) { return b.ScanLine(b.Height() - 1); }

void EncodeBmp(const TBitmap& bitmap, IFileSink& sink) {
  const std::uint64_t imageSize = ImageBytes(bitmap);
  const std::vector<std::uint8_t> header = EncodeHeader(bitmap, imageSize);
  sink.Write(header.data(), header.size());
  if (imageSize) sink.Write(BottomRow(bitmap), static_cast<std::size_t>(imageSize));
}

const char* HeaderKind(const Header& h) {
  if (h.core) return "core";
  switch (h.size) {
    case 40:
      return "info";
    case 52:
      return "V2";
    case 56:
      return "V3";
    case 108:
      return "V4";
    case 124:
      return "V5";
    default:
      return "OS/2 2.x";
  }
}

const char* CompressionName(std::uint32_t compression) {
  switch (compression) {
    case kRle8:
      return "RLE8";
    case kRle4:
      return "RLE4";
    case kBitfields:
      return "bitfields";
    case kAlphaBitfields:
      return "alpha bitfields";
    default:
      return "none";
  }
}

TPictureInfo DescribeBmp(const ByteSource& src) {
  TPictureInfo info;
  info.format = TPictureFormat::Bmp;
  if (src.Size() == 0) return info;
  const Header h = ReadHeader(src, true);
  info.headerKind = HeaderKind(h);
  info.bitsPerPixel = h.bpp;
  info.compression = CompressionName(h.compression);
  info.paletteSize = static_cast<int>(PaletteCount(h));
  info.topDown = h.topDown;
  info.width = h.width;
  info.height = h.height;
  return info;
}

// Any file that is not another format is read as BMP, so that its errors
// stay the BMP ones.
// A BMP file begins with "BM". Loading hands any other file the BMP reader
// too, so that it is refused with the BMP reader's own words.
bool RecognisesBmp(const std::uint8_t* head, std::size_t size) { return size >= 2 && head[0] == 'B' && head[1] == 'M'; }

}  // namespace

const TPictureCodec& BmpCodec() {
  static const TPictureCodec codec{TPictureFormat::Bmp, RecognisesBmp, DecodeBmp, DescribeBmp,
                                   EncodeBmp,           nullptr,       nullptr};
  return codec;
}

}  // namespace tessaly
