/*
 * Compares a marked picture with its source and counts the differences that marking does not
 * explain. CheckWholeness ranks the source's pixels, takes the head of that ranking as the
 * carriers, and tests them in two passes: their payload against the watermark, when one is given,
 * and then every pixel against the source outside the hidden bits. Both passes can paint into the
 * same optional map. WholenessWarning reduces the result to a sentence and turns platform and
 * memory errors into text.
 */
#include "analysis/Wholeness.h"

#include <algorithm>
#include <cstring>

#include "engine/CryptEngine.h"  // GreyLevels, kMaxWatermarkSide
#include "engine/ListViews.h"    // PayloadOf
#include "engine/PixelRanking.h"
#include "engine/PixelValues.h"  // GreyLevel
#include "platform/Error.h"

namespace tessaly {

namespace {

// The bits a carrier may change, in memory order: blue, green, red.
constexpr std::uint8_t kHiddenBits[3] = {7, 7, 3};

// Reads a 24-bit picture by raster position. It holds a reference, so the bitmap must outlive the
// grid.
class TPixelGrid {
 public:
  explicit TPixelGrid(const TBitmap& b) : bitmap_(b), width_(static_cast<std::uint32_t>(b.Width())) {}
  // With a width of 100, position 250 is row 2, column 50, so byte 150 of that scan line.
  const std::uint8_t* At(std::uint32_t pos) const { return bitmap_.ScanLine(int(pos / width_)) + 3 * (pos % width_); }
  int PayloadAt(std::uint32_t pos) const {
    const std::uint8_t* p = At(pos);
    return PayloadOf(p[2], p[1], p[0]);
  }

