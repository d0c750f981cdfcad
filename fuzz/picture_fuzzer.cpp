// Load any bytes as a picture (built once per format we read; each target's
// seeds keep it on its format's path); what loads must be described with the
// same size, and must write in each lossless format and load back with the
// same colours.
#include <algorithm>
#include <cstdlib>

#include "FuzzChecks.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"

using namespace tessaly;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TBitmap b;
  if (!fuzz::Loads(b, data, size)) {
    try {
      (void)DescribePicture(data, size);
    } catch (const EPlatformError&) {
    }
    return 0;
  }
  const TPictureInfo info = DescribePicture(data, size);
  if (info.width != b.Width() || info.height != b.Height()) std::abort();
  // Keep each run quick (a 650,000-pixel round trip took 12 s under the
  // sanitizers); the decoder has already run on the whole input.
  if (b.Empty() || static_cast<std::uint64_t>(b.Width()) * b.Height() > (1u << 18)) return 0;

  for (const TPictureFormat format : {TPictureFormat::Png, TPictureFormat::Tiff, TPictureFormat::Webp}) {
    if (format != TPictureFormat::Png && static_cast<std::uint64_t>(b.Width()) * b.Height() > (1u << 14)) break;
    const std::vector<std::uint8_t> file = EncodePicture(b, format);
    TBitmap again;
    again.LoadFromMemory(file.data(), file.size());
    fuzz::RequireSameColours(again, b);
  }
  return 0;
}
