// Encrypt and Decrypt of pictures read a band of rows at a time: memory stays
// a few megabytes whatever the source's size, and the pictures written are
// byte for byte those of MarkPicture and ExtractWatermark saved.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pictures/Bitmap.h"
#include "pictures/PictureRows.h"

namespace tessaly {

// The raster positions (from 0, rows from the top) of the first `count`
// pixels of the ranking (RankHead's order: value, red, green, blue,
// position), in that order. One pass counts the pixel values and notes the
// least of each tile of a band; a second reads again only the bands with a
// tile at or below the value that `count` pixels reach. At most 2 x count
// keys and 16 MiB of tiles are held.
std::vector<std::uint64_t> StreamedRankHead(const IRowReader& source, std::size_t count);

// True when the streamed passes take this pair: a source of at least
// kMostCarriers pixels, and for Encrypt a watermark that fits, for Decrypt a
// marked picture as wide as the source and at least as high. Otherwise the
// in-memory passes run, with their refusals.
bool StreamsEncrypt(const IRowReader& source, const TBitmap& watermark);
bool StreamsDecrypt(const IRowReader& source, const IRowReader& marked);

// Encrypt: the marked picture saved as a 24-bit BMP at `output` (SaveBmpRows).
void StreamedEncryptToBmp(const IRowReader& source, const TBitmap& watermark, const std::string& output);

// The wholeness check of a marked picture of the source's size (as
// CheckWholeness without a watermark or a map): the carriers its header
// counts, and the pixels changed beyond their hidden bits with the rows and
// columns they span. A pair of at least kMostCarriers pixels.
struct TStreamedCheck {
  int CarrierWidth = 0, CarrierHeight = 0;
  bool HeaderFits = false;
  std::uint64_t TamperedPixels = 0;
  std::int64_t Left = 0, Top = 0, Right = 0, Bottom = 0;  // when TamperedPixels > 0
};
TStreamedCheck StreamedCheck(const IRowReader& source, const IRowReader& marked);

struct TStreamedDecrypt {
  TBitmap Watermark;
  // With the check: the pixels changed beyond the hidden bits, as
  // CheckWholeness counts them; none when the pictures' sizes differ.
  std::optional<std::uint64_t> TamperedPixels;
};
TStreamedDecrypt StreamedDecrypt(const IRowReader& source, const IRowReader& marked, bool checkWhole);

}  // namespace tessaly
