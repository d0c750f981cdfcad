// Is a marked picture whole? One made from a source differs from it only in
// the hidden bits of the carriers (2 of red, 3 of green, 3 of blue, at ranking
// positions 0 to 1 + w h). Any other difference was made after marking, or
// the marked picture comes from another source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/PixelRanking.h"
#include "pictures/Bitmap.h"

namespace tessaly {

// What Decrypt says when the check fails; N stands for the count of pixels.
inline constexpr std::string_view kNotWholeWarning =
    "The marked picture differs from the source beyond the hidden bits (N pixels): it was changed after marking, or "
    "it was made from another source.";
std::string NotWholeWarning(std::uint64_t pixels);

struct TTamperBox {
  int X = 0, Y = 0, Width = 0, Height = 0;
  friend bool operator==(const TTamperBox&, const TTamperBox&) = default;
};

struct TWholeness {
  bool SameSize = false;
  // The watermark size the carriers were counted for (the watermark's, or
  // the one the marked picture's header reads), and whether the source holds
  // it: a header asking for more carriers than the source has (as Decrypt
  // refuses) leaves only the two header carriers counted.
  int CarrierWidth = 0, CarrierHeight = 0;
  bool HeaderFits = false;
  // None for pictures of different sizes.
  std::optional<std::uint64_t> TamperedPixels;
  std::optional<TTamperBox> Box;  // of the tampered pixels; none when there are none
  // With a watermark: carriers 0 to 1 + w h whose hidden bits differ from
  // what Encrypt writes.
  std::optional<std::uint64_t> TamperedCarriers;

  bool Whole() const;
};

// The colours of the tamper map.
inline constexpr std::uint8_t kChangedPixelRgb[3] = {255, 0, 0};
inline constexpr std::uint8_t kChangedCarrierRgb[3] = {255, 165, 0};

// Any pixel formats, read through 24-bit colours. With `map`, it gets the
// source's size: each pixel the source's grey level div 2, changed pixels
// red, changed carriers orange, red where both (left empty when the sizes
// differ). `head`: the raster positions (from 0) of the source's ranking head
// when the caller has them (RankHead); otherwise the source is ranked here.
TWholeness CheckWholeness(const TBitmap& source, const TBitmap& marked, const TBitmap* watermark = nullptr,
                          TBitmap* map = nullptr, const TRankOrder* head = nullptr);

// What Decrypt warns of after its pass (the command line, the Python module):
// NotWholeWarning when the marked picture is not whole, a sentence saying so
// when the check itself could not run, "" when it is whole. The check is
// advisory: its own failure is only said.
std::string WholenessWarning(const TBitmap& source, const TBitmap& marked);

}  // namespace tessaly
