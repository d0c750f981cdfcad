// TIFF structures in bytes (an EXIF block, or a TIFF or BigTIFF file's
// first directory): read with every offset checked, written little-endian
// classic TIFF.
// Internal to the pictures library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictures/PictureMetadata.h"

namespace tessaly {

// One directory entry with its value bytes, little-endian.
struct TIfdEntry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint32_t count = 0;
  std::vector<std::uint8_t> value;
};

// The profile, EXIF and XMP of a TIFF file's first directory.
TPictureMetadata TiffFileMetadata(const std::uint8_t* data, std::size_t size);

// Adds the metadata to a little-endian TIFF file of one directory: that
// directory is written again at the end with the profile, XMP and EXIF tags
// and the EXIF directory, and the header pointed at it. Any other file (a
// BigTIFF, big-endian) is left as it is.
void AddMetadataToTiffFile(std::vector<std::uint8_t>& file, const TPictureMetadata& metadata);

}  // namespace tessaly
