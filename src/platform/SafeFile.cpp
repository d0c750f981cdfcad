#include "platform/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/Error.h"

namespace tessaly {

namespace {

bool WriteAll(int fd, const std::uint8_t* p, std::size_t n) {
  while (n > 0) {
    const ssize_t done = ::write(fd, p, std::min<std::size_t>(n, std::size_t{1} << 30));
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    p += done;
    n -= static_cast<std::size_t>(done);
  }
  return true;
}

class FdSink final : public IFileSink {
 public:
  FdSink(int fd, const std::string& fileName) : fd_(fd), fileName_(fileName) {}
  void Write(const void* data, std::size_t size) override {
    if (!WriteAll(fd_, static_cast<const std::uint8_t*>(data), size))
      throw EPlatformError(msg::CannotCreateFile(fileName_));
  }

 private:
  int fd_;
  const std::string& fileName_;
};

}  // namespace

void SaveFileSafely(const std::string& fileName, const std::function<void(IFileSink&)>& produce) {
  const auto fail = [&] { return EPlatformError(msg::CannotCreateFile(fileName)); };
  if (fileName.empty()) throw fail();
  const std::size_t slash = fileName.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : fileName.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
  if (base.empty()) throw fail();
  std::string tmp = dir + (slash == std::string::npos ? "/" : "") + "." + base + ".XXXXXX";
  const int fd = ::mkstemp(tmp.data());
  if (fd < 0) throw fail();

  // A replaced file keeps its permissions; a new one gets the usual 0666 & ~umask.
  mode_t mode;
  struct stat st{};
  if (::stat(fileName.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  bool ok = ::fchmod(fd, mode) == 0;
  try {
    FdSink sink(fd, fileName);
    if (ok) produce(sink);
  } catch (...) {
    ::close(fd);
    ::unlink(tmp.c_str());
    throw;
  }
  ok = ok && ::fsync(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(tmp.c_str(), fileName.c_str()) != 0) {
    ::unlink(tmp.c_str());
    throw fail();
  }
}

}  // namespace tessaly
