#include "engine/Marking.h"

#include "engine/CryptEngine.h"
#include "records/RecordList.h"

namespace tessaly {

namespace {

// An engine without lists, given the pair of pictures of a pass.
template <class F>
auto WithEngine(bool encrypt, TBitmap source, TBitmap second, IBusyIndicator* busy, F&& f) {
  TRecordList unsort, sort, newPicture;
  TSilentBusyIndicator silent;
  TCryptEngine engine(unsort, sort, newPicture, busy ? *busy : silent);
  engine.KeepRecordLists(false);
  engine.SetSource(std::move(source));
  if (encrypt)
    engine.SetWatermark(std::move(second));
  else
    engine.SetEmbedded(std::move(second));
  return f(engine);
}

TMarking Run(bool encrypt, TBitmap source, TBitmap second, IBusyIndicator* busy) {
  return WithEngine(encrypt, std::move(source), std::move(second), busy, [encrypt](TCryptEngine& engine) {
    encrypt ? engine.Encrypt() : engine.Decrypt();  // refusals are thrown before any work
    return TMarking{engine.SharedPicture(TPictureKind::Source), engine.SharedPicture(TPictureKind::Watermark),
                    engine.SharedPicture(TPictureKind::Embedded), engine.SharedPicture(TPictureKind::Extracted),
                    engine.WatermarkIsGrey()};
  });
}

}  // namespace

TMarking MarkPicture(TBitmap source, TBitmap watermark, IBusyIndicator* busy) {
  return Run(true, std::move(source), std::move(watermark), busy);
}

TMarking ExtractWatermark(TBitmap source, TBitmap marked, IBusyIndicator* busy) {
  return Run(false, std::move(source), std::move(marked), busy);
}

std::vector<TCarrierChange> MarkedCarriers(TBitmap source, TBitmap watermark) {
  return WithEngine(true, std::move(source), std::move(watermark), nullptr,
                    [](const TCryptEngine& engine) { return engine.CarrierChanges(); });
}

}  // namespace tessaly
