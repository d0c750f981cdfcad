#include "PictureArrays.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

#include "engine/CryptEngine.h"
#include "platform/Error.h"
#include "platform/WorkPool.h"

namespace py = pybind11;

namespace tessaly::python {

namespace {

// One row of R, G, B pixels as B, G, R (and back: the order is its own
// inverse); in and out may be the same row.
void SwapRedBlueScalar(const std::uint8_t* in, std::uint8_t* out, int width) {
  for (int x = 0; x < width; ++x, in += 3, out += 3) {
    const std::uint8_t first = in[0];
    out[1] = in[1];
    out[0] = in[2];
    out[2] = first;
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Four pixels a step in a 16-byte register. Each step also writes the 4
// bytes after its 12 unchanged; the next step or the tail writes them again,
// so the row comes out whole, in place too.
__attribute__((target("ssse3"))) void SwapRedBlueSsse3(const std::uint8_t* in, std::uint8_t* out, int width) {
  const __m128i order = _mm_setr_epi8(2, 1, 0, 5, 4, 3, 8, 7, 6, 11, 10, 9, 12, 13, 14, 15);
  int x = 0;
  for (; x + 6 <= width; x += 4) {  // 3x + 16 <= 3 width: the load stays in the row
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * x), _mm_shuffle_epi8(v, order));
  }
  SwapRedBlueScalar(in + 3 * x, out + 3 * x, width - x);
}
#endif

// The conversion is as much work as the marking's own copies of the
// picture: done a byte at a time it adds half again to an Encrypt.
void SwapRedBlue(const std::uint8_t* in, std::uint8_t* out, int width) {
#if defined(__x86_64__) || defined(__i386__)
  static const bool ssse3 = __builtin_cpu_supports("ssse3");
  if (ssse3) return SwapRedBlueSsse3(in, out, width);
#endif
  SwapRedBlueScalar(in, out, width);
}

// Calls rows(begin, end) for bands of rows that together make 0 to count - 1.
// A photo's conversion is a pass over tens of megabytes that two cores go
// through in well under the time of one; a small picture's is not worth a
// thread.
void ForRowBands(int count, int width, const std::function<void(int, int)>& rows) {
  constexpr int kBand = 64;
  constexpr long long kOneThread = 1 << 20;  // pixels
  if (static_cast<long long>(count) * width < kOneThread) return rows(0, count);
  ShareItems(static_cast<std::size_t>((count + kBand - 1) / kBand), {}, [&](std::size_t band) {
    const int begin = static_cast<int>(band) * kBand;
    rows(begin, std::min(count, begin + kBand));
  });
}

}  // namespace

py::array ArrayLike(const py::object& value) {
  if (py::isinstance<py::array>(value)) return py::reinterpret_borrow<py::array>(value);
  const auto has = [&](const char* name) { return py::hasattr(value, name); };
  if (PyObject_CheckBuffer(value.ptr()) || has("__array_interface__") || has("__array__")) {
    // np.asarray copies neither a buffer nor an array interface; __array__
    // hands over the array its owner made.
    py::object array = py::module_::import("numpy").attr("asarray")(value);
    if (py::isinstance<py::array>(array)) return array;
  }
  throw py::type_error(
      "a picture is a numpy array (or what np.asarray takes: a PIL picture, a memoryview) or "
      "the path of a picture file, not " +
      std::string(py::str(py::type::handle_of(value).attr("__name__"))));
}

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
  // A side of 0 counts 1, as for a file.
  const auto side = [](py::ssize_t n) { return static_cast<std::uint64_t>(std::max<py::ssize_t>(n, 1)); };
  if (array.shape(0) > INT_MAX || array.shape(1) > INT_MAX || side(array.shape(0)) * side(array.shape(1)) > kMaxPixels)
    throw EPlatformError(msg::kOutOfMemory, "a picture has at most " + std::to_string(kMaxPixels) +
                                                " pixels, this one " + std::to_string(array.shape(0)) + " x " +
                                                std::to_string(array.shape(1)));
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
  ForRowBands(p.height, p.width, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* in = p.data + y * p.rowStride;
      std::uint8_t* out = bitmap.ScanLine(y);
      if (p.grey) {
        for (int x = 0; x < p.width; ++x, out += 3) out[0] = out[1] = out[2] = in[x * ps];
      } else if (ps == 3 && cs == 1) {  // rows of a C-contiguous array, or of a slice of rows
        SwapRedBlue(in, out, p.width);
      } else {
        for (int x = 0; x < p.width; ++x, in += ps, out += 3) {
          out[0] = in[2 * cs];
          out[1] = in[cs];
          out[2] = in[0];
        }
      }
    }
  });
  return bitmap;
}

