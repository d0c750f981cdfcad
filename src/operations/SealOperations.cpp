/*
 * Seals a picture, checks a seal, and draws the changed places as a map. RunSeal and RunSealCheck
 * each work in one go, with cancel polled between their steps, and RunSealCheck uses
 * SealMapPicture for its map. SealMapOver draws from a finished check in the same way, but over
 * the picture itself.
 */
#include "operations/SealOperations.h"

#include "analysis/Wholeness.h"
#include "engine/CryptEngine.h"
#include "engine/PixelValues.h"
#include "operations/Validation.h"
#include "pictures/CodecSupport.h"

namespace tessaly {

TSealResult RunSeal(TSealRequest request, IProgress* progress) {
  StopIfCancelled(progress);
  // Key and block size are checked before the picture is converted, so a bad request costs little.
  const std::string key = CheckedKey(std::move(request.Key));
  const int block = CheckedSealBlock(request.BlockSize);
  // At 24 bits once: the seal is made on, and measured against, this picture.
  TBitmap& picture = request.Picture;
  if (picture.PixelFormat() != TPixelFormat::pf24bit) picture.SetPixelFormat(TPixelFormat::pf24bit);
  if (const std::string why = SealSizeRefusal(picture.Width(), picture.Height(), block); !why.empty())
    throw ERefused(why);
  TSealResult r;
  // The seal is written into this copy, so that picture keeps the unsealed pixels Compare needs.
  r.Sealed = picture;
  TSealReport report;
  try {
    report = SealPicture(r.Sealed, key, TSealOptions{block});
  } catch (const ESealRefusal& e) {
    throw ERefused(e.what());
  }
  StopIfCancelled(progress);
  r.Figures = Compare(picture, r.Sealed);
  r.BlockSize = report.BlockSize;
  r.RestorableShare = report.RestorableShare;
  r.FullQualityShare = report.FullQualityShare;
  return r;
}

TBitmap SealMapPicture(const TSealCheck& check, int width, int height) {
  TBitmap map;
  map.Allocate(width, height, TPixelFormat::pf8bit);
  // Pixels are indexes into the palette, so it must be the grey one for 0 and 255 to show as black
  // and white.
  map.SetPalette(GreyPalette());
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = map.ScanLine(y);
    for (int x = 0; x < width; ++x) row[x] = check.PixelChanged(x, y) ? 255 : 0;
  }
  return map;
}

TBitmap SealMapOver(const TSealCheck& check, const TBitmap& picture) {
  // A copy, as the conversion to 24 bits must not touch the caller's picture.
  TBitmap rgb = picture;
  if (rgb.PixelFormat() != TPixelFormat::pf24bit) rgb.SetPixelFormat(TPixelFormat::pf24bit);
  TBitmap map;
  map.Allocate(rgb.Width(), rgb.Height(), TPixelFormat::pf24bit);
  for (int y = 0; y < rgb.Height(); ++y) {
    const std::uint8_t* s = rgb.ScanLine(y);
    std::uint8_t* m = map.ScanLine(y);
    for (int x = 0; x < rgb.Width(); ++x, s += 3, m += 3) {
      if (check.PixelChanged(x, y)) {
        // Rows hold B, G, R.
        m[0] = kChangedPixelRgb[2], m[1] = kChangedPixelRgb[1], m[2] = kChangedPixelRgb[0];
      } else {
        // Halving keeps the unchanged parts dark, so the changed ones stand out: a grey level of
        // 200 is drawn as 100.
        m[0] = m[1] = m[2] = static_cast<std::uint8_t>(GreyLevel(s[2], s[1], s[0]) / 2);
      }
    }
  }
  return map;
}

std::string SealedSourceWarning(const TBitmap& source) {
  // Only the default key is tried, so a seal made with another key brings no warning.
  if (!HoldsSeal(source, kRobustDefaultKey)) return {};
  return "the source holds a seal (made with the public key); the hidden bits share its low bits, so the marked "
         "picture's seal no longer holds. Seal after Encrypt, or make a robust mark instead";
}

TSealCheckResult RunSealCheck(TSealCheckRequest request, IProgress* progress) {
  StopIfCancelled(progress);
  const std::string key = CheckedKey(std::move(request.Key));
  TSealCheckResult r;
  r.Check = CheckSeal(request.Picture, key);
  StopIfCancelled(progress);
  if (request.WantMap && r.Check.Sealed)
    r.Map = SealMapPicture(r.Check, request.Picture.Width(), request.Picture.Height());
  // Dropped last, since the restored picture would otherwise stay in memory as long as the result
  // does.
  if (!request.WantRestored) r.Check.Restored = TBitmap();
  return r;
}

}  // namespace tessaly
