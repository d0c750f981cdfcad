// Test pictures written with the format libraries themselves, in memory:
// the reader under test never sees how they were made.
#pragma once

#include <tiffio.h>
#include <unistd.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace tessaly::test {

// Samples in raster order, `channels` per pixel.
struct TSamples {
  int width = 0, height = 0, channels = 0;
  std::vector<std::uint8_t> data;
};

inline TSamples PatternSamples(int width, int height, int channels, unsigned seed = 1) {
  TSamples s{width, height, channels, std::vector<std::uint8_t>(std::size_t(width) * height * channels)};
  for (std::size_t i = 0; i < s.data.size(); ++i)
    s.data[i] = static_cast<std::uint8_t>((i * 37 + seed * 101 + i / 7 * 13) & 0xFF);
  return s;
}

struct TJpegOptions {
  J_COLOR_SPACE space = JCS_YCbCr;  // the file's colour space
  bool progressive = false;
  int quality = 90;
  // Written as APP2 (the library's ICC chunks) and APP1 markers when not empty.
  std::vector<std::uint8_t> icc, exif, xmp;
  bool fullChroma = false;    // every component sampled at every pixel (4:4:4)
  unsigned commentBytes = 0;  // a COM marker of that many zeros (at most 65533)
};

// A JPEG of the samples (1 channel grey, 3 RGB, 4 CMYK as stored).
inline std::vector<std::uint8_t> WriteJpeg(const TSamples& s, const TJpegOptions& o = {}) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &out, &size);
  c.image_width = static_cast<JDIMENSION>(s.width);
  c.image_height = static_cast<JDIMENSION>(s.height);
  c.input_components = s.channels;
  c.in_color_space = s.channels == 1 ? JCS_GRAYSCALE : s.channels == 3 ? JCS_RGB : JCS_CMYK;
  jpeg_set_defaults(&c);
  jpeg_set_colorspace(&c, o.space);
  jpeg_set_quality(&c, o.quality, TRUE);
  if (o.fullChroma)
    for (int i = 0; i < c.num_components; ++i) c.comp_info[i].h_samp_factor = c.comp_info[i].v_samp_factor = 1;
  if (o.progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  if (o.commentBytes) {
    const std::vector<std::uint8_t> zeros(o.commentBytes);
    jpeg_write_marker(&c, JPEG_COM, zeros.data(), o.commentBytes);
  }
  if (!o.icc.empty()) jpeg_write_icc_profile(&c, o.icc.data(), static_cast<unsigned>(o.icc.size()));
  const auto app1 = [&](const char* signature, std::size_t n, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> marker(signature, signature + n);
    marker.insert(marker.end(), body.begin(), body.end());
    jpeg_write_marker(&c, JPEG_APP0 + 1, marker.data(), static_cast<unsigned>(marker.size()));
  };
  if (!o.exif.empty()) app1("Exif\0\0", 6, o.exif);
  if (!o.xmp.empty()) app1("http://ns.adobe.com/xap/1.0/", 29, o.xmp);
  for (int y = 0; y < s.height; ++y) {
    JSAMPROW row = const_cast<JSAMPROW>(s.data.data() + std::size_t(y) * s.width * s.channels);
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::vector<std::uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

// An EXIF block (TIFF structure, big-endian) holding only an orientation.
inline std::vector<std::uint8_t> ExifWithOrientation(int orientation) {
  return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, static_cast<std::uint8_t>(orientation),
          0,   0,   0, 0,  0, 0};
}

// A WebP file with these chunks ({fourcc, bytes}) added by libwebpmux.
inline std::vector<std::uint8_t> WithWebpChunks(
    const std::vector<std::uint8_t>& bytes,
    const std::vector<std::pair<const char*, std::vector<std::uint8_t>>>& chunks) {
  WebPMux* mux = WebPMuxNew();
  const WebPData image{bytes.data(), bytes.size()};
  WebPMuxSetImage(mux, &image, 1);
  for (const auto& [fourcc, body] : chunks) {
    const WebPData chunk{body.data(), body.size()};
    WebPMuxSetChunk(mux, fourcc, &chunk, 1);
  }
  WebPData assembled{};
  WebPMuxAssemble(mux, &assembled);
  std::vector<std::uint8_t> out(assembled.bytes, assembled.bytes + assembled.size);
  WebPDataClear(&assembled);
  WebPMuxDelete(mux);
  return out;
}

// A lossless WebP of 3-channel samples, with an EXIF chunk when exif is not
// empty.
inline std::vector<std::uint8_t> WriteWebp(const TSamples& s, bool lossless = true,
                                           const std::vector<std::uint8_t>& exif = {}) {
  std::uint8_t* out = nullptr;
  const std::size_t size = lossless ? WebPEncodeLosslessRGB(s.data.data(), s.width, s.height, s.width * 3, &out)
                                    : WebPEncodeRGB(s.data.data(), s.width, s.height, s.width * 3, 80, &out);
  std::vector<std::uint8_t> bytes(out, out + size);
  WebPFree(out);
  return exif.empty() ? bytes : WithWebpChunks(bytes, {{"EXIF", exif}});
}

struct TTiffOptions {
  std::uint16_t photometric = PHOTOMETRIC_RGB;
  std::uint16_t bits = 8;
  std::uint16_t samples = 3;  // per pixel, extra ones marked as alpha
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint16_t compression = COMPRESSION_NONE;
  bool tiled = false;
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  std::vector<std::uint16_t> colourMap;  // red, green then blue entries
  std::vector<std::uint8_t> icc, xmp;    // written as their tags when not empty
  std::uint16_t sampleFormat = SAMPLEFORMAT_UINT;
  bool bigTiff = false;  // offsets of 8 bytes
};

// The colour samples of a pixel; further samples are extra (alpha).
inline int TiffColours(std::uint16_t photometric) {
  switch (photometric) {
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_CIELAB:
      return 3;
    case PHOTOMETRIC_SEPARATED:
      return 4;
    default:
      return 1;
  }
}

// A TIFF of raw samples: `raw` holds each row packed as the file stores it
// (contiguous), or each plane's rows one after another (separate).
inline std::vector<std::uint8_t> WriteTiff(int width, int height, const std::vector<std::uint8_t>& raw,
                                           const TTiffOptions& o) {
  char path[] = "/tmp/tessaly-tiff-XXXXXX";
  const int fd = mkstemp(path);
  ::close(fd);
  TIFF* t = TIFFOpen(path, o.bigTiff ? "w8" : "w");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, o.bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, o.samples);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, o.photometric);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, o.planar);
  TIFFSetField(t, TIFFTAG_COMPRESSION, o.compression);
  TIFFSetField(t, TIFFTAG_ORIENTATION, o.orientation);
  TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, o.sampleFormat);
  if (!o.icc.empty()) TIFFSetField(t, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(o.icc.size()), o.icc.data());
  if (!o.xmp.empty()) TIFFSetField(t, TIFFTAG_XMLPACKET, static_cast<std::uint32_t>(o.xmp.size()), o.xmp.data());
  if (o.samples > TiffColours(o.photometric)) {
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  if (!o.colourMap.empty()) {
    const std::size_t n = o.colourMap.size() / 3;
    TIFFSetField(t, TIFFTAG_COLORMAP, o.colourMap.data(), o.colourMap.data() + n, o.colourMap.data() + 2 * n);
  }
  const int planes = o.planar == PLANARCONFIG_SEPARATE ? o.samples : 1;
  const std::size_t rowBytes = (std::size_t(width) * (o.samples / planes) * o.bits + 7) / 8;
  if (o.tiled) {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, 16);
    TIFFSetField(t, TIFFTAG_TILELENGTH, 16);
    std::vector<std::uint8_t> tile(static_cast<std::size_t>(TIFFTileSize(t)));
    const std::size_t tileRow = static_cast<std::size_t>(TIFFTileRowSize(t));
    for (int p = 0; p < planes; ++p)
      for (int y = 0; y < height; y += 16)
        for (int x = 0; x < width; x += 16) {
          std::fill(tile.begin(), tile.end(), 0);
          for (int r = 0; r < 16 && y + r < height; ++r) {
            const std::uint8_t* row = raw.data() + (std::size_t(p) * height + y + r) * rowBytes;
            const std::size_t from = std::size_t(x) * (o.samples / planes) * o.bits / 8;
            std::memcpy(tile.data() + r * tileRow, row + from, std::min(tileRow, rowBytes - from));
          }
          TIFFWriteTile(t, tile.data(), x, y, 0, static_cast<std::uint16_t>(p));
        }
  } else {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, 3);
    for (int p = 0; p < planes; ++p)
      for (int y = 0; y < height; ++y)
        TIFFWriteScanline(t, const_cast<std::uint8_t*>(raw.data() + (std::size_t(p) * height + y) * rowBytes),
                          static_cast<std::uint32_t>(y), static_cast<std::uint16_t>(p));
  }
  TIFFClose(t);
  std::FILE* f = std::fopen(path, "rb");
  std::vector<std::uint8_t> bytes;
  for (int ch; (ch = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<std::uint8_t>(ch));
  std::fclose(f);
  std::remove(path);
  return bytes;
}

}  // namespace tessaly::test
