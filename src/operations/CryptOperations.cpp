// Encrypt and Decrypt: MarkPicture and ExtractWatermark, with the three lists
// when the caller wants them.
#include "engine/CryptEngine.h"
#include "engine/Marking.h"
#include "operations/Failure.h"
#include "operations/Operations.h"
#include "operations/Validation.h"
#include "platform/Error.h"

namespace tessaly {

TEncryptResult RunEncrypt(TEncryptRequest request, IProgress* progress) {
  TBusyProgress busy(progress);
  const TMarking m = MarkPicture(std::move(request.Source), std::move(request.Watermark), &busy, request.Lists);
  return {m.Source, m.Watermark, m.Embedded, m.WatermarkGrey};
}

TEncryptResult RunEncryptFile(const TEncryptFileRequest& request, IProgress* progress) {
  RefuseWrites({{"source", request.Source}}, {{"output", request.Output}});
  TEncryptResult r = RunEncrypt({LoadPictureFile(request.Source), request.Watermark}, progress);
  SavePictureWatched(*r.Marked, request.Output);
  return r;
}

TDecryptResult RunDecrypt(TDecryptRequest request, IProgress* progress) {
  TBusyProgress busy(progress);
  const TMarking m = ExtractWatermark(std::move(request.Source), std::move(request.Marked), &busy, request.Lists);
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
