// Encrypt and Decrypt for callers that want the pictures and not the record
// lists (the attack bench, batches, the command line without --lists, the
// Python module): only the carriers are ranked, and the results are the same
// pictures the list-keeping sequences make.
#pragma once

#include <memory>
#include <vector>

#include "engine/BusyIndicator.h"
#include "engine/CarrierBits.h"
#include "pictures/Bitmap.h"
#include "records/RecordList.h"

namespace tessaly {

// The pictures of one pass, shared: nothing changes them once returned.
struct TMarking {
  std::shared_ptr<const TBitmap> Source;     // at 24 bits per pixel, as the pass read it
  std::shared_ptr<const TBitmap> Watermark;  // Encrypt: as given
  std::shared_ptr<const TBitmap> Embedded;   // Encrypt: the marked picture; Decrypt: as given
  std::shared_ptr<const TBitmap> Extracted;  // Decrypt: the watermark got back
  bool WatermarkGrey = true;                 // Encrypt: R = G = B in every pixel of the watermark
};

// The three record lists of a pass, for a caller that wants them too
// (encrypt --lists, the Python module's lists). The pass fills them as it
// goes: one that fails leaves what it had made.
struct TPassLists {
  TRecordList Unsort, Sort, NewPicture;
};

// A refusal is thrown as ERefused (CryptEngine.h) before any work; memory
// running out is "Out of memory". `busy` gets the stages' status texts and
// progress steps when given. With `lists`, every pixel is ranked and the
// lists are filled; the pictures are the same.
TMarking MarkPicture(TBitmap source, TBitmap watermark, IBusyIndicator* busy = nullptr, TPassLists* lists = nullptr);
TMarking ExtractWatermark(TBitmap source, TBitmap marked, IBusyIndicator* busy = nullptr, TPassLists* lists = nullptr);

// What MarkPicture changes in the source, for a caller that holds the source
// in another layout and writes the marked picture itself: the carriers and
// their colours (TCryptEngine::CarrierChanges). Refused as MarkPicture is.
std::vector<TCarrierChange> MarkedCarriers(TBitmap source, TBitmap watermark);

}  // namespace tessaly
