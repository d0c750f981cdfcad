// The PNG reader and writer of TBitmap, on libspng.
//
// Reading keeps what the picture holds exactly: a palette picture keeps its
// palette and indices (2 bits widen to 4); grey becomes 8-bit grey with the
// levels scaled as PNG defines them; colour becomes 24 bits; alpha is
// ignored; 16-bit samples are rounded to 8. The library's own size limits
// and ours are both checked before any pixel memory is reserved.
#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "pictures/Bitmap.h"
#include "pictures/ByteSource.h"
#include "pictures/CodecSupport.h"
#include "pictures/PictureCodec.h"
#include "pictures/PictureLimits.h"
#include "platform/SafeFile.h"

namespace tessaly {

namespace {

constexpr std::uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
// No ancillary chunk we keep is large; a file cannot make the library cache
// more than this.
constexpr std::size_t kMaxChunkBytes = std::size_t{1} << 24;
constexpr std::size_t kMaxChunkCache = std::size_t{1} << 26;
// Writing: rows filtered against their left neighbour, then deflate looking
// only for runs (zlib's Z_RLE). On a photo this is about twice as fast as
// deflate's fastest level and smaller too; the marked picture is written
// once, and the user waits for it.
constexpr int kWriteLevel = 1;
constexpr int kWriteStrategy = 3;  // Z_RLE
constexpr int kWriteFilters = SPNG_FILTER_CHOICE_SUB;

struct CtxFree {
  void operator()(spng_ctx* ctx) const noexcept { spng_ctx_free(ctx); }
};
using Ctx = std::unique_ptr<spng_ctx, CtxFree>;

Ctx NewContext(int flags) {
  Ctx ctx(spng_ctx_new(flags));
  if (!ctx) throw std::bad_alloc();
  return ctx;
}

void Check(int err) {
  const char* why = spng_strerror(err);
  switch (err) {
    case SPNG_OK:
      return;
    case SPNG_IO_EOF:
    case SPNG_IO_ERROR:
    case SPNG_EOF:
    case SPNG_EIO:
      Fail(TPictureFault::Truncated, why);
    case SPNG_EMEM:
      Fail(TPictureFault::OutOfMemory, why);
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT:
    case SPNG_ECHUNK_LIMITS:
      Fail(TPictureFault::TooLarge, std::string("too large: ") + why);
    case SPNG_EBIT_DEPTH:
    case SPNG_ECOLOR_TYPE:
    case SPNG_ECOMPRESSION_METHOD:
    case SPNG_EFILTER_METHOD:
    case SPNG_EINTERLACE_METHOD:
      Fail(TPictureFault::Unsupported, why);
    default:
      Fail(TPictureFault::BadHeader, why);
  }
}

// The library pulls the file's bytes through this, in order.
struct Reader {
  const ByteSource* src;
  std::uint64_t pos = 0;
};

int ReadFromSource(spng_ctx*, void* user, void* dst, std::size_t length) {
  auto* r = static_cast<Reader*>(user);
  const std::uint64_t size = r->src->Size();
  if (r->pos > size || length > size - r->pos) return SPNG_IO_EOF;
  try {
    r->src->Read(r->pos, dst, length);
  } catch (...) {
    return SPNG_IO_ERROR;
  }
  r->pos += length;
  return 0;
}

bool IsGrey(const spng_ihdr& h) {
  return h.color_type == SPNG_COLOR_TYPE_GRAYSCALE || h.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA;
}

int Channels(const spng_ihdr& h) {
  switch (h.color_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      return 2;
    case SPNG_COLOR_TYPE_TRUECOLOR:
      return 3;
    case SPNG_COLOR_TYPE_TRUECOLOR_ALPHA:
      return 4;
    default:
      return 1;
  }
}

TPixelFormat TargetFormat(const spng_ihdr& h) {
  if (h.color_type != SPNG_COLOR_TYPE_INDEXED) return IsGrey(h) ? TPixelFormat::pf8bit : TPixelFormat::pf24bit;
  return h.bit_depth == 1 ? TPixelFormat::pf1bit : h.bit_depth <= 4 ? TPixelFormat::pf4bit : TPixelFormat::pf8bit;
}

// The library's buffers: the whole raw image of an interlaced picture, or a
// few rows (its current and previous one, and ours) of a plain one.
std::uint64_t DecoderBytes(const spng_ihdr& h, std::uint64_t decoded) {
  const std::uint64_t rows = 3 * (decoded / h.height + 1);
  return h.interlace_method == SPNG_INTERLACE_NONE ? rows : decoded + rows;
}

// A decoder on src whose header has been read and checked against our limits.
Ctx OpenDecoder(Reader& reader, spng_ihdr& ihdr) {
  Ctx ctx = NewContext(0);
  Check(
      spng_set_image_limits(ctx.get(), static_cast<std::uint32_t>(kMaxPixels), static_cast<std::uint32_t>(kMaxPixels)));
  Check(spng_set_chunk_limits(ctx.get(), kMaxChunkBytes, kMaxChunkCache));
  Check(spng_set_png_stream(ctx.get(), ReadFromSource, &reader));
  Check(spng_get_ihdr(ctx.get(), &ihdr));
  std::size_t decoded = 0;
  Check(spng_decoded_image_size(ctx.get(), SPNG_FMT_RAW, &decoded));
  RequirePictureSize(ihdr.width, ihdr.height, BitsPerPixel(TargetFormat(ihdr)), DecoderBytes(ihdr, decoded));
  return ctx;
}

// The palette the file holds (empty when it has none).
std::vector<TColor> FilePalette(spng_ctx* ctx) {
  spng_plte plte{};
  const int err = spng_get_plte(ctx, &plte);
  if (err == SPNG_ECHUNKAVAIL) return {};
  Check(err);
  std::vector<TColor> palette(plte.n_entries);
  for (std::size_t i = 0; i < palette.size(); ++i)
    palette[i] = plte.entries[i].red | (plte.entries[i].green << 8) | (plte.entries[i].blue << 16);
  return palette;
}

// Sample k of pixel x of a 16-bit row (big-endian), rounded to 8 bits.
std::uint8_t Sample16(const std::uint8_t* row, std::size_t index) {
  const std::uint32_t v = (std::uint32_t{row[2 * index]} << 8) | row[2 * index + 1];
  return static_cast<std::uint8_t>((v + 128) / 257);
}

std::uint8_t Sample(const std::uint8_t* row, std::size_t index, int depth) {
  return depth == 16 ? Sample16(row, index) : row[index];
}

// One decoded row of the file (big-endian samples) into a row of the bitmap.
void ConvertRow(const spng_ihdr& h, const std::uint8_t* in, std::uint8_t* out) {
  const int width = static_cast<int>(h.width);
  const int depth = h.bit_depth;
  if (h.color_type == SPNG_COLOR_TYPE_INDEXED) {
    if (depth != 2) {
      std::memcpy(out, in, (static_cast<std::size_t>(width) * depth + 7) / 8);
      return;
    }
    for (int x = 0; x < width; ++x)
      out[x >> 1] = static_cast<std::uint8_t>(out[x >> 1] | (PaletteIndex(in, x, 2) << ((x & 1) ? 0 : 4)));
    return;
  }
  const std::size_t channels = static_cast<std::size_t>(Channels(h));
  if (IsGrey(h)) {
    if (depth < 8) {
      const std::uint32_t scale = 255 / ((1u << depth) - 1);
      for (int x = 0; x < width; ++x) out[x] = static_cast<std::uint8_t>(PaletteIndex(in, x, depth) * scale);
    } else {
      for (int x = 0; x < width; ++x) out[x] = Sample(in, channels * x, depth);
    }
    return;
  }
  for (int x = 0; x < width; ++x) {
    const std::size_t i = channels * x;
    out[3 * x] = Sample(in, i + 2, depth);
    out[3 * x + 1] = Sample(in, i + 1, depth);
    out[3 * x + 2] = Sample(in, i, depth);
  }
}

struct FreeBytes {
  void operator()(std::uint8_t* p) const noexcept { std::free(p); }
};

void DecodeRows(spng_ctx* ctx, const spng_ihdr& h, TBitmap& bmp) {
  std::size_t size = 0;
  Check(spng_decoded_image_size(ctx, SPNG_FMT_RAW, &size));
  const std::size_t rowBytes = size / h.height;
  if (h.interlace_method == SPNG_INTERLACE_NONE) {
    Check(spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RAW, SPNG_DECODE_PROGRESSIVE));
    std::vector<std::uint8_t> row(rowBytes);
    for (int y = 0; y < bmp.Height(); ++y) {
      const int err = spng_decode_row(ctx, row.data(), row.size());
      if (err != SPNG_EOI) Check(err);
      ConvertRow(h, row.data(), bmp.ScanLine(y));
    }
    return;
  }
  // Interlaced rows arrive in passes: the whole image first, then its rows.
  // The library adds pixels of under 8 bits into zeroed bytes.
  const std::unique_ptr<std::uint8_t, FreeBytes> image(static_cast<std::uint8_t*>(std::calloc(size, 1)));
  if (!image) throw std::bad_alloc();
  Check(spng_decode_image(ctx, image.get(), size, SPNG_FMT_RAW, 0));
  for (int y = 0; y < bmp.Height(); ++y) ConvertRow(h, image.get() + rowBytes * y, bmp.ScanLine(y));
}

// What walking the file's chunk headers finds: the bytes of image data
// (IDAT chunks) it holds, whether the walk reached the closing IEND, and an
// animation (APNG), which the library does not know: its frame count when
// its acTL chunk comes before the image data, and whether a frame's fcTL
// does too, making the still picture the first frame.
struct ImageData {
  std::uint64_t bytes = 0;
  bool complete = false;
  std::uint32_t frames = 0;
  bool firstFrameIsImage = false;
};

std::uint32_t Be32(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

ImageData FindImageData(const ByteSource& src) {
  ImageData d;
  std::uint64_t pos = sizeof kSignature;
  std::uint8_t head[12];
  while (pos <= src.Size() && src.Size() - pos >= 8) {
    const std::uint64_t left = src.Size() - pos;
    src.Read(pos, head, static_cast<std::size_t>(std::min<std::uint64_t>(left, sizeof head)));
    const std::uint64_t length = Be32(head);
    const bool beforeImage = d.bytes == 0;
    if (std::memcmp(head + 4, "IDAT", 4) == 0) d.bytes += std::min(length, left - 8);
    if (beforeImage && length >= 8 && left >= sizeof head && std::memcmp(head + 4, "acTL", 4) == 0)
      d.frames = Be32(head + 8);
    if (beforeImage && std::memcmp(head + 4, "fcTL", 4) == 0) d.firstFrameIsImage = true;
    if (std::memcmp(head + 4, "IEND", 4) == 0) {
      d.complete = true;
      break;
    }
    pos += length + 12;
  }
  return d;
}

// What loading leaves out of an animated PNG ("" for a still one).
std::string AnimationNote(const ImageData& d) {
  if (d.frames == 0) return "";
  const std::string frames = "animation of " + std::to_string(d.frames) + " frames";
  return d.firstFrameIsImage ? frames + "; the first is read" : frames + " beside the still picture, which is read";
}

// Deflate makes at most 1032 bytes of one: a file too short to hold the
// picture's rows fails before any memory is reserved for them, so a few
// bytes cannot make us reserve, or fill, gigabytes.
void RequireImageData(spng_ctx* ctx, const ByteSource& src, const spng_ihdr& h) {
  const ImageData d = FindImageData(src);
  if (d.bytes == 0) Fail(d.complete ? TPictureFault::BadHeader : TPictureFault::Truncated);
  std::size_t decoded = 0;
  Check(spng_decoded_image_size(ctx, SPNG_FMT_RAW, &decoded));
  const std::uint64_t least = decoded - h.height;  // the rows without their last byte
  if ((d.bytes + 1) * 1032 < least) Fail(d.complete ? TPictureFault::BadHeader : TPictureFault::Truncated);
}

constexpr char kXmpKeyword[] = "XML:com.adobe.xmp";

// The profile, EXIF and XMP the library has met so far (before the image
// data when called before decoding). A damaged or missing block is left out.
TPictureMetadata FileMetadata(spng_ctx* ctx) {
  TPictureMetadata m;
  spng_iccp iccp{};
  if (spng_get_iccp(ctx, &iccp) == SPNG_OK && iccp.profile_len <= kMaxMetadataBlock)
    m.icc.assign(iccp.profile, iccp.profile + iccp.profile_len);
  spng_exif exif{};
  if (spng_get_exif(ctx, &exif) == SPNG_OK)
    m.exif = KeptExif(reinterpret_cast<const std::uint8_t*>(exif.data), exif.length);
  std::uint32_t texts = 0;
  if (spng_get_text(ctx, nullptr, &texts) != SPNG_OK || texts == 0) return m;
  std::vector<spng_text> text(texts);
  if (spng_get_text(ctx, text.data(), &texts) != SPNG_OK) return m;
  for (const spng_text& t : text)
    if (t.type == SPNG_ITXT && std::strcmp(t.keyword, kXmpKeyword) == 0 && t.length <= kMaxMetadataBlock)
      m.xmp.assign(t.text, t.text + t.length);
  return m;
}

// The EXIF orientation of the file's eXIf chunk.
int PngOrientation(spng_ctx* ctx) {
  spng_exif exif{};
  if (spng_get_exif(ctx, &exif) != SPNG_OK) return 1;
  return ExifOrientation(reinterpret_cast<const std::uint8_t*>(exif.data), exif.length);
}

void DecodePng(const ByteSource& src, TBitmap& out) {
  Reader reader{&src};
  spng_ihdr h{};
  const Ctx ctx = OpenDecoder(reader, h);
  RequireImageData(ctx.get(), src, h);
  const bool indexed = h.color_type == SPNG_COLOR_TYPE_INDEXED;
  std::vector<TColor> palette = indexed ? FilePalette(ctx.get()) : IsGrey(h) ? GreyPalette() : std::vector<TColor>{};
  if (indexed && palette.empty()) Fail(TPictureFault::BadHeader);
  TBitmap bmp;
  bmp.Allocate(static_cast<int>(h.width), static_cast<int>(h.height), TargetFormat(h));
  bmp.SetPalette(std::move(palette));
  DecodeRows(ctx.get(), h, bmp);
  ApplyOrientation(bmp, PngOrientation(ctx.get()));
  bmp.SetMetadata(FileMetadata(ctx.get()));
  out = std::move(bmp);
}

const char* ColourTypeName(const spng_ihdr& h) {
  switch (h.color_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
      return "grey";
    case SPNG_COLOR_TYPE_TRUECOLOR:
      return "RGB";
    case SPNG_COLOR_TYPE_INDEXED:
      return "palette";
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      return "grey+alpha";
    default:
      return "RGBA";
  }
}

TPictureInfo DescribePng(const ByteSource& src) {
  Reader reader{&src};
  spng_ihdr h{};
  const Ctx ctx = OpenDecoder(reader, h);
  TPictureInfo info;
  info.format = TPictureFormat::Png;
  info.headerKind = ColourTypeName(h);
  info.bitsPerPixel = h.bit_depth * Channels(h);
  info.compression = "deflate";
  info.paletteSize = static_cast<int>(FilePalette(ctx.get()).size());
  info.topDown = true;
  info.interlaced = h.interlace_method != SPNG_INTERLACE_NONE;
  info.orientation = PngOrientation(ctx.get());
  info.metadata = FileMetadata(ctx.get());
  info.note = AnimationNote(FindImageData(src));
  info.width = h.width;
  info.height = h.height;
  return info;
}

bool RecognisesPng(const std::uint8_t* head, std::size_t n) {
  return n >= sizeof kSignature && std::memcmp(head, kSignature, sizeof kSignature) == 0;
}

// The library pushes the file's bytes through this into the sink; an error
// of the sink is kept to be thrown again once the library has returned.
struct Writer {
  IFileSink* sink;
  std::exception_ptr error;
};

int WriteToSink(spng_ctx*, void* user, void* data, std::size_t length) {
  auto* w = static_cast<Writer*>(user);
  try {
    w->sink->Write(data, length);
    return 0;
  } catch (...) {
    w->error = std::current_exception();
    return SPNG_IO_ERROR;
  }
}

void EncodeRows(spng_ctx* ctx, const TBitmap& rgb, bool grey) {
  const std::size_t width = static_cast<std::size_t>(rgb.Width());
  std::vector<std::uint8_t> out(grey ? width : 3 * width);
  for (int y = 0; y < rgb.Height(); ++y) {
    FileRow(rgb, y, grey, out.data());
    const int err = spng_encode_row(ctx, out.data(), out.size());
    if (err != SPNG_EOI) Check(err);
  }
}

// 8-bit RGB, or 8-bit grey when every pixel is grey.
// The picture's metadata in PNG's own chunks: iCCP, eXIf, and XMP as iTXt.
// The library keeps the pointers until the file is written, and measures
// the text with strlen: xmp holds it with its NUL until then.
void SetMetadataChunks(spng_ctx* ctx, const TPictureMetadata& m, std::string& xmp) {
  if (!m.icc.empty()) {
    spng_iccp iccp{};
    std::strcpy(iccp.profile_name, "ICC profile");
    iccp.profile_len = m.icc.size();
    iccp.profile = reinterpret_cast<char*>(const_cast<std::uint8_t*>(m.icc.data()));
    Check(spng_set_iccp(ctx, &iccp));
  }
  if (!m.exif.empty()) {
    spng_exif exif{m.exif.size(), reinterpret_cast<char*>(const_cast<std::uint8_t*>(m.exif.data()))};
    Check(spng_set_exif(ctx, &exif));
  }
  if (!m.xmp.empty()) {
    xmp.assign(m.xmp.begin(), m.xmp.end());
    spng_text text{};
    std::strcpy(text.keyword, kXmpKeyword);
    text.type = SPNG_ITXT;
    text.length = m.xmp.size();
    text.text = xmp.data();
    text.language_tag = const_cast<char*>("");
    text.translated_keyword = const_cast<char*>("");
    Check(spng_set_text(ctx, &text, 1));
  }
}

std::string PngRefusal(const TBitmap& bitmap) { return bitmap.Empty() ? "PNG has no picture of 0 pixels" : ""; }

void EncodePng(const TBitmap& bitmap, IFileSink& sink) {
  if (const std::string why = PngRefusal(bitmap); !why.empty()) Fail(TPictureFault::Unsupported, why);
  TBitmap converted;
  const TBitmap& rgb = As24Bit(bitmap, converted);
  const bool grey = AllGrey(rgb);

  Writer writer{&sink, nullptr};
  std::string xmp;
  const Ctx ctx = NewContext(SPNG_CTX_ENCODER);
  spng_ihdr h{};
  h.width = static_cast<std::uint32_t>(rgb.Width());
  h.height = static_cast<std::uint32_t>(rgb.Height());
  h.bit_depth = 8;
  h.color_type = grey ? SPNG_COLOR_TYPE_GRAYSCALE : SPNG_COLOR_TYPE_TRUECOLOR;
  try {
    Check(spng_set_png_stream(ctx.get(), WriteToSink, &writer));
    Check(spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, kWriteLevel));
    Check(spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_STRATEGY, kWriteStrategy));
    Check(spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, kWriteFilters));
    Check(spng_set_ihdr(ctx.get(), &h));
    SetMetadataChunks(ctx.get(), bitmap.Metadata(), xmp);
    Check(spng_encode_image(ctx.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE));
    EncodeRows(ctx.get(), rgb, grey);
  } catch (const EPictureFault&) {
    if (writer.error) std::rethrow_exception(writer.error);
    throw;
  }
}

}  // namespace

const TPictureCodec& PngCodec() {
  static const TPictureCodec codec{TPictureFormat::Png, RecognisesPng, DecodePng, DescribePng,
                                   EncodePng,           PngRefusal,    nullptr};
  return codec;
}

}  // namespace tessaly
