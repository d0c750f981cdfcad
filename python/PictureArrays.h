// Pictures as numpy arrays: (H, W, 3) uint8 R, G, B rows from the top, or
// (H, W) uint8 grey, to and from TBitmap's 24-bit B, G, R rows bottom-up.
// Checking an array and making a new one need the GIL; moving the pixels
// does not, so long conversions run with it released.
#pragma once

#include <pybind11/numpy.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/CarrierBits.h"
#include "pictures/Bitmap.h"

namespace tessaly::python {

// The memory of a picture array, checked: any strides, even negative ones.
struct TArrayPixels {
  const std::uint8_t* data = nullptr;
  int height = 0, width = 0;
  bool grey = false;
  pybind11::ssize_t rowStride = 0, pixelStride = 0, channelStride = 0;
};

// What np.asarray makes of value without copying (an array as it is, a PIL
// picture, a memoryview, anything with the buffer or array interface);
// TypeError saying what a picture is for anything else (a list, None).
pybind11::array ArrayLike(const pybind11::object& value);

// Throws TypeError saying what is expected for any other dtype or shape
// (an alpha channel: drop it with a[..., :3]); a picture past TBitmap's
// limits is "Out of memory", as loading one is, with the limit.
TArrayPixels PixelsOf(const pybind11::array& array);

// The picture as a 24-bit TBitmap, written straight into its rows.
TBitmap BitmapOf(const TArrayPixels& pixels);

// A new array owning its memory, filled from the picture without a copy in
// between: (H, W, 3) R, G, B, or with grey (H, W) holding one channel of a
// picture whose channels are equal (a watermark got back, a bit plane).
pybind11::array_t<std::uint8_t> ArrayOf(const TBitmap& bitmap, bool grey = false);
// An (H, W) array of the picture's grey levels as a watermark is read
// (GreyLevels): a grey picture gives its own levels back.
pybind11::array_t<std::uint8_t> GreyArrayOf(const TBitmap& bitmap);
// The same (H, W, 3) array from a result no one else holds: its rows are
// turned into the array's order in their own memory, which the array then
// owns (a capsule holds the picture), so that no new block is allocated and
// filled. Anything else is copied as above.
pybind11::array_t<std::uint8_t> ArrayOf(std::shared_ptr<const TBitmap> bitmap);

// The marked picture of a source array written into out, an (H, W, 3)
// C-contiguous block: its pixels with Encrypt's changes written over them,
// without going through a TBitmap's layout and back. Needs no GIL.
void WriteMarkedPixels(const TArrayPixels& source, const std::vector<TCarrierChange>& changes, std::uint8_t* out);

}  // namespace tessaly::python
