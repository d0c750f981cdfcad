// The WebP reader and writer of TBitmap, on libwebp.
//
// Reading decodes lossy and lossless files straight into the bitmap's rows;
// an animated file gives its first frame as the animation shows it. A
// picture whose every pixel is grey becomes 8-bit grey. Writing is lossless
// with `exact`, so that every bit of every pixel survives; the profile, EXIF
// and XMP go into their own chunks.
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <cstring>
#include <memory>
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

// Writing: libwebp's lossless presets run 0 (fastest) to 9 (smallest).
constexpr int kWriteLevel = 1;

const char* StatusText(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_STATUS_INVALID_PARAM:
      return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR:
      return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "unsupported feature";
    case VP8_STATUS_SUSPENDED:
      return "suspended";
    case VP8_STATUS_USER_ABORT:
      return "user abort";
    case VP8_STATUS_NOT_ENOUGH_DATA:
      return "not enough data";
    default:
      return "ok";
  }
}

void Check(VP8StatusCode status) {
  if (status == VP8_STATUS_OK) return;
  const TPictureFault kind = status == VP8_STATUS_NOT_ENOUGH_DATA       ? TPictureFault::Truncated
                             : status == VP8_STATUS_OUT_OF_MEMORY       ? TPictureFault::OutOfMemory
                             : status == VP8_STATUS_UNSUPPORTED_FEATURE ? TPictureFault::Unsupported
                                                                        : TPictureFault::BadHeader;
  Fail(kind, StatusText(status));
}

struct DemuxFree {
  void operator()(WebPDemuxer* d) const noexcept { WebPDemuxDelete(d); }
};
using Demuxer = std::unique_ptr<WebPDemuxer, DemuxFree>;

// The file's chunks; empty for a file the demuxer cannot walk whole.
Demuxer Demux(const std::vector<std::uint8_t>& bytes) {
  const WebPData data{bytes.data(), bytes.size()};
  return Demuxer(WebPDemux(&data));
}

// The first chunk of that kind ("" when there is none or it is too large).
std::vector<std::uint8_t> Chunk(const WebPDemuxer* demux, const char* fourcc) {
  WebPChunkIterator chunk;
  if (!demux || !WebPDemuxGetChunk(demux, fourcc, 1, &chunk)) return {};
  std::vector<std::uint8_t> out;
  if (chunk.chunk.size <= kMaxMetadataBlock) out.assign(chunk.chunk.bytes, chunk.chunk.bytes + chunk.chunk.size);
  WebPDemuxReleaseChunkIterator(&chunk);
  return out;
}

int Orientation(const WebPDemuxer* demux) {
  const std::vector<std::uint8_t> exif = Chunk(demux, "EXIF");
  return ExifOrientation(exif.data(), exif.size());
}

TPictureMetadata FileMetadata(const WebPDemuxer* demux) {
  TPictureMetadata m;
  m.icc = Chunk(demux, "ICCP");
  const std::vector<std::uint8_t> exif = Chunk(demux, "EXIF");
  m.exif = KeptExif(exif.data(), exif.size());
  m.xmp = Chunk(demux, "XMP ");
  return m;
}

// A still picture, decoded into the bitmap's bottom-up rows (libwebp's
// flip writes the first row last).
void DecodeStill(const std::vector<std::uint8_t>& bytes, TBitmap& bmp) {
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) Fail(TPictureFault::Unsupported, "libwebp version mismatch");
  Check(WebPGetFeatures(bytes.data(), bytes.size(), &config.input));
  bmp.Allocate(config.input.width, config.input.height, TPixelFormat::pf24bit);
  config.options.flip = 1;
  config.output.colorspace = MODE_BGR;
  config.output.is_external_memory = 1;
  config.output.u.RGBA.rgba = bmp.ScanLine(bmp.Height() - 1);
  config.output.u.RGBA.stride = static_cast<int>(bmp.RowBytes());
  config.output.u.RGBA.size = bmp.RowBytes() * static_cast<std::size_t>(bmp.Height());
  const VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
  WebPFreeDecBuffer(&config.output);
  Check(status);
}

