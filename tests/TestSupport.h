// Small fixtures shared by the tests.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "pictures/Bitmap.h"
#include "platform/Error.h"

namespace tessaly::test {

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

// A 24-bit bitmap from pixels in raster order.
inline TBitmap MakeBitmap24(int width, int height, const std::vector<Rgb>& pixels) {
  TBitmap b;
  b.SetWidth(width);
  b.SetHeight(height);
  b.SetPixelFormat(TPixelFormat::pf24bit);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = b.ScanLine(y);
    for (int x = 0; x < width; ++x) {
      const Rgb& p = pixels[static_cast<std::size_t>(y * width + x)];
      row[3 * x] = p.b;
      row[3 * x + 1] = p.g;
      row[3 * x + 2] = p.r;
    }
  }
  return b;
}

inline TBitmap RandomBitmap24(int width, int height, unsigned seed) {
  std::mt19937 rng(seed);
  std::vector<Rgb> px(static_cast<std::size_t>(width) * height);
  for (auto& p : px)
    p = {static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng())};
  return MakeBitmap24(width, height, px);
}

inline Rgb PixelAt(const TBitmap& b, int x, int y) {
  const std::uint8_t* row = b.ScanLine(y);
  return {row[3 * x + 2], row[3 * x + 1], row[3 * x]};
}

// An 8-bit grey picture with a grey palette; pixel bytes from the generator.
template <class F>
TBitmap MakeGrey8(int width, int height, F byteAt) {
  TBitmap b;
  b.SetWidth(width);
  b.SetHeight(height);
  b.SetPixelFormat(TPixelFormat::pf8bit);
  std::vector<TColor> pal(256);
  for (std::uint32_t i = 0; i < 256; ++i) pal[i] = i | (i << 8) | (i << 16);
  b.SetPalette(pal);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) b.ScanLine(y)[x] = static_cast<std::uint8_t>(byteAt(x, y));
  return b;
}

// A fresh directory, removed with its contents at the end of the test.
class TempDir {
 public:
  TempDir() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("tessaly-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string File(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string DataPath(const std::string& relative) { return std::string(TESSALY_TEST_DATA) + "/" + relative; }

// A test name made of a file name: every character but letters and digits becomes '_'.
inline std::string TestNameOf(std::string file) {
  for (char& c : file)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return file;
}

// Saves with the process's file size limited to limit bytes; returns the
// error's message ("" when the save succeeds).
inline std::string SaveUnderFileSizeLimit(const TBitmap& b, const std::string& target, rlim_t limit) {
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = limit;
  setrlimit(RLIMIT_FSIZE, &small);
  std::string error;
  try {
    b.SaveToFile(target);
  } catch (const EPlatformError& e) {
    error = e.Message();
  }
  setrlimit(RLIMIT_FSIZE, &old);
  return error;
}

// Runs body (returning an exit status) in a child process as an ordinary
// user: as nobody when the tests run as root, who may read and write any
// file. Gives body's status; 125 when the user cannot be changed, 126 when
// body throws, 128 + n for a signal. Folders body uses must be open to all.
template <class F>
int AsOrdinaryUser(F body) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(125);
    try {
      ::_exit(body());
    } catch (...) {
      ::_exit(126);
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace tessaly::test
