#include "cli/CommandSupport.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <system_error>

#include "cli/Command.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"
#include "robust/RobustMark.h"

namespace tessaly {

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  const bool hasA = ::stat(a.c_str(), &sa) == 0, hasB = ::stat(b.c_str(), &sb) == 0;
  if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (hasA || hasB) return false;
  std::error_code ea, eb;
  const auto pa = std::filesystem::weakly_canonical(a, ea), pb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && pa == pb;
}

namespace {

bool IsWrittenInPlace(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode);
}

std::string ClashText(const TRoleFile& out, const TRoleFile& in) {
  return "the " + out.role + " " + out.path + " is the " + in.role + " " + in.path + "; saving would replace the " +
         in.role;
}

}  // namespace

std::string WriteClash(const std::vector<TRoleFile>& read, const std::vector<TRoleFile>& written) {
  for (std::size_t i = 0; i < written.size(); ++i) {
    const TRoleFile& out = written[i];
    if (IsWrittenInPlace(out.path)) continue;
    for (const TRoleFile& in : read)
      if (SameFile(out.path, in.path)) return ClashText(out, in);
    for (std::size_t j = 0; j < i; ++j)
      if (SameFile(out.path, written[j].path)) return ClashText(out, written[j]);
  }
  return {};
}

int RefuseWrites(const TCliIo& io, const std::vector<TRoleFile>& read, const std::vector<TRoleFile>& written) {
  if (const std::string clash = WriteClash(read, written); !clash.empty()) return io.Fail(clash + ".");
  const std::string& picture = written.front().path;
  if (const auto why = WhyNotWritable(picture)) return io.Fail("cannot write " + picture + ": " + *why);
  return 0;
}

std::string RobustKeyOf(const TCliArgs& args) {
  if (args.Has(kKeyOption) && args.Has(kKeyFileOption)) throw EUsage{"give --key or --key-file, not both"};
  if (args.Has(kKeyOption)) {
    if (args.Value(kKeyOption).empty()) throw EUsage{"the key is empty"};
    return args.Value(kKeyOption);
  }
  if (!args.Has(kKeyFileOption)) return std::string(kRobustDefaultKey);
  const std::string file = args.Value(kKeyFileOption);
  std::ifstream in(file, std::ios::binary);
  if (!in) throw EPlatformError(msg::CannotOpenFile(file), SystemReason(errno));
  // Only the first line counts; a key file is never read whole.
  constexpr std::size_t kMostKey = 64 * 1024;
  std::string key;
  for (char c; key.size() <= kMostKey && in.get(c) && c != '\n';) key.push_back(c);
  if (in.bad()) throw EPlatformError(msg::kStreamRead);
  if (key.size() > kMostKey) throw EUsage{"the key file's first line is longer than 64 KiB"};
  if (!key.empty() && key.back() == '\r') key.pop_back();
  if (key.empty()) throw EUsage{"the key file's first line is empty"};
  return key;
}

TRobustPayload RobustPayloadOf(const TCliArgs& args, const std::string& command) {
  if (args.Has(kTextOption) == args.Has(kIdOption)) throw EUsage{command + " takes --text TEXT or --id N, one of them"};
  try {
    return args.Has(kTextOption) ? TRobustPayload::FromText(args.Value(kTextOption))
                                 : TRobustPayload::FromId(args.Value(kIdOption));
  } catch (const ERefused& e) {
    throw EUsage{e.what()};
  }
}

std::vector<TRoleFile> ListFiles(const std::string& dir) {
  if (dir.empty()) return {};
  return {{"list file", dir + "/Unsort.txt"}, {"list file", dir + "/Sort.txt"}, {"list file", dir + "/NewPicture.txt"}};
}

void TProgressLine::Show(std::size_t done, std::size_t all, const std::string& text, bool force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  if (!force && drawn_ && now - last_ < every_) return;
  last_ = now;
  constexpr std::size_t kCells = 20;
  const std::size_t filled = all ? std::min(done, all) * kCells / all : kCells;
  err_ << "\r\033[K[" << std::string(filled, '#') << std::string(kCells - filled, ' ') << "] " << text << std::flush;
  drawn_ = true;
}

void TProgressLine::Clear() {
  if (enabled_ && drawn_) err_ << "\r\033[K" << std::flush;
  drawn_ = false;
}

void TTerminalProgress::SetStatus(const std::string& text) {
  status_ = text;
  line_.Show(static_cast<std::size_t>(progress_.Position), static_cast<std::size_t>(progress_.Max), status_, true);
}

void TTerminalProgress::StepProgress() {
  if (!enabled_) return;
  progress_.Step();
  ProcessMessages();
}

void TTerminalProgress::ProcessMessages() {
  if (enabled_ && ++calls_ % 4096 == 0)
    line_.Show(static_cast<std::size_t>(progress_.Position), static_cast<std::size_t>(progress_.Max), status_);
}

}  // namespace tessaly
