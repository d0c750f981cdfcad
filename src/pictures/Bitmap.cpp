/*
 * Holds a picture as one block of bottom-up rows and converts it between pixel formats. A pixel
 * travels from ReadRaw through ColourDecoder to a TColor, then is packed for the target format and
 * stored by WriteRaw. Resize and SetPixelFormat build a second bitmap with Allocate, fill it, and
 * move it over the old one at the end, so an exception on the way leaves the picture as it was.
 * Both therefore need memory for two pictures at once.
 */
#include "pictures/Bitmap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef __linux__
#include <sys/mman.h>
#endif

#include "pictures/Channel.h"
#include "pictures/PictureLimits.h"
#include "platform/Error.h"

namespace tessaly {

// This is the storage size, which sets row lengths and pixel offsets: pf15bit uses 15 bits for
// colour but takes 16.
int BitsPerPixel(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit:
      return 1;
    case TPixelFormat::pf4bit:
      return 4;
    case TPixelFormat::pf8bit:
      return 8;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit:
      return 16;
    case TPixelFormat::pf24bit:
      return 24;
    case TPixelFormat::pf32bit:
      return 32;
  }
  return 24;
}

const char* PixelFormatName(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit:
      return "pf1bit";
    case TPixelFormat::pf4bit:
      return "pf4bit";
    case TPixelFormat::pf8bit:
      return "pf8bit";
    case TPixelFormat::pf15bit:
      return "pf15bit";
    case TPixelFormat::pf16bit:
      return "pf16bit";
    case TPixelFormat::pf24bit:
      return "pf24bit";
    case TPixelFormat::pf32bit:
      return "pf32bit";
  }
  return "?";
}

// Formats without masks get all zeros; ColourDecoder does not consult masks for them.
TChannelMasks DefaultMasks(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf15bit:
      return {0x7C00, 0x03E0, 0x001F};
    case TPixelFormat::pf16bit:
      return {0xF800, 0x07E0, 0x001F};
    case TPixelFormat::pf32bit:
      return {0xFF0000, 0x00FF00, 0x0000FF};
    default:
      return {};
  }
}

namespace {

bool IsPaletteFormat(TPixelFormat f) {
  return f == TPixelFormat::pf1bit || f == TPixelFormat::pf4bit || f == TPixelFormat::pf8bit;
}

std::size_t StrideFor(int width, TPixelFormat format) {
  // Rows are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 =
  // 4 words, so 16 bytes with 1 of padding. The product is taken in 64 bits so that a wide row
  // cannot overflow int.
  const std::uint64_t bits = static_cast<std::uint64_t>(width) * BitsPerPixel(format);
  return static_cast<std::size_t>((bits + 31) / 32 * 4);
}

std::vector<TColor> GreyPalette(TPixelFormat format) {
  const int n = 1 << BitsPerPixel(format);
  std::vector<TColor> pal(n);
  for (int i = 0; i < n; ++i) {
    // Spreads the entries evenly from black to white: with 16 entries the step is 17, so entry 4
    // is 68 and entry 15 is 255. SetPixelFormat relies on this spacing when it picks an index.
    const std::uint32_t g = static_cast<std::uint32_t>(i * 255 / (n - 1));
    pal[i] = g | (g << 8) | (g << 16);
  }
  return pal;
}

// Bytes are joined lowest first whatever the machine's byte order, so a 24-bit pixel comes out
// with blue in the low byte. No bounds are checked; x must lie inside the row.
std::uint32_t ReadRaw(const std::uint8_t* row, int x, int bpp) {
  switch (bpp) {
    case 1:
    case 4:
    case 8:
      return PaletteIndex(row, x, bpp);
    case 16:
      return row[2 * x] | (row[2 * x + 1] << 8);
    case 24:
      return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
    default:
      return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) |
             (static_cast<std::uint32_t>(row[4 * x + 3]) << 24);
  }
}

