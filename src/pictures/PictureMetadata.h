// What a picture file carries beside its pixels: a colour profile, EXIF and
// XMP. Kept from the file a picture was loaded from and written again, each
// in the saved format's own place (BMP has none).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tessaly {

struct TPictureMetadata {
  std::vector<std::uint8_t> icc;  // an ICC profile, as the file stores it
  // TIFF structure ("II*\0"), IFD0 holding only Make, Model, Software,
  // DateTime, Artist, Copyright, Orientation and the EXIF IFD; the
  // orientation is 1 since a loaded picture stands upright.
  std::vector<std::uint8_t> exif;
  std::vector<std::uint8_t> xmp;  // an XMP packet (XML text)

  bool Empty() const { return icc.empty() && exif.empty() && xmp.empty(); }
  friend bool operator==(const TPictureMetadata&, const TPictureMetadata&) = default;
};

// A block larger than this is left out: no profile or packet comes near it,
// and a file cannot make us hold more.
inline constexpr std::size_t kMaxMetadataBlock = std::size_t{4} << 20;

// The text of the profile's 'desc' tag (ICC v2 'desc' or v4 'mluc'), "" when
// it has none or the profile is damaged.
std::string IccDescription(const std::vector<std::uint8_t>& icc);

// An EXIF block (TIFF structure, optionally after JPEG's "Exif\0\0") as
// TPictureMetadata keeps it; empty when it holds none of those tags or its
// header is damaged. Damaged entries are left out.
std::vector<std::uint8_t> KeptExif(const std::uint8_t* data, std::size_t size);

}  // namespace tessaly
