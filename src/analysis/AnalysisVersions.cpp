/*
 * Asks the OpenCV library in use for its version at run time.
 */
#include "analysis/AnalysisVersions.h"

#include <opencv2/core/utility.hpp>

namespace tessaly {

std::vector<std::pair<std::string, std::string>> AnalysisLibraryVersions() {
  return {{"OpenCV", cv::getVersionString()}};
}

}  // namespace tessaly