// The inverse of ReadRaw. Pixels of 1 and 4 bits share a byte, so those cases keep the neighbours'
// bits: pixel 10 of a 1-bit row is mask 0x20 in byte 1.
void WriteRaw(std::uint8_t* row, int x, int bpp, std::uint32_t v) {
  switch (bpp) {
    case 1: {
      const std::uint8_t bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
      row[x >> 3] = static_cast<std::uint8_t>(v ? (row[x >> 3] | bit) : (row[x >> 3] & ~bit));
      break;
    }
    case 4:
      row[x >> 1] = (x & 1) ? static_cast<std::uint8_t>((row[x >> 1] & 0xF0) | (v & 0x0F))
                            : static_cast<std::uint8_t>((row[x >> 1] & 0x0F) | (v << 4));
      break;
    case 8:
      row[x] = static_cast<std::uint8_t>(v);
      break;
    case 16:
      row[2 * x] = static_cast<std::uint8_t>(v);
      row[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      break;
    case 24:
      row[3 * x] = static_cast<std::uint8_t>(v);
      row[3 * x + 1] = static_cast<std::uint8_t>(v >> 8);
      row[3 * x + 2] = static_cast<std::uint8_t>(v >> 16);
      break;
    default:
      for (int i = 0; i < 4; ++i) row[4 * x + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

// Turns a colour into the raw pixel of a masked format (top bits of each channel).
std::uint32_t PackMasked(TColor c, const TChannelMasks& m) {
  auto put = [](std::uint8_t v, std::uint32_t mask) -> std::uint32_t {
    // Without this, countr_zero would give 32 and the shift below would be undefined.
    if (mask == 0) return 0;
    const int shift = std::countr_zero(mask);
    const int bits = std::popcount(mask);
    // Drops the low bits for a narrow channel: 200 under the mask 0x07E0 (6 bits from bit 5)
    // becomes 200 >> 2 = 50, then 50 << 5 = 0x640. The mask's bits must be contiguous for this to
    // hold.
    const std::uint32_t scaled = bits >= 8 ? (std::uint32_t{v} << (bits - 8)) : (std::uint32_t{v} >> (8 - bits));
    return (scaled << shift) & mask;
  };
  return put(c & 0xFF, m.Red) | put((c >> 8) & 0xFF, m.Green) | put((c >> 16) & 0xFF, m.Blue);
}

// A picture of many megabytes is filled in one go: huge pages make that one
// page fault per 2 MiB instead of 512. Only the whole huge pages inside the
// block are offered.
void OfferHugePages(void* p, std::size_t size) {
#ifdef __linux__
  constexpr std::uintptr_t kHuge = std::uintptr_t{2} << 20;
  // The start is rounded up and the end down: a block of 5 MiB starting 1 MiB past a boundary
  // offers the 4 MiB in between. A small block may leave nothing, with end at or before start. The
  // call is only a hint, so its result is not looked at.
  const auto start = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
  const auto end = (reinterpret_cast<std::uintptr_t>(p) + size) & ~(kHuge - 1);
  if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
#else
  (void)p;
  (void)size;
#endif
}

}  // namespace

// The blocks come from malloc and calloc, so they must go back through free, not delete.
void TBitmap::FreeDeleter::operator()(std::uint8_t* p) const noexcept { std::free(p); }

TBitmap::TBitmap() = default;
TBitmap::~TBitmap() = default;
TBitmap::TBitmap(TBitmap&&) noexcept = default;
TBitmap& TBitmap::operator=(TBitmap&&) noexcept = default;

TBitmap::TBitmap(const TBitmap& other)
    : width_(other.width_),
      height_(other.height_),
      format_(other.format_),
      stride_(other.stride_),
      palette_(other.palette_),
      masks_(other.masks_),
      metadata_(other.metadata_),
      size_(other.size_) {
  if (size_ > 0) {
    // malloc suffices, as the copy overwrites the whole block. Failure here is std::bad_alloc, not
    // the EPlatformError of Allocate, which is why the helpers at the end of the file copy inside
    // GuardMemory.
    auto* p = static_cast<std::uint8_t*>(std::malloc(size_));
    if (!p) throw std::bad_alloc();
    OfferHugePages(p, size_);
    std::memcpy(p, other.bits_.get(), size_);
    bits_.reset(p);
  }
}

TBitmap& TBitmap::operator=(const TBitmap& other) {
  // The copy is complete before the move replaces anything, so running out of memory leaves the
  // target unchanged.
  if (this != &other) *this = TBitmap(other);
  return *this;
}

const TPictureMetadata& TBitmap::Metadata() const {
  static const TPictureMetadata none;
  // The reference to a real record is good only while some bitmap still holds that record;
  // replacing the metadata can end it.
  return metadata_ ? *metadata_ : none;
}

void TBitmap::SetMetadata(TPictureMetadata metadata) {
  // An empty record is stored as a null pointer. Otherwise a new record is made instead of
  // changing the old one, which copies of this bitmap may share.
  if (metadata.Empty())
    metadata_.reset();
  else
    metadata_ = std::make_shared<const TPictureMetadata>(std::move(metadata));
}

void TBitmap::Allocate(int width, int height, TPixelFormat format) {
  RequireHeldSize(width, height);
  const std::uint64_t pixels = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(height);
  const std::size_t stride = StrideFor(width, format);
  // With either side 0 there is no block at all and bits_ stays null, though the stride can still
  // be non-zero when only the height is 0.
  const std::size_t size = pixels == 0 ? 0 : stride * static_cast<std::size_t>(height);
  std::uint8_t* p = nullptr;
  if (size > 0) {
    // calloc hands out fresh zero pages without touching them.
    p = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (!p) throw EPlatformError(msg::kOutOfMemory);
    OfferHugePages(p, size);
  }
  // Members change only from here on, after everything that can throw, so a failed call keeps the
  // old picture. The old block is also held until this line. Metadata is not touched.
  bits_.reset(p);
  size_ = size;
  width_ = width;
  height_ = height;
  format_ = format;
  stride_ = stride;
  masks_ = DefaultMasks(format);
  if (!IsPaletteFormat(format)) palette_.clear();
}

// Row 0 is the last in the block: in a picture 3 rows high, y = 0 lies 2 strides in. The range is
// not checked; callers do that.
std::uint8_t* TBitmap::RowPtr(int y) const { return bits_.get() + static_cast<std::size_t>(height_ - 1 - y) * stride_; }

std::uint8_t* TBitmap::ScanLine(int y) {
  if (y < 0 || y >= height_) throw EPlatformError("Scan line index out of range");
  // A picture 0 pixels wide still has its rows, each of 0 bytes.
  static std::uint8_t noBytes[4];
  return bits_ ? RowPtr(y) : noBytes;
}

// The overload called changes no member, so casting const away here is harmless to the bitmap
// itself.
const std::uint8_t* TBitmap::ScanLine(int y) const { return const_cast<TBitmap*>(this)->ScanLine(y); }

// Turns raw pixels of one bitmap into colours; built once per pass.
class ColourDecoder {
 public:
  // Keeps a reference to the palette but takes the masks at construction, so the bitmap must
  // outlive the decoder and neither may be replaced meanwhile.
  explicit ColourDecoder(const TBitmap& b)
      : format_(b.PixelFormat()), palette_(b.Palette()), r_(b.Masks().Red), g_(b.Masks().Green), b_(b.Masks().Blue) {}
  TColor operator()(std::uint32_t raw) const {
    switch (format_) {
      case TPixelFormat::pf1bit:
      case TPixelFormat::pf4bit:
      case TPixelFormat::pf8bit:
        return raw < palette_.size() ? (palette_[raw] & 0xFFFFFF) : 0;
      case TPixelFormat::pf24bit:
        // Swaps red and blue, since the raw pixel has blue lowest and TColor has red lowest:
        // 0x102030 becomes 0x302010.
        return ((raw & 0xFF) << 16) | (raw & 0xFF00) | ((raw >> 16) & 0xFF);
      default:
        return r_(raw) | (g_(raw) << 8) | (b_(raw) << 16);
    }
  }

 private:
  TPixelFormat format_;
  const std::vector<TColor>& palette_;
  ChannelReader r_, g_, b_;
};

TColor TCanvas::Pixels(int x, int y) const {
  const TBitmap& b = bitmap_;
  // Must come first, as RowPtr and ReadRaw check nothing.
  if (x < 0 || y < 0 || x >= b.width_ || y >= b.height_) return 0xFFFFFFFFu;
  return ColourDecoder(b)(ReadRaw(b.RowPtr(y), x, BitsPerPixel(b.format_)));
}

void TBitmap::SetWidth(int width) { Resize(width, height_); }

void TBitmap::SetHeight(int height) { Resize(width_, height); }

void TBitmap::Resize(int width, int height) {
  if (width == width_ && height == height_) return;
  TBitmap next;
  next.Allocate(width, height, format_);
  // Has to follow Allocate, which sets the format's default masks and would undo custom ones
  // copied earlier.
  next.palette_ = palette_;
  next.masks_ = masks_;
  next.metadata_ = metadata_;
  // The common top-left area keeps its pixels (rows are counted from the top).
  const std::size_t common = std::min(next.stride_, stride_);
  for (int y = 0; y < std::min(height, height_) && common > 0; ++y) std::memcpy(next.RowPtr(y), RowPtr(y), common);
  *this = std::move(next);
}

void TBitmap::SetPixelFormat(TPixelFormat format) {
  // Returning early also keeps a custom palette or custom masks, which a conversion would replace
  // by the defaults.
  if (format == format_) return;
  TBitmap next;
  next.Allocate(width_, height_, format);
  if (IsPaletteFormat(format)) next.palette_ = GreyPalette(format);
  next.metadata_ = metadata_;
  const int bpp = BitsPerPixel(format);
  // Reads the palette of this bitmap by reference, so the move that replaces it has to wait until
  // the last pixel is done.
  const ColourDecoder decode(*this);
  const int srcBpp = BitsPerPixel(format_);
  const int levels = IsPaletteFormat(format) ? (1 << bpp) : 0;
  for (int y = 0; y < height_; ++y) {
    std::uint8_t* out = next.RowPtr(y);
    // With the default masks a 32-bit pixel is stored as blue, green, red and a spare byte, so its
    // first three bytes already are the 24-bit pixel. Other masks need the decoder below.
    if (format == TPixelFormat::pf24bit && format_ == TPixelFormat::pf32bit && masks_ == DefaultMasks(format_)) {
      const std::uint8_t* in = RowPtr(y);
      for (int x = 0; x < width_; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
      continue;
    }
    for (int x = 0; x < width_; ++x) {
      const TColor c = decode(ReadRaw(RowPtr(y), x, srcBpp));
      std::uint32_t raw;
      if (format == TPixelFormat::pf24bit) {
        raw = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
      } else if (levels) {
        // The weights add up to 256, so white stays 255 after the shift; pure red gives 255 * 77
        // >> 8 = 76.
        const std::uint32_t grey = ((c & 0xFF) * 77 + ((c >> 8) & 0xFF) * 150 + ((c >> 16) & 0xFF) * 29) >> 8;
        // Adding 127 rounds to the nearest palette entry: for 16 levels, grey 76 gives (76 * 15 +
        // 127) / 255 = 4, whose palette grey is 68. The largest grey gives exactly levels - 1, so
        // the index stays in the palette.
        raw = (grey * (levels - 1) + 127) / 255;
      } else {
        raw = PackMasked(c, next.masks_);
      }
      WriteRaw(out, x, bpp, raw);
    }
  }
  *this = std::move(next);
}

}  // namespace tessaly

namespace tessaly {

// The result refers to one of the two arguments, so both must outlive its use; copy is left alone
// when no conversion is needed.
const TBitmap& As24Bit(const TBitmap& bitmap, TBitmap& copy) {
  if (bitmap.PixelFormat() == TPixelFormat::pf24bit) return bitmap;
  GuardMemory([&] {
    copy = bitmap;
    copy.SetPixelFormat(TPixelFormat::pf24bit);
  });
  return copy;
}

std::shared_ptr<const TBitmap> Shared24Bit(std::shared_ptr<const TBitmap> bitmap) {
  // A null pointer is handed back as it is.
  if (!bitmap || bitmap->PixelFormat() == TPixelFormat::pf24bit) return bitmap;
  return GuardMemory([&] {
    // The conversion works on a private copy, as other holders of the shared picture must not see
    // its format change.
    auto converted = std::make_shared<TBitmap>(*bitmap);
    converted->SetPixelFormat(TPixelFormat::pf24bit);
    return std::shared_ptr<const TBitmap>(std::move(converted));
  });
}

}  // namespace tessaly