 private:
  const TBitmap& bitmap_;
  std::uint32_t width_;
};

// Takes the colour as red, green, blue and stores it in the bitmap's blue, green, red order. A
// null map makes this a no-op, so callers need no test of their own.
void Paint(TBitmap* map, int x, int y, const std::uint8_t (&rgb)[3]) {
  if (!map) return;
  std::uint8_t* p = map->ScanLine(y) + 3 * x;
  p[0] = rgb[2];
  p[1] = rgb[1];
  p[2] = rgb[0];
}

void GreyHalfMap(const TBitmap& source, TBitmap& map) {
  map.Allocate(source.Width(), source.Height(), TPixelFormat::pf24bit);
  for (int y = 0; y < source.Height(); ++y) {
    const std::uint8_t* s = source.ScanLine(y);
    std::uint8_t* m = map.ScanLine(y);
    for (int x = 0; x < 3 * source.Width(); x += 3)
      m[x] = m[x + 1] = m[x + 2] = GreyLevel(s[x + 2], s[x + 1], s[x]) / 2;
  }
}

// The carriers whose hidden bits differ from the payload Encrypt writes.
std::uint64_t CountTamperedCarriers(const TPixelGrid& marked, const std::vector<std::uint32_t>& carriers,
                                    const TBitmap& watermark, int width, TBitmap* map) {
  std::vector<std::uint8_t> payload = GreyLevels(watermark);
  // The height comes before the width, the order in which CheckWholeness reads the header. A
  // watermark 4 wide and 3 high gives payload[0] = 3, payload[1] = 4 and grey levels from
  // payload[2] on.
  payload.insert(payload.begin(),
                 {static_cast<std::uint8_t>(watermark.Height()), static_cast<std::uint8_t>(watermark.Width())});
  std::uint64_t tampered = 0;
  for (std::size_t k = 0; k < carriers.size(); ++k) {
    // The k-th carrier holds the k-th payload value, so the carriers must arrive in ranking order,
    // not sorted by position.
    if (marked.PayloadAt(carriers[k]) == payload[k]) continue;
    ++tampered;
    Paint(map, int(carriers[k] % width), int(carriers[k] / width), kChangedCarrierRgb);
  }
  return tampered;
}

// Pixels that differ beyond the hidden bits of the carriers (sorted positions).
void FindTamperedPixels(const TBitmap& source, const TBitmap& marked, const std::vector<std::uint32_t>& sorted,
                        TWholeness& r, TBitmap* map) {
  const int width = source.Width();
  std::uint64_t count = 0;
  // The box starts inside out, so the first tampered pixel sets all four edges.
  int x0 = width, y0 = source.Height(), x1 = -1, y1 = -1;
  for (int y = 0; y < source.Height(); ++y) {
    const std::uint8_t *s = source.ScanLine(y), *m = marked.ScanLine(y);
    // Equal rows are skipped whole, which spares the per-pixel work and the carrier search.
    if (std::memcmp(s, m, 3 * static_cast<std::size_t>(width)) == 0) continue;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t *p = s + 3 * x, *q = m + 3 * x;
      if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) continue;
      const auto pos = static_cast<std::uint32_t>(static_cast<std::uint64_t>(y) * width + x);
      const bool carrier = std::binary_search(sorted.begin(), sorted.end(), pos);
      bool beyond = false;
      // The XOR leaves the bits that differ, and the mask drops those a carrier may change. On a
      // carrier's blue, 100 to 103 differs by 3 and passes, while 103 to 104 differs by 15, of
      // which 8 remains and counts. Off the carriers nothing is masked.
      for (int c = 0; c < 3; ++c) beyond |= ((p[c] ^ q[c]) & ~(carrier ? kHiddenBits[c] : 0)) != 0;
      if (!beyond) continue;
      ++count;
      x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      Paint(map, x, y, kChangedPixelRgb);
    }
  }
  r.TamperedPixels = count;
  // The edges are inclusive, hence the + 1: a single pixel at (5, 3) gives a box of 1 by 1. With
  // no tampered pixel the box stays unset.
  if (count) r.Box = TTamperBox{x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

}  // namespace

std::string NotWholeWarning(std::uint64_t pixels) {
  std::string text(kNotWholeWarning);
  // The placeholder is the first capital N in the text, so the wording before it must not contain
  // another one.
  return text.replace(text.find('N'), 1, std::to_string(pixels));
}

std::string WholenessWarning(const TBitmap& source, const TBitmap& marked) {
  try {
    if (const auto changed = CheckWholeness(source, marked).TamperedPixels; changed.value_or(0))
      return NotWholeWarning(*changed);
  } catch (const EPlatformError& e) {
    return "the check that the marked picture is whole could not run: " + DisplayText(e.Message());
  } catch (const std::bad_alloc&) {
    return "the check that the marked picture is whole could not run: " + DisplayText(msg::kOutOfMemory);
  }
  return "";
}

bool TWholeness::Whole() const {
  // A missing pixel count means the comparison never ran and counts as not whole. A missing
  // carrier count does not count against the picture, as it is absent whenever no watermark was
  // given.
  return SameSize && HeaderFits && TamperedPixels.value_or(1) == 0 && TamperedCarriers.value_or(0) == 0;
}

TWholeness CheckWholeness(const TBitmap& sourceIn, const TBitmap& markedIn, const TBitmap* watermark, TBitmap* map,
                          const TRankOrder* head) {
  TWholeness r;
  // Clears whatever the map held, so that it is empty on the early return below.
  if (map) *map = TBitmap();
  r.SameSize = sourceIn.Width() == markedIn.Width() && sourceIn.Height() == markedIn.Height();
  if (!r.SameSize) return r;
  TBitmap sourceCopy, markedCopy;
  const TBitmap& source = As24Bit(sourceIn, sourceCopy);
  const TBitmap& marked = As24Bit(markedIn, markedCopy);
  // The ranking comes from the source and not from the marked picture, whose pixels may have been
  // changed.
  const TRankOrder ranked = head ? TRankOrder() : RankHead(source);
  const TRankOrder& top = head ? *head : ranked;
  const TPixelGrid grid(marked);
  const std::uint64_t pixels = std::uint64_t(source.Width()) * std::uint64_t(source.Height());
  if (watermark) {
    r.CarrierWidth = watermark->Width();
    r.CarrierHeight = watermark->Height();
  } else if (top.size() >= kHeaderCarriers && pixels >= kHeaderCarriers) {
    r.CarrierHeight = grid.PayloadAt(top[0]);
    r.CarrierWidth = grid.PayloadAt(top[1]);
  }
  // By the positions 0 to 1 + w h, a watermark of 4 by 3 needs 14 carriers.
  const std::uint64_t needed = CarriersFor(r.CarrierWidth, r.CarrierHeight);
  r.HeaderFits = r.CarrierWidth <= kMaxWatermarkSide && r.CarrierHeight <= kMaxWatermarkSide && needed <= pixels &&
                 needed <= top.size();
  const std::size_t carriers = r.HeaderFits ? needed : std::min<std::size_t>(kHeaderCarriers, top.size());
  // The grey ground must be in place before either pass paints on it.
  if (map) GuardMemory([&] { GreyHalfMap(source, *map); });
  std::vector<std::uint32_t> sorted(top.begin(), top.begin() + static_cast<std::ptrdiff_t>(carriers));
  // Runs before the sort because it needs ranking order, and before FindTamperedPixels so that red
  // is painted over orange where a pixel is both.
  if (watermark && r.HeaderFits)
    r.TamperedCarriers = CountTamperedCarriers(grid, sorted, *watermark, source.Width(), map);
  // FindTamperedPixels looks carriers up by binary search, which needs ascending positions.
  std::sort(sorted.begin(), sorted.end());
  FindTamperedPixels(source, marked, sorted, r, map);
  return r;
}

}  // namespace tessaly
