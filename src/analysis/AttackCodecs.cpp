// The attacks of lossy compression: the marked picture written as a JPEG or
// WebP file by the picture files' codecs, in memory, and read back by them.
#include <string>
#include <vector>

#include "analysis/AttackReshape.h"
#include "analysis/Attacks.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

// A failure names the attack ("jpeg: ..."); memory running out stays
// "Out of memory".
void RoundTrip(const TAttackPicture& marked, TPictureFormat format, int quality, const char* attack,
               TAttackPicture& attacked) {
  try {
    const std::vector<std::uint8_t> file = EncodeLossyPicture(marked.ToBitmap(), format, quality);
    TBitmap decoded;
    decoded.LoadFromMemory(file.data(), file.size());
    if (decoded.Width() != marked.Width() || decoded.Height() != marked.Height())
      throw EPlatformError("the decoded picture has another size");
    attacked.Assign(decoded);
  } catch (const EPlatformError& e) {
    if (e.Message() == msg::kOutOfMemory) throw;
    throw EPlatformError(std::string(attack) + ": " + e.Message(), e.Reason());
  }
}

}  // namespace

void JpegRoundTrip(const TAttackPicture& marked, int quality, TAttackPicture& attacked) {
  if (marked.Bytes() == 0) return attacked.Resize(marked.Width(), marked.Height());
  RoundTrip(marked, TPictureFormat::Jpeg, quality, "jpeg", attacked);
}

TAttackPicture WebpRoundTrip(const TAttackPicture& marked, int quality) {
  TAttackPicture attacked(marked.Width(), marked.Height());
  if (marked.Bytes() > 0) RoundTrip(marked, TPictureFormat::Webp, quality, "webp", attacked);
  return attacked;
}

}  // namespace tessaly