py::array_t<std::uint8_t> ArrayOf(const TBitmap& bitmap, bool grey) {
  const py::ssize_t h = bitmap.Height(), w = bitmap.Width();
  py::array_t<std::uint8_t> array(grey ? std::vector<py::ssize_t>{h, w} : std::vector<py::ssize_t>{h, w, 3});
  std::uint8_t* out = array.mutable_data();
  const py::gil_scoped_release release;
  TBitmap copy;
  const TBitmap& b = As24Bit(bitmap, copy);
  const std::size_t rowBytes = (grey ? 1 : 3) * static_cast<std::size_t>(b.Width());
  ForRowBands(b.Height(), b.Width(), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* in = b.ScanLine(y);
      std::uint8_t* row = out + y * rowBytes;
      if (grey) {
        for (int x = 0; x < b.Width(); ++x, in += 3) row[x] = in[0];
      } else {
        SwapRedBlue(in, row, b.Width());
      }
    }
  });
  return array;
}

py::array_t<std::uint8_t> GreyArrayOf(const TBitmap& bitmap) {
  auto levels = std::make_unique<std::vector<std::uint8_t>>();
  {
    const py::gil_scoped_release release;
    *levels = GreyLevels(bitmap);
  }
  std::uint8_t* data = levels->data();
  py::capsule owner(levels.get(), [](void* p) { delete static_cast<std::vector<std::uint8_t>*>(p); });
  levels.release();
  return py::array_t<std::uint8_t>(
      {static_cast<py::ssize_t>(bitmap.Height()), static_cast<py::ssize_t>(bitmap.Width())}, data, owner);
}

py::array_t<std::uint8_t> ArrayOf(std::shared_ptr<const TBitmap> bitmap) {
  if (bitmap.use_count() != 1 || bitmap->PixelFormat() != TPixelFormat::pf24bit || bitmap->Empty())
    return ArrayOf(*bitmap);
  // Made by the engine or by value, never const: with the only holder here,
  // nothing reads it as a picture again.
  auto& b = const_cast<TBitmap&>(*bitmap);
  const int h = b.Height(), w = b.Width();
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(w);
  std::uint8_t* const block = b.ScanLine(h - 1);  // rows bottom-up from here, RowBytes() apart
  {
    const py::gil_scoped_release release;
    // Row y from the top and its mirror swap places, each put in R, G, B order.
    ForRowBands(h / 2, w, [&](int begin, int end) {
      std::vector<std::uint8_t> row(rowBytes);
      for (int y = begin; y < end; ++y) {
        std::uint8_t *top = b.ScanLine(y), *bottom = b.ScanLine(h - 1 - y);
        SwapRedBlue(top, row.data(), w);
        SwapRedBlue(bottom, top, w);
        std::memcpy(bottom, row.data(), rowBytes);
      }
    });
    if (h % 2) SwapRedBlue(b.ScanLine(h / 2), b.ScanLine(h / 2), w);
    // Rows from the top now lie RowBytes() apart from the block's start; the
    // array's are 3 W apart, which is no more.
    if (b.RowBytes() != rowBytes)
      for (int y = 1; y < h; ++y) std::memmove(block + y * rowBytes, block + y * b.RowBytes(), rowBytes);
  }
  auto* holder = new std::shared_ptr<const TBitmap>(std::move(bitmap));
  py::capsule owner(holder, [](void* p) { delete static_cast<std::shared_ptr<const TBitmap>*>(p); });
  return py::array_t<std::uint8_t>({static_cast<py::ssize_t>(h), static_cast<py::ssize_t>(w), py::ssize_t{3}}, block,
                                   owner);
}

void WriteMarkedPixels(const TArrayPixels& p, const std::vector<TCarrierChange>& changes, std::uint8_t* out) {
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(p.width);
  const py::ssize_t ps = p.pixelStride, cs = p.channelStride;
  ForRowBands(p.height, p.width, [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const std::uint8_t* in = p.data + y * p.rowStride;
      std::uint8_t* row = out + y * rowBytes;
      if (!p.grey && ps == 3 && cs == 1) {
        std::memcpy(row, in, rowBytes);
      } else {
        for (int x = 0; x < p.width; ++x, in += ps, row += 3) {
          row[0] = in[0];
          row[1] = in[p.grey ? 0 : cs];
          row[2] = in[p.grey ? 0 : 2 * cs];
        }
      }
    }
  });
  for (const TCarrierChange& c : changes) {
    std::uint8_t* pixel = out + 3 * static_cast<std::size_t>(c.Index);
    pixel[0] = c.Colour.red;
    pixel[1] = c.Colour.green;
    pixel[2] = c.Colour.blue;
  }
}

}  // namespace tessaly::python
