// Encrypt and Decrypt: MarkPicture and ExtractWatermark when the caller wants
// the pictures only, the engine with its three lists when it wants them too.
#include "engine/CryptEngine.h"
#include "engine/Marking.h"
#include "operations/Failure.h"
#include "operations/Operations.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

TMarking WithLists(bool encrypt, TBitmap source, TBitmap second, TPassLists& lists, IBusyIndicator& busy) {
  TCryptEngine engine(lists.Unsort, lists.Sort, lists.NewPicture, busy);
  engine.KeepRecordLists(true);
  engine.SetSource(std::move(source));
  if (encrypt)
    engine.SetWatermark(std::move(second));
  else
    engine.SetEmbedded(std::move(second));
  encrypt ? engine.Encrypt() : engine.Decrypt();  // refusals are thrown before any work
  return TMarking{engine.SharedPicture(TPictureKind::Source), engine.SharedPicture(TPictureKind::Watermark),
                  engine.SharedPicture(TPictureKind::Embedded), engine.SharedPicture(TPictureKind::Extracted),
                  engine.WatermarkIsGrey()};
}

}  // namespace

TEncryptResult RunEncrypt(TEncryptRequest request, IProgress* progress) {
  TBusyProgress busy(progress);
  const TMarking m =
      request.Lists ? WithLists(true, std::move(request.Source), std::move(request.Watermark), *request.Lists, busy)
                    : MarkPicture(std::move(request.Source), std::move(request.Watermark), &busy);
  return {m.Source, m.Watermark, m.Embedded, m.WatermarkGrey};
}

TDecryptResult RunDecrypt(TDecryptRequest request, IProgress* progress) {
  TBusyProgress busy(progress);
  const TMarking m = request.Lists
                         ? WithLists(false, std::move(request.Source), std::move(request.Marked), *request.Lists, busy)
                         : ExtractWatermark(std::move(request.Source), std::move(request.Marked), &busy);
  TDecryptResult r{m.Source, m.Embedded, m.Extracted, std::nullopt, {}, nullptr};
  if (!request.CheckWhole) return r;
  // The check is advisory: its failure is said in the warning, and kept for
  // a caller that fails on it.
  try {
    r.TamperedPixels = CheckWholeness(*m.Source, *m.Embedded).TamperedPixels;
    if (r.TamperedPixels.value_or(0)) r.Warning = NotWholeWarning(*r.TamperedPixels);
  } catch (const std::exception&) {
    r.CheckFailure = std::current_exception();
    r.Warning = "the check that the marked picture is whole could not run: " + FailureOf(r.CheckFailure).Message;
  }
  return r;
}

}  // namespace tessaly
