// What the engine is given, and what it refuses before anything changes.
#include <algorithm>
#include <memory>

#include "engine/Capacity.h"
#include "engine/CryptEngine.h"
#include "engine/PixelValues.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

std::string Size(std::int64_t w, std::int64_t h) { return std::to_string(w) + " \u00d7 " + std::to_string(h); }

// The picture moves to a new heap object before the caller's member is assigned. If that
// allocation throws, the member still holds its earlier picture.
std::unique_ptr<TBitmap> Held(TBitmap&& bitmap) { return std::make_unique<TBitmap>(std::move(bitmap)); }

}  // namespace

// Each side is checked by itself, and a side equal to the limit passes. No value means the size is
// accepted.
std::optional<std::string> WatermarkSizeRefusal(int w, int h) {
  if (w <= kMaxWatermarkSide && h <= kMaxWatermarkSide) return std::nullopt;
  return "The watermarking image is " + Size(w, h) + " pixels; a watermark can be at most " +
         Size(kMaxWatermarkSide, kMaxWatermarkSide) + " pixels.";
}

void TCryptEngine::SetSource(TBitmap bitmap) {
  GuardMemory([&] {
    // The conversion comes before the assignment, so a failure in it leaves the current source in
    // place. The other two setters keep the pixel format they are given.
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    SourceBitmap = Held(std::move(bitmap));
  });
}

void TCryptEngine::SetWatermark(TBitmap bitmap) {
  GuardMemory([&] { WatermarkBitmap = Held(std::move(bitmap)); });
}

void TCryptEngine::SetEmbedded(TBitmap bitmap) {
  GuardMemory([&] { EmbeddedBitmap = Held(std::move(bitmap)); });
}

const TBitmap* TCryptEngine::Picture(TPictureKind kind) const {
  switch (kind) {
    case TPictureKind::Source:
      return Source();
    case TPictureKind::Watermark:
      return Watermark();
    case TPictureKind::Embedded:
      return Embedded();
    case TPictureKind::Extracted:
      return Extracted();
  }
  return nullptr;
}

// Unlike Picture, this shares ownership: the result stays valid after the engine is gone or has
// taken another picture.
std::shared_ptr<const TBitmap> TCryptEngine::SharedPicture(TPictureKind kind) const {
  switch (kind) {
    case TPictureKind::Source:
      return SourceBitmap;
    case TPictureKind::Watermark:
      return WatermarkBitmap;
    case TPictureKind::Embedded:
      return EmbeddedBitmap;
    case TPictureKind::Extracted:
      return ExtractedBitmap;
  }
  return nullptr;
}

std::vector<std::uint8_t> GreyLevels(const TBitmap& bitmap) {
  return GuardMemory([&] {
    TBitmap copy;
    const TBitmap& rgb = As24Bit(bitmap, copy);
    std::vector<std::uint8_t> levels;
    levels.reserve(static_cast<std::size_t>(rgb.PixelCount()));
    for (int y = 0; y < rgb.Height(); ++y) {
      const std::uint8_t* row = rgb.ScanLine(y);
      // Bytes lie as blue, green, red, so the pixel at x = 2 has its red at byte 8.
      for (int x = 0; x < rgb.Width(); ++x)
        levels.push_back(static_cast<std::uint8_t>(GreyLevel(row[3 * x + 2], row[3 * x + 1], row[3 * x])));
    }
    return levels;
  });
}

bool TCryptEngine::WatermarkIsGrey() const { return !WatermarkBitmap || IsGreyPicture(*WatermarkBitmap); }

bool IsGreyPicture(const TBitmap& w) {
  const TCanvas canvas = w.Canvas();
  for (int y = 0; y < w.Height(); ++y)
    for (int x = 0; x < w.Width(); ++x) {
      const TColor c = canvas.Pixels(x, y);
      // Each colour takes one byte: 0x808080 passes, while 0x808081 ends the scan with false. A
      // picture without pixels counts as grey.
      if ((c & 0xFF) != ((c >> 8) & 0xFF) || (c & 0xFF) != ((c >> 16) & 0xFF)) return false;
    }
  return true;
}

// Missing pictures are refused first, because the size checks read through both pointers. Only the
// first failure is reported.
std::optional<std::string> TCryptEngine::EncryptRefusal() const {
  if (!SourceBitmap) return "Load a source image before you encrypt.";
  if (!WatermarkBitmap) return "Load a watermarking image before you encrypt.";
  const int w = WatermarkBitmap->Width(), h = WatermarkBitmap->Height();
  if (std::optional<std::string> refusal = WatermarkSizeRefusal(w, h)) return refusal;
  // One carrier for the height, one for the width, one for each watermark pixel.
  const std::int64_t needed = std::int64_t{kHeaderCarriers} + std::int64_t{w} * h, has = SourceBitmap->PixelCount();
  // With two header carriers, a 10 x 10 watermark needs 2 + 100 = 102 pixels: a source of 102 is
  // accepted, one of 101 refused.
  if (has < needed)
    return "The source image has " + std::to_string(has) + " pixels, too few for a watermark of " + Size(w, h) +
           " pixels: it needs " + std::to_string(needed) + " (" + std::to_string(kHeaderCarriers) + " + " + Size(w, h) +
           ").";
  return std::nullopt;
}

std::optional<std::string> TCryptEngine::DecryptRefusal() const {
  if (!SourceBitmap) return "Load a source image before you decrypt.";
  if (!EmbeddedBitmap) return "Load an embbed image before you decrypt.";
  // The marked picture is read at the source's raster indices: it must be as
  // wide as the source and at least as high. A taller one is read as it is.
  const TBitmap &s = *SourceBitmap, &m = *EmbeddedBitmap;
  // A raster index is y * width + x, so another width would put the same index on another pixel.
  // For a 100 x 80 source, 100 x 90 is accepted, while 101 x 80 and 100 x 79 are refused.
  if (m.Width() != s.Width() || m.Height() < s.Height())
    return "The embbed image is " + Size(m.Width(), m.Height()) + " pixels and cannot hold a watermark of the " +
           Size(s.Width(), s.Height()) + " source image: it must be as wide as the source and at least as high.";
  return std::nullopt;
}

}  // namespace tessaly
