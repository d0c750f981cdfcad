/*
 * Tries the streamed passes on picture files and answers std::nullopt when a pair cannot take that
 * path, so that the caller can fall back. Rows come through the readers of OpenRowReader, and
 * StreamsEncrypt or StreamsDecrypt is asked before a pass starts, so nullopt never follows a
 * finished pass.
 */
#include "operations/StreamedOperations.h"

#include "analysis/Wholeness.h"
#include "engine/CryptEngine.h"
#include "engine/StreamedPass.h"
#include "operations/Operations.h"
#include "operations/Validation.h"
#include "pictures/PictureFile.h"
#include "pictures/PictureRows.h"

namespace tessaly {

std::optional<TStreamedEncryptResult> RunEncryptStreamed(const std::string& source, const TBitmap& watermark,
                                                         const std::string& output) {
  if (FormatForFileName(output) != TPictureFormat::Bmp) return std::nullopt;
  const std::unique_ptr<IRowReader> reader = OpenRowReader(source);
  if (!reader || !StreamsEncrypt(*reader, watermark)) return std::nullopt;
  StreamedEncryptToBmp(*reader, watermark, output);
  return TStreamedEncryptResult{IsGreyPicture(watermark)};
}

std::optional<TStreamedEncryptResult> RunEncryptFileStreamed(const std::string& source, const TBitmap& watermark,
                                                             const std::string& output) {
  // Runs before the source is opened: a clash or an unwritable format leaves as an exception,
  // while nullopt keeps its one meaning, that the pair does not stream.
  RefuseWrites({{"source", source}}, {{"output", output}});
  std::optional<TStreamedEncryptResult> r;
  SaveWatched([&] { r = RunEncryptStreamed(source, watermark, output); });
  return r;
}

std::optional<TStreamedDecryptResult> RunDecryptStreamed(const std::string& source, const std::string& marked,
                                                         bool checkWhole) {
  const std::unique_ptr<IRowReader> sourceRows = OpenRowReader(source);
  if (!sourceRows) return std::nullopt;
  const std::unique_ptr<IRowReader> markedRows = OpenRowReader(marked);
  if (!markedRows || !StreamsDecrypt(*sourceRows, *markedRows)) return std::nullopt;
  TStreamedDecrypt d = StreamedDecrypt(*sourceRows, *markedRows, checkWhole);
  TStreamedDecryptResult r{std::move(d.Watermark), d.TamperedPixels, {}};
  // An absent count and a count of 0 both leave Warning empty, as value_or turns the first into 0.
  if (r.TamperedPixels.value_or(0)) r.Warning = NotWholeWarning(*r.TamperedPixels);
  return r;
}

std::optional<TWholeness> RunVerifyStreamed(const std::string& source, const std::string& marked) {
  const std::unique_ptr<IRowReader> sourceRows = OpenRowReader(source);
  if (!sourceRows) return std::nullopt;
  const std::unique_ptr<IRowReader> markedRows = OpenRowReader(marked);
  if (!markedRows) return std::nullopt;
  TWholeness w;
  w.SameSize = sourceRows->Width() == markedRows->Width() && sourceRows->Height() == markedRows->Height();
  // Different sizes are a finished answer, not a reason to fall back, so this returns before
  // StreamsDecrypt is asked; the other fields keep their defaults.
  if (!w.SameSize) return w;
  if (!StreamsDecrypt(*sourceRows, *markedRows)) return std::nullopt;
  const TStreamedCheck c = StreamedCheck(*sourceRows, *markedRows);
  w.CarrierWidth = c.CarrierWidth;
  w.CarrierHeight = c.CarrierHeight;
  w.HeaderFits = c.HeaderFits;
  w.TamperedPixels = c.TamperedPixels;
  // Right and Bottom are inclusive, hence the + 1: columns 3 to 7 give a width of 5. Without
  // tampered pixels Box stays unset by this function.
  if (c.TamperedPixels)
    w.Box = TTamperBox{static_cast<int>(c.Left), static_cast<int>(c.Top), static_cast<int>(c.Right - c.Left + 1),
                       static_cast<int>(c.Bottom - c.Top + 1)};
  return w;
}

}  // namespace tessaly