// The first frame of an animation, composed on its canvas.
void DecodeFirstFrame(const std::vector<std::uint8_t>& bytes, TBitmap& bmp) {
  WebPAnimDecoderOptions options;
  if (!WebPAnimDecoderOptionsInit(&options)) Fail(TPictureFault::Unsupported, "libwebp version mismatch");
  options.color_mode = MODE_BGRA;
  options.use_threads = 0;
  const WebPData data{bytes.data(), bytes.size()};
  const std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> decoder(WebPAnimDecoderNew(&data, &options),
                                                                             WebPAnimDecoderDelete);
  WebPAnimInfo info;
  if (!decoder || !WebPAnimDecoderGetInfo(decoder.get(), &info)) Fail(TPictureFault::BadHeader, "bad animation");
  std::uint8_t* canvas = nullptr;
  int timestamp = 0;
  bmp.Allocate(static_cast<int>(info.canvas_width), static_cast<int>(info.canvas_height), TPixelFormat::pf24bit);
  if (!WebPAnimDecoderGetNext(decoder.get(), &canvas, &timestamp)) Fail(TPictureFault::BadHeader, "bad frame");
  for (int y = 0; y < bmp.Height(); ++y) {
    const std::uint8_t* in = canvas + std::size_t{4} * info.canvas_width * y;
    std::uint8_t* out = bmp.ScanLine(y);
    for (std::uint32_t x = 0; x < info.canvas_width; ++x) std::memcpy(out + 3 * x, in + 4 * x, 3);
  }
}

void DecodeWebp(const ByteSource& src, TBitmap& out) {
  const std::vector<std::uint8_t> bytes = ReadAll(src);
  WebPBitstreamFeatures features;
  Check(WebPGetFeatures(bytes.data(), bytes.size(), &features));
  // An animation's canvas may be far larger than its frames, and the library
  // reserves and clears it whole, twice (4 bytes a pixel each): the size
  // limit, with those buffers counted, comes first. Like an RLE bitmap, a
  // canvas can claim a huge picture in a few bytes, so it gets the same
  // smaller cap.
  const bool animation = features.has_animation;
  const std::uint64_t canvasBytes = animation ? 8 * std::uint64_t(features.width) * std::uint64_t(features.height) : 0;
  RequirePictureSize(std::uint64_t(features.width), std::uint64_t(features.height), 24, canvasBytes,
                     animation ? kMaxRlePixels : kMaxPixels);
  TBitmap bmp;
  if (features.has_animation)
    DecodeFirstFrame(bytes, bmp);
  else
    DecodeStill(bytes, bmp);
  MakeGreyWhenAllGrey(bmp);
  const Demuxer demux = Demux(bytes);
  ApplyOrientation(bmp, Orientation(demux.get()));
  bmp.SetMetadata(FileMetadata(demux.get()));
  out = std::move(bmp);
}

TPictureInfo DescribeWebp(const ByteSource& src) {
  const std::vector<std::uint8_t> bytes = ReadAll(src);
  WebPBitstreamFeatures features;
  Check(WebPGetFeatures(bytes.data(), bytes.size(), &features));
  const Demuxer demux = Demux(bytes);
  TPictureInfo info;
  info.format = TPictureFormat::Webp;
  info.headerKind = features.format == 2 ? "lossless" : "lossy";
  info.compression = features.format == 2 ? "VP8L" : "VP8";
  info.bitsPerPixel = features.has_alpha ? 32 : 24;
  info.topDown = true;
  info.orientation = Orientation(demux.get());
  info.metadata = FileMetadata(demux.get());
  if (features.has_animation && demux)
    info.note = "animation of " + std::to_string(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT)) +
                " frames; the first is read";
  info.width = features.width;
  info.height = features.height;
  return info;
}

bool RecognisesWebp(const std::uint8_t* head, std::size_t n) {
  return n >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WEBP", 4) == 0;
}

const char* EncodingErrorText(WebPEncodingError error) {
  switch (error) {
    case VP8_ENC_ERROR_OUT_OF_MEMORY:
    case VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY:
      return "out of memory";
    case VP8_ENC_ERROR_BAD_DIMENSION:
      return "picture too large for WebP";
    case VP8_ENC_ERROR_FILE_TOO_BIG:
      return "file too big for WebP";
    default:
      return "encoding failed";
  }
}

// The encoded picture with the metadata's chunks added by libwebpmux.
void WriteWithChunks(const WebPData& picture, const TPictureMetadata& m, IFileSink& sink) {
  const std::unique_ptr<WebPMux, void (*)(WebPMux*)> mux(WebPMuxCreate(&picture, 0), WebPMuxDelete);
  if (!mux) Fail(TPictureFault::OutOfMemory, "out of memory");
  const auto add = [&](const char* fourcc, const std::vector<std::uint8_t>& bytes) {
    const WebPData data{bytes.data(), bytes.size()};
    if (!bytes.empty() && WebPMuxSetChunk(mux.get(), fourcc, &data, 1) != WEBP_MUX_OK)
      Fail(TPictureFault::Unsupported, "cannot add a metadata chunk");
  };
  add("ICCP", m.icc);
  add("EXIF", m.exif);
  add("XMP ", m.xmp);
  WebPData out{nullptr, 0};
  if (WebPMuxAssemble(mux.get(), &out) != WEBP_MUX_OK) Fail(TPictureFault::Unsupported, "cannot assemble the file");
  const std::unique_ptr<WebPData, void (*)(WebPData*)> owned(&out, WebPDataClear);
  sink.Write(out.bytes, out.size);
}

