// The JPEG reader of TBitmap, and the lossy writer of the attacks, on
// libjpeg-turbo.
//
// Decoded with the accurate integer DCT and the library's default
// upsampling, so that a file gives the same pixels on every machine. Grey
// becomes 8-bit grey; CMYK and YCCK become RGB by the ink formula below. Any
// warning of the library (a file cut short, corrupt data) refuses the file
// rather than showing it half grey.
//
// The library reports errors by calling back; ours jump back to the setjmp
// in Guarded. No object with a destructor lives in the frames jumped over:
// buffers belong to TJpegState, made before the jump point.
#include <algorithm>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "pictures/Bitmap.h"
#include "pictures/ByteSource.h"
#include "pictures/CodecSupport.h"
#include "pictures/PictureCodec.h"
#include "pictures/PictureLimits.h"

namespace tessaly {

namespace {

// libjpeg-turbo's own fuzzers stop at this many scans: a progressive file
// of thousands of tiny scans takes minutes to decode.
constexpr int kMaxScans = 500;
// A JPEG holds at least one bit per 8 x 8 block of a component; a file this
// much smaller than its declared picture is refused before memory is
// reserved for the pixels.
constexpr std::uint64_t kMaxPixelsPerByte = 4096;
constexpr std::size_t kMaxLibraryMemory = std::size_t{1} << 30;

struct TJpegErrors {
  jpeg_error_mgr mgr;  // first: the library hands us a pointer to it
  std::jmp_buf jump;
  TPictureFault kind = TPictureFault::BadHeader;
  char text[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void JumpBack(j_common_ptr cinfo) {
  auto* errors = reinterpret_cast<TJpegErrors*>(cinfo->err);
  const int code = errors->mgr.msg_code;
  errors->kind = code == JWRN_JPEG_EOF || code == JERR_INPUT_EOF               ? TPictureFault::Truncated
                 : code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE ? TPictureFault::OutOfMemory
                 : code == JERR_IMAGE_TOO_BIG                                  ? TPictureFault::TooLarge
                                                                               : TPictureFault::BadHeader;
  errors->mgr.format_message(cinfo, errors->text);
  std::longjmp(errors->jump, 1);
}

// Warnings (level -1) refuse the file; trace messages are dropped.
void OnMessage(j_common_ptr cinfo, int level) {
  if (level < 0) JumpBack(cinfo);
}

void OnProgress(j_common_ptr cinfo) {
  if (!cinfo->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    cinfo->err->msg_code = 0;
    auto* errors = reinterpret_cast<TJpegErrors*>(cinfo->err);
    std::snprintf(errors->text, sizeof errors->text, "More than %d scans", kMaxScans);
    errors->kind = TPictureFault::Unsupported;
    std::longjmp(errors->jump, 1);
  }
}

// Runs library calls; an error or warning of theirs comes back here and
// leaves as EPictureFault with the library's text.
template <class F>
void JpegGuarded(TJpegErrors& errors, F&& calls) {
  if (setjmp(errors.jump)) Fail(errors.kind, errors.text);
  calls();
}

class TJpegState {
 public:
  explicit TJpegState(const ByteSource& src) : bytes_(ReadAll(src)) {
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = JumpBack;
    errors.mgr.emit_message = OnMessage;
    progress_.progress_monitor = OnProgress;
    Guarded([&] {
      jpeg_create_decompress(&cinfo);
      created_ = true;
    });
  }
  ~TJpegState() {
    if (created_) jpeg_destroy_decompress(&cinfo);
  }
  TJpegState(const TJpegState&) = delete;
  TJpegState& operator=(const TJpegState&) = delete;

  template <class F>
  void Guarded(F&& calls) {
    JpegGuarded(errors, calls);
  }

  // Outside the constructor: when it fails, the destructor still frees what
  // the library holds.
  void ReadHeader() {
    Guarded([&] {
      cinfo.progress = &progress_;
      cinfo.mem->max_memory_to_use = kMaxLibraryMemory;
      jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
      jpeg_save_markers(&cinfo, JPEG_APP0 + 2, 0xFFFF);
      jpeg_mem_src(&cinfo, bytes_.data(), static_cast<unsigned long>(bytes_.size()));
      jpeg_read_header(&cinfo, TRUE);
    });
  }

  std::uint64_t InputSize() const { return bytes_.size(); }

  // The saved markers last until decoding ends: read these first.
  int Orientation() const {
    const jpeg_saved_marker_ptr m = App1("Exif\0\0", 6);
    return m ? ExifOrientation(m->data, m->data_length) : 1;
  }

  TPictureMetadata Metadata() {
    TPictureMetadata out;
    if (const jpeg_saved_marker_ptr m = App1("Exif\0\0", 6)) out.exif = KeptExif(m->data, m->data_length);
    if (const jpeg_saved_marker_ptr m = App1(kXmpSignature, sizeof kXmpSignature))
      out.xmp.assign(m->data + sizeof kXmpSignature, m->data + m->data_length);
    out.icc = Profile();
    return out;
  }

  jpeg_decompress_struct cinfo{};
  TJpegErrors errors;
  std::vector<std::uint8_t> inks;  // one CMYK row

 private:
  static constexpr char kXmpSignature[] = "http://ns.adobe.com/xap/1.0/";  // with its NUL

  jpeg_saved_marker_ptr App1(const char* signature, std::size_t n) const {
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
      if (m->marker == JPEG_APP0 + 1 && m->data_length >= n && std::memcmp(m->data, signature, n) == 0) return m;
    return nullptr;
  }

  // The profile of the APP2 chunks, put together by the library; a damaged
  // or missing chunk leaves the profile out rather than the picture.
  std::vector<std::uint8_t> Profile() {
    JOCTET* icc = nullptr;
    unsigned int length = 0;
    const auto warn = errors.mgr.emit_message;
    errors.mgr.emit_message = [](j_common_ptr, int) {};
    Guarded([&] { jpeg_read_icc_profile(&cinfo, &icc, &length); });
    errors.mgr.emit_message = warn;
    std::vector<std::uint8_t> out;
    if (icc && length <= kMaxMetadataBlock) out.assign(icc, icc + length);
    std::free(icc);
    return out;
  }

  std::vector<std::uint8_t> bytes_;
  jpeg_progress_mgr progress_{};
  bool created_ = false;
};

// R = ((255 - C)(255 - K) + 127) div 255 on ink values; Adobe's files store
// the inks inverted, so that 255 - C is the stored value itself.
void InksToBgr(const std::uint8_t* cmyk, std::uint8_t* bgr, int width, bool adobeInverted) {
  for (int x = 0; x < width; ++x) {
    const std::uint8_t* p = cmyk + 4 * x;
    const auto clear = [&](int i) -> std::uint32_t { return adobeInverted ? p[i] : 255u - p[i]; };
    const std::uint32_t k = clear(3);
    bgr[3 * x] = static_cast<std::uint8_t>((clear(2) * k + 127) / 255);
    bgr[3 * x + 1] = static_cast<std::uint8_t>((clear(1) * k + 127) / 255);
    bgr[3 * x + 2] = static_cast<std::uint8_t>((clear(0) * k + 127) / 255);
  }
}

bool IsInk(J_COLOR_SPACE space) { return space == JCS_CMYK || space == JCS_YCCK; }

std::uint64_t DivUp(std::uint64_t a, std::uint64_t b) { return (a + b - 1) / b; }

// The library's whole-image buffer: a file of several scans (progressive, or
// its components one after another) is held whole as DCT coefficients, 64 of
// 2 bytes a block, each component in whole MCUs. A file of one scan holds a
// few rows of blocks at a time, small beside the picture.
std::uint64_t CoefficientBytes(const jpeg_decompress_struct& c) {
  if (!c.progressive_mode && c.comps_in_scan >= c.num_components) return 0;
  int maxH = 1, maxV = 1;
  for (int i = 0; i < c.num_components; ++i) {
    maxH = std::max(maxH, c.comp_info[i].h_samp_factor);
    maxV = std::max(maxV, c.comp_info[i].v_samp_factor);
  }
  std::uint64_t bytes = 0;
  for (int i = 0; i < c.num_components; ++i) {
    const std::uint64_t h = static_cast<std::uint64_t>(std::max(c.comp_info[i].h_samp_factor, 1));
    const std::uint64_t v = static_cast<std::uint64_t>(std::max(c.comp_info[i].v_samp_factor, 1));
    const std::uint64_t across = DivUp(std::uint64_t{c.image_width} * h, std::uint64_t(maxH) * DCTSIZE);
    const std::uint64_t down = DivUp(std::uint64_t{c.image_height} * v, std::uint64_t(maxV) * DCTSIZE);
    bytes += DivUp(across, h) * h * DivUp(down, v) * v * DCTSIZE2 * sizeof(JCOEF);
  }
  return bytes;
}

// Sides below 2^16 and at most 10 components keep every product in range.
void CheckDeclaredSize(const TJpegState& s) {
  const std::uint64_t width = s.cinfo.image_width, height = s.cinfo.image_height;
  const bool grey = s.cinfo.jpeg_color_space == JCS_GRAYSCALE;
  const std::uint64_t inks = IsInk(s.cinfo.jpeg_color_space) ? 4 * width : 0;
  RequirePictureSize(width, height, grey ? 8 : 24, CoefficientBytes(s.cinfo) + inks);
  if (width * height / kMaxPixelsPerByte > s.InputSize())
    Fail(TPictureFault::TooLarge, std::to_string(s.InputSize()) + " bytes cannot hold " + std::to_string(width) +
                                      " x " + std::to_string(height) + " pixels");
}

void DecodeRows(TJpegState& s, TBitmap& bmp, bool ink) {
  const bool adobe = s.cinfo.saw_Adobe_marker;
  s.Guarded([&] {
    jpeg_start_decompress(&s.cinfo);
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
      const int y = static_cast<int>(s.cinfo.output_scanline);
      JSAMPROW row = ink ? s.inks.data() : bmp.ScanLine(y);
      jpeg_read_scanlines(&s.cinfo, &row, 1);
      if (ink) InksToBgr(s.inks.data(), bmp.ScanLine(y), bmp.Width(), adobe);
    }
    jpeg_finish_decompress(&s.cinfo);
  });
}

void DecodeJpeg(const ByteSource& src, TBitmap& out) {
  TJpegState s(src);
  s.ReadHeader();
  CheckDeclaredSize(s);
  const bool grey = s.cinfo.jpeg_color_space == JCS_GRAYSCALE;
  const bool ink = IsInk(s.cinfo.jpeg_color_space);
  s.cinfo.out_color_space = grey ? JCS_GRAYSCALE : ink ? JCS_CMYK : JCS_EXT_BGR;
  s.cinfo.dct_method = JDCT_ISLOW;
  TBitmap bmp;
  bmp.Allocate(static_cast<int>(s.cinfo.image_width), static_cast<int>(s.cinfo.image_height),
               grey ? TPixelFormat::pf8bit : TPixelFormat::pf24bit);
  if (grey) bmp.SetPalette(GreyPalette());
  if (ink) s.inks.resize(std::size_t{4} * s.cinfo.image_width);
  const int orientation = s.Orientation();
  bmp.SetMetadata(s.Metadata());
  DecodeRows(s, bmp, ink);
  ApplyOrientation(bmp, orientation);
  out = std::move(bmp);
}

const char* ColourSpaceName(J_COLOR_SPACE space) {
  switch (space) {
    case JCS_GRAYSCALE:
      return "grey";
    case JCS_RGB:
      return "RGB";
    case JCS_YCbCr:
      return "YCbCr";
    case JCS_CMYK:
      return "CMYK";
    case JCS_YCCK:
      return "YCCK";
    default:
      return "unknown";
  }
}

TPictureInfo DescribeJpeg(const ByteSource& src) {
  TJpegState s(src);
  s.ReadHeader();
  TPictureInfo info;
  info.format = TPictureFormat::Jpeg;
  info.headerKind = ColourSpaceName(s.cinfo.jpeg_color_space);
  info.bitsPerPixel = 8 * s.cinfo.num_components;
  info.compression = s.cinfo.progressive_mode ? "progressive" : "baseline";
  info.topDown = true;
  info.interlaced = s.cinfo.progressive_mode;
  info.orientation = s.Orientation();
  info.metadata = s.Metadata();
  info.width = s.cinfo.image_width;
  info.height = s.cinfo.image_height;
  return info;
}

bool RecognisesJpeg(const std::uint8_t* head, std::size_t n) {
  return n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

// The compressor, its errors brought back as TJpegState's are; the file it
// writes is the library's to grow, ours to free.
class TJpegWriter {
 public:
  TJpegWriter() {
    cinfo.err = jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = JumpBack;
    Guarded([&] {
      jpeg_create_compress(&cinfo);
      created_ = true;
    });
  }
  ~TJpegWriter() {
    if (created_) jpeg_destroy_compress(&cinfo);
    std::free(file_);
  }
  TJpegWriter(const TJpegWriter&) = delete;
  TJpegWriter& operator=(const TJpegWriter&) = delete;

  template <class F>
  void Guarded(F&& calls) {
    JpegGuarded(errors, calls);
  }

  // Blue, green, red rows from the top go in as they are: the colour
  // conversion is the library's either way.
  std::vector<std::uint8_t> Write(const TBitmap& rgb, int quality) {
    Guarded([&] {
      jpeg_mem_dest(&cinfo, &file_, &size_);
      cinfo.image_width = static_cast<JDIMENSION>(rgb.Width());
      cinfo.image_height = static_cast<JDIMENSION>(rgb.Height());
      cinfo.input_components = 3;
      cinfo.in_color_space = JCS_EXT_BGR;
      jpeg_set_defaults(&cinfo);
      jpeg_set_quality(&cinfo, quality, TRUE);
      jpeg_start_compress(&cinfo, TRUE);
      while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.ScanLine(static_cast<int>(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
      }
      jpeg_finish_compress(&cinfo);
    });
    return {file_, file_ + size_};
  }

  jpeg_compress_struct cinfo{};
  TJpegErrors errors;

 private:
  unsigned char* file_ = nullptr;
  unsigned long size_ = 0;
  bool created_ = false;
};

std::vector<std::uint8_t> EncodeLossyJpeg(const TBitmap& bitmap, int quality) {
  if (bitmap.Empty()) Fail(TPictureFault::Unsupported, "JPEG has no picture of 0 pixels");
  // JPEG sides stop at 65500 pixels.
  if (bitmap.Width() > JPEG_MAX_DIMENSION || bitmap.Height() > JPEG_MAX_DIMENSION)
    Fail(TPictureFault::Unsupported, "the picture is too large for JPEG");
  TBitmap converted;
  const TBitmap& rgb = As24Bit(bitmap, converted);
  TJpegWriter writer;
  return writer.Write(rgb, quality);
}

}  // namespace

const TPictureCodec& JpegCodec() {
  static const TPictureCodec codec{TPictureFormat::Jpeg, RecognisesJpeg, DecodeJpeg, DescribeJpeg, nullptr, nullptr,
                                   EncodeLossyJpeg};
  return codec;
}

}  // namespace tessaly
