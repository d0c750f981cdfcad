// Encrypt and Decrypt without the record lists: only the head of the ranking
// that holds the carriers is found, and the pictures are read and written
// directly. Each stage sets the status text its list-keeping twin sets.
#include <cstring>

#include "engine/CarrierBits.h"
#include "engine/CryptEngine.h"
#include "engine/ListViews.h"
#include "engine/PixelRanking.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

static_assert(kMostCarriers == kHeaderCarriers + std::size_t{kMaxWatermarkSide} * kMaxWatermarkSide);

// Blue, green and red of the pixel at raster position pos (from 0) of a
// picture of the given width, of any depth, as its 24-bit conversion holds
// them (the canvas colour is what the conversion writes).
TCarrierColour PixelAt(const TBitmap& bitmap, std::uint32_t pos, std::uint32_t width) {
  const int y = static_cast<int>(pos / width), x = static_cast<int>(pos % width);
  if (bitmap.PixelFormat() == TPixelFormat::pf24bit) {
    const std::uint8_t* p = bitmap.ScanLine(y) + 3 * static_cast<std::size_t>(x);
    return {p[2], p[1], p[0]};
  }
  const TColor c = bitmap.Canvas().Pixels(x, y);
  return {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c >> 16)};
}

// The watermark's height and width, then one grey level a pixel.
std::size_t CarrierCount(const TBitmap& watermark) { return CarriersFor(watermark.Width(), watermark.Height()); }

// Calls f(raster position, payload) for each carrier: carrier 0 carries the
// watermark's height, 1 its width, and the others its grey levels, row by row.
template <class F>
void ForEachCarrier(const TBitmap& watermark, const TRankOrder& carriers, F&& f) {
  const std::vector<std::uint8_t> grey = GreyLevels(watermark);
  for (std::size_t k = 0; k < carriers.size(); ++k)
    f(carriers[k], k == 0 ? watermark.Height() : k == 1 ? watermark.Width() : grey[k - kHeaderCarriers]);
}

// The colours the carriers of the source take.
std::vector<TCarrierChange> Changes(const TBitmap& source, const TBitmap& watermark, const TRankOrder& carriers) {
  const auto width = static_cast<std::uint32_t>(source.Width());
  std::vector<TCarrierChange> changes;
  changes.reserve(carriers.size());
  ForEachCarrier(watermark, carriers, [&](std::uint32_t pos, int payload) {
    const TCarrierColour was = PixelAt(source, pos, width);
    changes.push_back({pos, CarrierColour(was.red, was.green, was.blue, payload)});
  });
  return changes;
}

}  // namespace

std::vector<TCarrierChange> TCryptEngine::CarrierChanges() const {
  if (auto refusal = EncryptRefusal()) throw ERefused(*refusal);
  return GuardMemory([this] {
    return Changes(*SourceBitmap, *WatermarkBitmap, RankHead(TPixels(SourceBitmap), CarrierCount(*WatermarkBitmap)));
  });
}

void TCryptEngine::EncryptCarriers() {
  busy_.ProcessMessages();
  busy_.SetStatus("Processing the information of Original Bitmap ....");
  NewEmbeddedBitmap();
  const TBitmap& source = *SourceBitmap;  // held at 24 bits per pixel
  TBitmap& embedded = *EmbeddedBitmap;
  // Row by row: the padding at the end of each row stays 0, as the lists
  // leave it.
  const std::size_t rowBytes = 3 * static_cast<std::size_t>(source.Width());
  for (int y = 0; y < source.Height(); ++y) std::memcpy(embedded.ScanLine(y), source.ScanLine(y), rowBytes);
  busy_.StepProgress();
  busy_.ProcessMessages();
  busy_.SetStatus("Sorting ....");
  const TRankOrder carriers = RankHead(TPixels(SourceBitmap), CarrierCount(*WatermarkBitmap));
  busy_.ProcessMessages();
  busy_.SetStatus("Embbeding....");
  const auto width = static_cast<std::uint32_t>(source.Width());
  // Read and written in place: one visit to each carrier of the large picture.
  ForEachCarrier(*WatermarkBitmap, carriers, [&](std::uint32_t pos, int payload) {
    std::uint8_t* p = embedded.ScanLine(static_cast<int>(pos / width)) + 3 * static_cast<std::size_t>(pos % width);
    const TCarrierColour c = CarrierColour(p[2], p[1], p[0], payload);
    p[2] = c.red;
    p[1] = c.green;
    p[0] = c.blue;
  });
  busy_.StepProgress();
  busy_.ProcessMessages();
  busy_.SetStatus("Sorting....");
  busy_.ProcessMessages();
  busy_.SetStatus("Display new picture...");
  busy_.ResultReady(embedded);
  busy_.SetStatus("Finished..");
}

void TCryptEngine::DecryptCarriers() {
  busy_.ProcessMessages();
  busy_.SetStatus("Processing the information of Original Image ....");
  busy_.ProcessMessages();
  busy_.SetStatus("Sorting ....");
  // The header is read from carriers 0 and 1, and whatever it says asks for
  // no more than kMostCarriers: one ranking of that many serves.
  const TRankOrder carriers = RankHead(TPixels(SourceBitmap), kMostCarriers);
  busy_.StepProgress();
  busy_.ProcessMessages();
  busy_.SetStatus("Processing the information of Watermarking Image ....");
  busy_.ProcessMessages();
  busy_.SetStatus("Retrieving....");
  const TBitmap& marked = *EmbeddedBitmap;  // as wide as the source, at least as high
  const auto width = static_cast<std::uint32_t>(SourceBitmap->Width());
  // Fewer carriers than asked for only when the source has fewer pixels: the
  // payload list would end there.
  BuildWatermarkFrom([&](std::int64_t k) {
    if (k >= static_cast<std::int64_t>(carriers.size())) throw EPlatformError(msg::ListIndexOutOfBounds(k));
    const TCarrierColour c = PixelAt(marked, carriers[static_cast<std::size_t>(k)], width);
    return PayloadOf(c.red, c.green, c.blue);
  });
}

}  // namespace tessaly
