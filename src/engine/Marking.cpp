/*
 * Runs one encrypt or decrypt on an engine that lives just for the call, and returns shared
 * pictures that outlast it. MarkPicture and ExtractWatermark go through Run, which starts the
 * pass; MarkedCarriers uses the same setup but asks for the carrier changes alone. The setup hands
 * both pictures over before the callback runs.
 */
#include "engine/Marking.h"

#include "engine/CryptEngine.h"
#include "records/RecordList.h"

namespace tessaly {

namespace {

// An engine given the pair of pictures of a pass, keeping the lists when
// given them.
template <class F>
auto WithEngine(bool encrypt, TBitmap source, TBitmap second, IBusyIndicator* busy, TPassLists* lists, F&& f) {
  // The local lists and indicator are declared before the engine, so they are destroyed after it
  // and can serve it for its whole life.
  TPassLists none;
  TPassLists& kept = lists ? *lists : none;
  TSilentBusyIndicator silent;
  TCryptEngine engine(kept.Unsort, kept.Sort, kept.NewPicture, busy ? *busy : silent);
  engine.KeepRecordLists(lists != nullptr);
  engine.SetSource(std::move(source));
  if (encrypt)
    engine.SetWatermark(std::move(second));
  else
    engine.SetEmbedded(std::move(second));
  // The result is returned by value and must not point into the engine, which ends here.
  return f(engine);
}

TMarking Run(bool encrypt, TBitmap source, TBitmap second, IBusyIndicator* busy, TPassLists* lists) {
  return WithEngine(encrypt, std::move(source), std::move(second), busy, lists, [encrypt](TCryptEngine& engine) {
    encrypt ? engine.Encrypt() : engine.Decrypt();  // refusals are thrown before any work
    return TMarking{engine.SharedPicture(TPictureKind::Source), engine.SharedPicture(TPictureKind::Watermark),
                    engine.SharedPicture(TPictureKind::Embedded), engine.SharedPicture(TPictureKind::Extracted),
                    engine.WatermarkIsGrey()};
  });
}

}  // namespace

TMarking MarkPicture(TBitmap source, TBitmap watermark, IBusyIndicator* busy, TPassLists* lists) {
  return Run(true, std::move(source), std::move(watermark), busy, lists);
}

TMarking ExtractWatermark(TBitmap source, TBitmap marked, IBusyIndicator* busy, TPassLists* lists) {
  return Run(false, std::move(source), std::move(marked), busy, lists);
}

std::vector<TCarrierChange> MarkedCarriers(TBitmap source, TBitmap watermark) {
  return WithEngine(true, std::move(source), std::move(watermark), nullptr, nullptr,
                    [](const TCryptEngine& engine) { return engine.CarrierChanges(); });
}

}  // namespace tessaly
