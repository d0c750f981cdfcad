// The seal's operations, for every front end: seal a picture, and check one
// without the original (seal/Seal.h says what the seal is and can do).
#pragma once

#include <optional>
#include <string>

#include "analysis/Figures.h"
#include "operations/Progress.h"
#include "pictures/Bitmap.h"
#include "robust/RobustMark.h"
#include "seal/Seal.h"

namespace tessaly {

// ---- Seal: a picture sealed with a key.
struct TSealRequest {
  TBitmap Picture;
  std::string Key = std::string(kRobustDefaultKey);  // as the robust mark's: CheckedKey
  int BlockSize = kSealDefaultBlock;
};
struct TSealResult {
  TBitmap Sealed;       // 24-bit; the picture's metadata kept
  TComparison Figures;  // sealed against the picture
  int BlockSize = 0;
  // The largest share of blocks that may be replaced and still be rebuilt
  // (coarsest quality, and every layer): TSealReport's.
  double RestorableShare = 0;
  double FullQualityShare = 0;
};
// ERefused for a block size outside 4 to 32 or a picture too small for it.
TSealResult RunSeal(TSealRequest request, IProgress* progress = nullptr);

// ---- Seal check: whether a picture is whole, where it was changed, and
// the picture with its changed blocks rebuilt.
struct TSealCheckRequest {
  TBitmap Picture;
  std::string Key = std::string(kRobustDefaultKey);
  bool WantMap = false;       // make Map
  bool WantRestored = false;  // keep Check.Restored
};
struct TSealCheckResult {
  TSealCheck Check;  // Restored emptied unless asked for
  // The picture's size, 8-bit grey: 255 where a changed block lies, 0
  // elsewhere; when asked for and a seal was found.
  std::optional<TBitmap> Map;
};
TSealCheckResult RunSealCheck(TSealCheckRequest request, IProgress* progress = nullptr);

// What Encrypt warns of when its source holds a seal made with the public
// key (the hidden bits share the seal's low bits: Encrypt breaks it); "" when
// it holds none.
std::string SealedSourceWarning(const TBitmap& source);

// The tampered blocks of a check as a picture of the checked picture's size.
TBitmap SealMapPicture(const TSealCheck& check, int width, int height);
// The changed blocks drawn over the picture checked, as the tamper map is:
// the picture's grey level halved, changed blocks red (kChangedPixelRgb).
TBitmap SealMapOver(const TSealCheck& check, const TBitmap& picture);

}  // namespace tessaly
