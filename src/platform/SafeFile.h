// Writing a file so that a failure never leaves the target damaged: the bytes
// go to a temporary file beside the target, which replaces it only once it is
// complete and on disk.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace tessaly {

// Where a producer puts the bytes of the file being written.
class IFileSink {
 public:
  virtual ~IFileSink() = default;
  // Throws EPlatformError ("Cannot create file %s") when the bytes cannot be written.
  virtual void Write(const void* data, std::size_t size) = 0;
};

// Writes fileName with the bytes that produce puts into its sink. On any
// failure (of the file system, or an exception from produce) the target is
// left as it was and the error is "Cannot create file %s"; an exception of
// produce's own other than EPlatformError passes through unchanged.
void SaveFileSafely(const std::string& fileName, const std::function<void(IFileSink&)>& produce);

}  // namespace tessaly
