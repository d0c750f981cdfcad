// A marked picture made by the engine's own Encrypt, for the analysis tests.
#pragma once

#include "engine/BusyIndicator.h"
#include "engine/CryptEngine.h"
#include "pictures/Bitmap.h"
#include "records/RecordList.h"

namespace tessaly::test {

inline TBitmap EncryptedWith(const TBitmap& source, const TBitmap& watermark) {
  TRecordList unsort, sort, newPicture;
  TSilentBusyIndicator busy;
  TCryptEngine engine(unsort, sort, newPicture, busy);
  engine.SetSource(source);
  engine.SetWatermark(watermark);
  engine.Encrypt();
  return *engine.Embedded();
}

// The picture with one pixel's channels XORed (blue, green, red).
inline TBitmap Flipped(TBitmap b, std::uint32_t position, std::uint8_t blue, std::uint8_t green, std::uint8_t red) {
  std::uint8_t* p = b.ScanLine(static_cast<int>(position / b.Width())) + 3 * (position % b.Width());
  p[0] ^= blue;
  p[1] ^= green;
  p[2] ^= red;
  return b;
}

}  // namespace tessaly::test
