#include "platform/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "platform/Error.h"
#include "platform/InterruptGuard.h"

namespace tessaly {

namespace {

[[noreturn]] void Fail(const std::string& fileName, int error) {
  throw EPlatformError(msg::CannotCreateFile(fileName), SystemReason(error), error);
}

class FdSink final : public IFileSink {
 public:
  FdSink(int fd, const std::string& fileName, bool toDisk) : fd_(fd), fileName_(fileName), toDisk_(toDisk) {}
  void Write(const void* data, std::size_t size) override {
    auto p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
      const ssize_t done = ::write(fd_, p, std::min<std::size_t>(size, std::size_t{1} << 30));
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) Fail(fileName_, errno);
      if (done == 0) Fail(fileName_, ENOSPC);
      p += done;
      size -= static_cast<std::size_t>(done);
      written_ += static_cast<std::uint64_t>(done);
    }
    StartWriteback();
  }

 private:
  // A large file goes to disk while the rest is produced, so that the final
  // fsync has little left to wait for.
  void StartWriteback() {
#ifdef __linux__
    constexpr std::uint64_t kStep = std::uint64_t{8} << 20;
    if (!toDisk_ || written_ - started_ < kStep) return;
    ::sync_file_range(fd_, static_cast<off_t>(started_), static_cast<off_t>(written_ - started_),
                      SYNC_FILE_RANGE_WRITE);
    started_ = written_;
#endif
  }

  int fd_;
  const std::string& fileName_;
  bool toDisk_;
  std::uint64_t written_ = 0;
  std::uint64_t started_ = 0;
};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Follows symbolic links from path to the name they end at, which need not
// exist (a dangling link). Stops where a name cannot be read; creating the
// file then gives the reason.
std::string FollowLinks(std::string path, int& error) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return path;
    target.resize(static_cast<std::size_t>(n));
    path = target[0] == '/' ? target : FolderOf(path) + "/" + target;
  }
  error = ELOOP;
  return path;
}

// "." + name + "." + six random characters, the name shortened (at a
// character boundary) so that the whole fits the folder's name limit.
std::string TemporaryName(const std::string& folder, const std::string& name) {
  static std::atomic<std::uint64_t> counter{0};
  long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  if (limit <= 0) limit = NAME_MAX;
  std::size_t keep = std::min(name.size(), static_cast<std::size_t>(std::max(limit - 8, 1L)));
  while (keep > 0 && keep < name.size() && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80) --keep;
  std::uint64_t x = counter.fetch_add(1) + static_cast<std::uint64_t>(::getpid()) * 0x9E3779B97F4A7C15u +
                    static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9u;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBu;
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix(6, ' ');
  for (char& c : suffix) c = kChars[(x >>= 6) % 62];
  return (folder == "/" ? "" : folder) + "/." + name.substr(0, keep) + "." + suffix;
}

// A device, a FIFO, or a file reached only through a link of the system's
// own (/dev/stdout): opened and written as it is.
void WriteDirectly(const std::string& fileName, const std::function<void(IFileSink&)>& produce) {
  const int fd = ::open(fileName.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) Fail(fileName, errno);
  struct stat st {};
  int error = 0;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0) error = errno;
  try {
    FdSink sink(fd, fileName, false);
    if (!error) produce(sink);
  } catch (...) {
    ::close(fd);
    throw;
  }
  if (::close(fd) != 0 && !error) error = errno;
  if (error) Fail(fileName, error);
}

// The temporary file's descriptor and name (none for an unnamed one),
// removed again unless renamed.
struct TemporaryFile {
  std::string name;
  int fd = -1;
  ~TemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!name.empty()) ::unlink(name.c_str());
  }
};

