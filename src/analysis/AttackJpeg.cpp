// jpeg:Q through libjpeg-turbo in memory, with the settings any tool on the
// library gets from jpeg_set_defaults and jpeg_set_quality(Q, TRUE): 4:2:0,
// JDCT_ISLOW, baseline, no optimisation; decoded with the library's defaults.
// BGR in and out only spares the copy: the colour conversion is the same.
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "analysis/Attacks.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

// libjpeg reports failure by calling error_exit, which must not return: it
// jumps back to the call below. Nothing with a destructor lives between the
// setjmp and the library's frames.
struct TJpegFailure {
  jpeg_error_mgr manager;
  std::jmp_buf back;
  char text[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info) {
  auto* failure = reinterpret_cast<TJpegFailure*>(info->err);
  (*info->err->format_message)(info, failure->text);
  std::longjmp(failure->back, 1);
}

// Returns false with failure.text set when the library gave up.
bool Encode(const TAttackPicture& p, int quality, unsigned char** out, unsigned long* size, TJpegFailure& failure) {
  jpeg_compress_struct c;
  c.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = OnJpegError;
  if (setjmp(failure.back)) {
    jpeg_destroy_compress(&c);
    return false;
  }
  jpeg_create_compress(&c);
  jpeg_mem_dest(&c, out, size);
  c.image_width = static_cast<JDIMENSION>(p.Width());
  c.image_height = static_cast<JDIMENSION>(p.Height());
  c.input_components = 3;
  c.in_color_space = JCS_EXT_BGR;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(p.Row(static_cast<int>(c.next_scanline)));
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return true;
}

bool Decode(const unsigned char* data, unsigned long size, TAttackPicture& p, TJpegFailure& failure) {
  jpeg_decompress_struct d;
  d.err = jpeg_std_error(&failure.manager);
  failure.manager.error_exit = OnJpegError;
  if (setjmp(failure.back)) {
    jpeg_destroy_decompress(&d);
    return false;
  }
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, data, size);
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&d);
  if (d.output_width != static_cast<JDIMENSION>(p.Width()) || d.output_height != static_cast<JDIMENSION>(p.Height()) ||
      d.output_components != 3) {
    std::snprintf(failure.text, sizeof failure.text, "the decoded picture has another size");
    jpeg_destroy_decompress(&d);
    return false;
  }
  while (d.output_scanline < d.output_height) {
    JSAMPROW row = p.Row(static_cast<int>(d.output_scanline));
    jpeg_read_scanlines(&d, &row, 1);
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  return true;
}

}  // namespace

void JpegRoundTrip(const TAttackPicture& marked, int quality, TAttackPicture& attacked) {
  attacked.Resize(marked.Width(), marked.Height());
  if (marked.Bytes() == 0) return;
  // JPEG sides stop at 65500 pixels.
  if (marked.Width() > JPEG_MAX_DIMENSION || marked.Height() > JPEG_MAX_DIMENSION)
    throw EPlatformError("jpeg: the picture is too large for JPEG");
  TJpegFailure failure{};
  unsigned char* file = nullptr;
  unsigned long size = 0;
  const bool ok = Encode(marked, quality, &file, &size, failure) && Decode(file, size, attacked, failure);
  std::free(file);
  if (!ok) throw EPlatformError(std::string("jpeg: ") + failure.text);
}

}  // namespace tessaly