std::string WebpRefusal(const TBitmap& bitmap) {
  if (bitmap.Empty()) return "WebP has no picture of 0 pixels";
  if (bitmap.Width() > WEBP_MAX_DIMENSION || bitmap.Height() > WEBP_MAX_DIMENSION)
    return "WebP holds at most " + std::to_string(WEBP_MAX_DIMENSION) + " x " + std::to_string(WEBP_MAX_DIMENSION) +
           " pixels";
  return "";
}

void EncodeWebp(const TBitmap& bitmap, IFileSink& sink) {
  if (const std::string why = WebpRefusal(bitmap); !why.empty()) Fail(TPictureFault::Unsupported, why);
  TBitmap converted;
  const TBitmap& rgb = As24Bit(bitmap, converted);
  WebPConfig config;
  if (!WebPConfigInit(&config) || !WebPConfigLosslessPreset(&config, kWriteLevel))
    Fail(TPictureFault::Unsupported, "libwebp version mismatch");
  config.lossless = 1;
  config.exact = 1;
  WebPPicture picture;
  if (!WebPPictureInit(&picture)) Fail(TPictureFault::Unsupported, "libwebp version mismatch");
  const std::unique_ptr<WebPPicture, void (*)(WebPPicture*)> owned(&picture, WebPPictureFree);
  picture.use_argb = 1;
  picture.width = rgb.Width();
  picture.height = rgb.Height();
  // The rows lie bottom-up: from the top row on, each is one stride lower.
  if (!WebPPictureImportBGR(&picture, rgb.ScanLine(0), -static_cast<int>(rgb.RowBytes())))
    Fail(TPictureFault::OutOfMemory, EncodingErrorText(picture.error_code));
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  const std::unique_ptr<WebPMemoryWriter, void (*)(WebPMemoryWriter*)> written(&writer, WebPMemoryWriterClear);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  if (!WebPEncode(&config, &picture)) Fail(TPictureFault::Unsupported, EncodingErrorText(picture.error_code));
  if (bitmap.Metadata().Empty())
    sink.Write(writer.mem, writer.size);
  else
    WriteWithChunks({writer.mem, writer.size}, bitmap.Metadata(), sink);
}

std::vector<std::uint8_t> EncodeLossyWebp(const TBitmap& bitmap, int quality) {
  if (bitmap.Empty()) Fail(TPictureFault::Unsupported, WebpRefusal(bitmap));
  if (bitmap.Width() > WEBP_MAX_DIMENSION || bitmap.Height() > WEBP_MAX_DIMENSION)
    Fail(TPictureFault::Unsupported, "the picture is too large for WebP");
  TBitmap converted;
  const TBitmap& rgb = As24Bit(bitmap, converted);
  // What WebPEncodeBGR does: the default preset at that quality, the
  // picture in YUV.
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, static_cast<float>(quality)) || !WebPPictureInit(&picture))
    Fail(TPictureFault::Unsupported, "libwebp version mismatch");
  const std::unique_ptr<WebPPicture, void (*)(WebPPicture*)> owned(&picture, WebPPictureFree);
  picture.use_argb = 0;
  picture.width = rgb.Width();
  picture.height = rgb.Height();
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  const std::unique_ptr<WebPMemoryWriter, void (*)(WebPMemoryWriter*)> written(&writer, WebPMemoryWriterClear);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  // The rows lie bottom-up: from the top row on, each is one stride lower.
  if (!WebPPictureImportBGR(&picture, rgb.ScanLine(0), -static_cast<int>(rgb.RowBytes())) ||
      !WebPEncode(&config, &picture))
    Fail(picture.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY ? TPictureFault::OutOfMemory : TPictureFault::Unsupported,
         "the encoder failed");
  return {writer.mem, writer.mem + writer.size};
}

}  // namespace

const TPictureCodec& WebpCodec() {
  static const TPictureCodec codec{TPictureFormat::Webp, RecognisesWebp, DecodeWebp,     DescribeWebp,
                                   EncodeWebp,           WebpRefusal,    EncodeLossyWebp};
  return codec;
}

}  // namespace tessaly
