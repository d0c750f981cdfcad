// The versions of the picture libraries, as the program runs with them (the
// About box and --version name them).
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tessaly {

// {name, version}: libspng, libjpeg-turbo, libtiff, libwebp.
std::vector<std::pair<std::string, std::string>> PictureLibraryVersions();

}  // namespace tessaly
