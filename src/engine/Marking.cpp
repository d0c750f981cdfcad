#include "engine/Marking.h"

#include "engine/CryptEngine.h"
#include "records/RecordList.h"

namespace tessaly {

namespace {

TMarking Run(bool encrypt, TBitmap source, TBitmap second, IBusyIndicator* busy) {
  TRecordList unsort, sort, newPicture;
  TSilentBusyIndicator silent;
  TCryptEngine engine(unsort, sort, newPicture, busy ? *busy : silent);
  engine.KeepRecordLists(false);
  engine.SetSource(std::move(source));
  if (encrypt)
    engine.SetWatermark(std::move(second));
  else
    engine.SetEmbedded(std::move(second));
  encrypt ? engine.Encrypt() : engine.Decrypt();  // refusals are thrown before any work
  return {engine.SharedPicture(TPictureKind::Source), engine.SharedPicture(TPictureKind::Watermark),
          engine.SharedPicture(TPictureKind::Embedded), engine.SharedPicture(TPictureKind::Extracted)};
}

}  // namespace

TMarking MarkPicture(TBitmap source, TBitmap watermark, IBusyIndicator* busy) {
  return Run(true, std::move(source), std::move(watermark), busy);
}

TMarking ExtractWatermark(TBitmap source, TBitmap marked, IBusyIndicator* busy) {
  return Run(false, std::move(source), std::move(marked), busy);
}

}  // namespace tessaly
