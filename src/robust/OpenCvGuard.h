// OpenCV's failures as the platform's errors, for every caller of OpenCV
// (the robust mark here, the attacks above).
#pragma once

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
  return GuardMemory([&]() -> decltype(auto) {
    try {
      return f();
    } catch (const cv::Exception& e) {
      if (e.code == cv::Error::StsNoMem) throw EPlatformError(msg::kOutOfMemory);
      throw EPlatformError(std::string(what) + ": " + e.what());
    }
  });
}

}  // namespace tessaly
