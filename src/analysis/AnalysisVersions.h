// The versions of the analysis libraries, as the program runs with them.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace tessaly {

// {name, version}: OpenCV.
std::vector<std::pair<std::string, std::string>> AnalysisLibraryVersions();

}  // namespace tessaly
