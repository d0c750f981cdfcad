#include "PictureArrays.h"

#include <climits>
#include <string>

#include "platform/Error.h"

namespace py = pybind11;

namespace tessaly::python {

TArrayPixels PixelsOf(const py::array& array) {
  const py::dtype type = array.dtype();
  const bool bytes = type.kind() == 'u' && type.itemsize() == 1;
  const bool rgb = array.ndim() == 3 && array.shape(2) == 3;
  if (!bytes || !(rgb || array.ndim() == 2)) {
    std::string text = "a picture is a uint8 array of shape (H, W, 3), R, G, B, or (H, W), grey; this one is " +
                       std::string(py::str(type.attr("name"))) + " of shape " +
                       std::string(py::str(array.attr("shape")));
    if (array.ndim() == 3 && array.shape(2) == 4) text += ": drop its alpha channel with a[..., :3]";
    throw py::type_error(text);
  }
  // TBitmap's sides are ints; anything near that is far past its pixel limit.
  if (array.shape(0) > INT_MAX || array.shape(1) > INT_MAX) throw EPlatformError(msg::kOutOfMemory);
  TArrayPixels p;
  p.data = static_cast<const std::uint8_t*>(array.data());
  p.height = static_cast<int>(array.shape(0));
  p.width = static_cast<int>(array.shape(1));
  p.grey = !rgb;
  p.rowStride = array.strides(0);
  p.pixelStride = array.strides(1);
  p.channelStride = rgb ? array.strides(2) : 0;
  return p;
}

TBitmap BitmapOf(const TArrayPixels& p) {
  TBitmap bitmap;
  bitmap.Allocate(p.width, p.height, TPixelFormat::pf24bit);
  const py::ssize_t ps = p.pixelStride, cs = p.channelStride;
  for (int y = 0; y < p.height; ++y) {
    const std::uint8_t* in = p.data + y * p.rowStride;
    std::uint8_t* out = bitmap.ScanLine(y);
    if (p.grey) {
      for (int x = 0; x < p.width; ++x, out += 3) out[0] = out[1] = out[2] = in[x * ps];
    } else if (ps == 3 && cs == 1) {  // rows of a C-contiguous array, or of a slice of rows
      for (int x = 0; x < p.width; ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    } else {
      for (int x = 0; x < p.width; ++x, in += ps, out += 3) {
        out[0] = in[2 * cs];
        out[1] = in[cs];
        out[2] = in[0];
      }
    }
  }
  return bitmap;
}

py::array_t<std::uint8_t> ArrayOf(const TBitmap& bitmap, bool grey) {
  const py::ssize_t h = bitmap.Height(), w = bitmap.Width();
  py::array_t<std::uint8_t> array(grey ? std::vector<py::ssize_t>{h, w} : std::vector<py::ssize_t>{h, w, 3});
  std::uint8_t* out = array.mutable_data();
  const py::gil_scoped_release release;
  TBitmap copy;
  const TBitmap& b = As24Bit(bitmap, copy);
  for (int y = 0; y < b.Height(); ++y) {
    const std::uint8_t* in = b.ScanLine(y);
    if (grey) {
      for (int x = 0; x < b.Width(); ++x, in += 3) *out++ = in[0];
    } else {
      for (int x = 0; x < b.Width(); ++x, in += 3, out += 3) {
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
      }
    }
  }
  return array;
}

}  // namespace tessaly::python
