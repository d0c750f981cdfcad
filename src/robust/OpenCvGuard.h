// OpenCV's failures as the platform's errors, for every caller of OpenCV
// (the robust mark here, the attacks above).
#pragma once

#include <new>
#include <opencv2/core.hpp>
#include <string>
#include <string_view>

#include "platform/Error.h"

namespace tessaly {

// Runs f. Memory running out (std::bad_alloc, or OpenCV's own StsNoMem) is
// the platform's "Out of memory"; any other OpenCV error the platform error
// "what: " and OpenCV's text.
template <class F>
decltype(auto) OpenCvGuard(std::string_view what, F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    throw EPlatformError(msg::kOutOfMemory);
  } catch (const cv::Exception& e) {
    if (e.code == cv::Error::StsNoMem) throw EPlatformError(msg::kOutOfMemory);
    throw EPlatformError(std::string(what) + ": " + e.what());
  }
}

}  // namespace tessaly