// Creates the temporary file beside target; 0 or the reason it failed.
int Create(TemporaryFile& tmp, const std::string& target, TInterruptGuard& guard) {
  const std::string folder = FolderOf(target);
  const std::string name = target.substr(target.rfind('/') + 1);
  if (name.empty() || name == "." || name == "..") return EISDIR;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = TemporaryName(folder, name);
    guard.Watch(candidate);  // watched before it exists, so no moment leaves it behind
    tmp.fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (tmp.fd >= 0) {
      tmp.name = candidate;
      return 0;
    }
    const int error = errno;
    guard.Forget();
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

// A replaced file keeps its permissions, and its owner and group as far as
// we may give them away (which a file's owner may not, except to a group of
// its own); a new one has 0666 less the umask. The mode comes last: a change
// of owner clears the set-user-ID bit.
void KeepOwnerAndMode(int fd, const struct stat& old, const std::string& fileName) {
  if (::fchown(fd, old.st_uid, old.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
    // Neither is ours to give: the file becomes the writer's, as with cp.
  }
  if (::fchmod(fd, old.st_mode & 07777) != 0) Fail(fileName, errno);
}

// An unnamed file in folder (O_TMPFILE), which no kill can leave behind:
// until it is linked into place it has no name. -1 where the kernel or the
// file system makes none, or where /proc, through which it is linked, is
// missing: the caller then writes a named temporary file, which gives the
// reason when that fails too.
int CreateUnnamed(const std::string& folder) {
#if defined(__linux__) && defined(O_TMPFILE)
  if (::access("/proc/self/fd", X_OK) != 0) return -1;
  return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
  (void)folder;
  return -1;
#endif
}

// Gives the whole unnamed file fd the name target: at once where no file has
// that name yet; else under a temporary name renamed over the old file, the
// only moment the folder holds a name of ours other than target (watched for
// interrupts as a temporary file is). 0 or the reason it failed.
int LinkIntoPlace(int fd, const std::string& target, TInterruptGuard& guard) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != EEXIST) return errno;
  const std::string folder = FolderOf(target), name = target.substr(target.rfind('/') + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = TemporaryName(folder, name);
    guard.Watch(candidate);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      const int error = ::rename(candidate.c_str(), target.c_str()) == 0 ? 0 : errno;
      if (error) ::unlink(candidate.c_str());
      guard.Forget();
      return error;
    }
    const int error = errno;
    guard.Forget();
    if (error != EEXIST) return error;
  }
  return EEXIST;
}

void ReplaceFile(const std::string& fileName, const std::string& target,
                 const std::function<void(IFileSink&)>& produce) {
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  // Renaming over a file needs only the folder's permission; the file's own
  // says whether it may change, as it does for cp.
  if (replacing && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) Fail(fileName, errno);
  TInterruptGuard guard;
  TemporaryFile tmp;
  tmp.fd = CreateUnnamed(FolderOf(target));
  if (tmp.fd >= 0) {
    // A name that is never made, watched so that a signal whose handler lets
    // the process go on still stops the save (Interrupted), as it does with
    // a named temporary file.
    guard.Watch(TemporaryName(FolderOf(target), target.substr(target.rfind('/') + 1)));
  } else if (const int error = Create(tmp, target, guard)) {
    Fail(fileName, error);
  }
  if (replacing) KeepOwnerAndMode(tmp.fd, old, fileName);
  FdSink sink(tmp.fd, fileName, true);
  produce(sink);
  if (guard.Interrupted()) Fail(fileName, EINTR);
  if (::fsync(tmp.fd) != 0) Fail(fileName, errno);
  if (tmp.name.empty()) {
    // On disk already: the link is the last step, closing only lets go.
    if (const int error = LinkIntoPlace(tmp.fd, target, guard)) Fail(fileName, guard.Interrupted() ? EINTR : error);
    ::close(tmp.fd);
    tmp.fd = -1;
  } else {
    const int fd = tmp.fd;
    tmp.fd = -1;
    if (::close(fd) != 0 || ::rename(tmp.name.c_str(), target.c_str()) != 0)
      Fail(fileName, guard.Interrupted() ? EINTR : errno);
    tmp.name.clear();
    guard.Forget();
  }
  // Best effort: the new name on disk too.
  const int dir = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

void SaveFileSafely(const std::string& fileName, const std::function<void(IFileSink&)>& produce) {
  if (fileName.empty()) Fail(fileName, ENOENT);
  struct stat st {};
  const bool exists = ::stat(fileName.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode)) return WriteDirectly(fileName, produce);
  int error = 0;
  const std::string target = FollowLinks(fileName, error);
  if (error) Fail(fileName, error);
  struct stat reached {};
  // A link of the system's own that names no path of this file (a deleted
  // file behind /dev/stdout): only the link itself leads there.
  if (exists && (::stat(target.c_str(), &reached) != 0 || !SameFile(st, reached)))
    return WriteDirectly(fileName, produce);
  ReplaceFile(fileName, target, produce);
}

void PrepareFolderFor(const std::string& fileName) {
  const std::string folder = FolderOf(fileName);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw EPlatformError(msg::CannotCreateFile(fileName), SystemReason(ec.value()), ec.value());
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) Fail(fileName, errno);
}

}  // namespace tessaly
