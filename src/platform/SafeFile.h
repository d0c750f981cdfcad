// Writing a file so that a failure never leaves the target damaged: the bytes
// go to a new file beside the target, unnamed where the system allows, which
// replaces it only once it is complete and on disk.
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

// Writes fileName with the bytes that produce puts into its sink.
// - A regular file, or a name that does not exist yet, is replaced at once by
//   a complete file written in its folder: unnamed (O_TMPFILE) and linked
//   into place when whole, so that even a process killed meanwhile leaves
//   nothing behind; where the file system cannot, a hidden temporary file
//   renamed into place. A symbolic link (or a
//   chain of them, or one naming a file that does not exist yet) stays: the
//   file it leads to is the one replaced. A file the user may not write is
//   refused (the reason is the system's "Permission denied"), as cp refuses
//   it. A replaced file keeps its permissions, and its owner and group where
//   the system lets us give them; a new one gets 0666 less the umask.
// - Anything else that exists (a device, a FIFO) is written directly.
// - SIGINT, SIGTERM or SIGHUP during the write removes a temporary file
//   before the process ends as the signal says.
// On any failure (of the file system, or an exception from produce) the target
// is left as it was and the error is "Cannot create file %s" with the system's
// reason; an exception of produce's own passes through unchanged.
void SaveFileSafely(const std::string& fileName, const std::function<void(IFileSink&)>& produce);

// Makes sure files can be created in the folder of fileName: creates the
// folder with its parents when missing, then checks it is writable. Throws
// "Cannot create file %s" (for fileName) with the system's reason.
void PrepareFolderFor(const std::string& fileName);

}  // namespace tessaly
