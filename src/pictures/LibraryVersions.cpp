/*
 * Gathers name and version pairs for the picture libraries. The JPEG entry is a header macro's
 * text, fixed when this code is compiled, and drops out where the macro is not defined; the others
 * come from calls into the libraries themselves.
 */
#include "pictures/LibraryVersions.h"

#include <spng.h>
#include <tiffio.h>
#include <webp/decode.h>

#include <cstdio>
#include <cstring>
// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

namespace tessaly {

namespace {

#define TESSALY_TEXT(x) #x
// The extra step expands x first; # alone would quote the macro's name.
#define TESSALY_VALUE_TEXT(x) TESSALY_TEXT(x)

// libtiff's text is "LIBTIFF, Version 4.5.0\nCopyright ...": the number alone.
std::string TiffVersion() {
  const std::string text = TIFFGetVersion();
  const std::size_t at = text.find("Version ");
  if (at == std::string::npos) return text.substr(0, text.find('\n'));
  const std::size_t from = at + std::strlen("Version ");
  return text.substr(from, text.find_first_of("\n ", from) - from);
}

std::string WebpVersion() {
  const int v = WebPGetDecoderVersion();
  // One byte per part: 0x010302 gives "1.3.2".
  return std::to_string((v >> 16) & 0xFF) + "." + std::to_string((v >> 8) & 0xFF) + "." + std::to_string(v & 0xFF);
}

}  // namespace

std::vector<std::pair<std::string, std::string>> PictureLibraryVersions() {
  return {
      {"libspng", spng_version_string()},
#ifdef LIBJPEG_TURBO_VERSION
      {"libjpeg-turbo", TESSALY_VALUE_TEXT(LIBJPEG_TURBO_VERSION)},
#endif
      {"libtiff", TiffVersion()},
      {"libwebp", WebpVersion()},
  };
}

}  // namespace tessaly
