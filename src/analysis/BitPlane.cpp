/*
 * Cuts one bit out of a colour channel, or out of the grey level, and paints it as a black and
 * white 24-bit picture. BitPlane walks the source a row at a time through TBgrRowReader, takes the
 * wanted byte of each pixel with ChannelValue and tests the bit. The remaining functions turn a
 * channel into its name and typed text into a channel.
 */
#include "analysis/BitPlane.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "analysis/BgrRows.h"
#include "engine/PixelValues.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

std::uint8_t ChannelValue(const std::uint8_t* bgr, TPlaneChannel channel) {
  switch (channel) {
    case TPlaneChannel::Red:
      return bgr[2];
    case TPlaneChannel::Green:
      return bgr[1];
    case TPlaneChannel::Blue:
      return bgr[0];
    case TPlaneChannel::Grey:
      break;
  }
  return static_cast<std::uint8_t>(GreyLevel(bgr[2], bgr[1], bgr[0]));
}

}  // namespace

const char* PlaneChannelName(TPlaneChannel channel) {
  switch (channel) {
    case TPlaneChannel::Red:
      return "Red";
    case TPlaneChannel::Green:
      return "Green";
    case TPlaneChannel::Blue:
      return "Blue";
    case TPlaneChannel::Grey:
      break;
  }
  return "Grey";
}

std::optional<TPlaneChannel> ParsePlaneChannel(std::string_view text) {
  std::string lower(text);
  // The lambda takes unsigned char because tolower is undefined for the negative values a plain
  // char may hold.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "r") return TPlaneChannel::Red;
  if (lower == "g") return TPlaneChannel::Green;
  if (lower == "b") return TPlaneChannel::Blue;
  if (lower == "grey") return TPlaneChannel::Grey;
  return std::nullopt;
}

std::string PlaneName(TPlaneChannel channel, int bit) {
  return std::string(PlaneChannelName(channel)) + " bit " + std::to_string(bit);
}

TBitmap BitPlane(const TBitmap& picture, TPlaneChannel channel, int bit) {
  if (bit < 0 || bit > 7) throw EPlatformError("Bit must be 0 to 7");
  TBgrRowReader rows(picture);
  TBitmap plane;
  plane.Allocate(picture.Width(), picture.Height(), TPixelFormat::pf24bit);
  // The loop writes white pixels only, so it needs Allocate to hand over zeroed rows for the black
  // ones. A red value of 6 (binary 110) gives white for bit 1, since 6 >> 1 is 3, and black for
  // bit 0.
  for (int y = 0; y < picture.Height(); ++y) {
    const std::uint8_t* src = rows.Row(y);
    std::uint8_t* dst = plane.ScanLine(y);
    for (int x = 0; x < picture.Width(); ++x, src += 3, dst += 3)
      if ((ChannelValue(src, channel) >> bit) & 1) std::memset(dst, 0xFF, 3);
  }
  return plane;
}

}  // namespace tessaly
