/*
 * Parses option text and checks ranges, turning what does not fit into ERefused; only reading the
 * key file can also end in EPlatformError here. The From functions take text, the Checked ones a
 * value that already has a type. The second half guards files: RefuseWrites asks WriteClash, which
 * compares the paths pair by pair through SameFile. That answer rests on what is on disk at the
 * time, so it has to be asked before an output is created.
 */
#include "operations/Validation.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/CryptEngine.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"
#include "seal/Seal.h"

namespace tessaly {

namespace {

// A whole number of text from 0 to most; nothing else, no sign, no spaces.
template <class T>
bool WholeNumber(std::string_view text, T& n) {
  // from_chars skips no spaces and takes no plus sign, but for a signed T it reads a minus, so
  // callers with an int must test the lower bound too. Comparing end with the end of the text
  // refuses trailing characters such as "12x".
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  return !text.empty() && ec == std::errc() && end == text.data() + text.size();
}

template <class F>
auto Refusing(F&& f) {
  // Only std::invalid_argument becomes a refusal; other exceptions pass through unchanged.
  try {
    return f();
  } catch (const std::invalid_argument& e) {  // EBadAttackList
    throw ERefused(e.what());
  }
}

}  // namespace

std::string CheckedKey(std::string key) {
  if (key.empty()) throw ERefused("the key is empty");
  return key;
}

std::string ReadKeyFile(const std::string& file) {
  // Opening a folder as a stream can succeed and fail only at the first read, so folders are ruled
  // out before the stream is opened.
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw EPlatformError(msg::CannotOpenFile(file), SystemReason(EISDIR), EISDIR);
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    // Copied at once, as later calls may overwrite errno.
    const int error = errno;
    throw EPlatformError(msg::CannotOpenFile(file), SystemReason(error), error);
  }
  // Only the first line counts; a key file is never read whole.
  constexpr std::size_t kMostKey = 64 * 1024;
  std::string key;
  // The size is tested with <= before each read, so one byte beyond the limit can be stored. That
  // byte is how the check below tells a line of 65,536 bytes, which passes, from a longer one.
  for (char c; key.size() <= kMostKey && in.get(c) && c != '\n';) key.push_back(c);
  if (in.bad()) throw EPlatformError(msg::kStreamRead);
  if (key.size() > kMostKey) throw ERefused("the key file's first line is longer than 64 KiB");
  if (!key.empty() && key.back() == '\r') key.pop_back();
  if (key.empty()) throw ERefused("the key file's first line is empty");
  return key;
}

TRobustPayload PayloadFromText(std::string_view text) {
  return Refusing([&] { return TRobustPayload::FromText(text); });
}

TRobustPayload PayloadFromId(std::string_view number) {
  return Refusing([&] { return TRobustPayload::FromId(number); });
}

double StrengthFrom(std::string_view text) {
  const std::string s(text);
  std::size_t end = 0;
  double strength = 0;
  try {
    strength = std::stod(s, &end);
  } catch (const std::exception&) {
    // stod throws both for text without a number and for one outside the range of double; an end
    // of 0 sends both to the refusal below.
    end = 0;
  }
  // The range test is written as a negated "inside", so that NaN, for which every comparison is
  // false, is refused as well. Trailing text is caught by end: "2x" stops at 1 of 2 characters.
  if (end == 0 || end != s.size() || !(strength >= kRobustMinStrength && strength <= kRobustMaxStrength))
    throw ERefused("the strength '" + s + "' is not a number from 0.25 to 4");
  return strength;
}

double CheckedStrength(double strength) {
  if (!(strength >= kRobustMinStrength && strength <= kRobustMaxStrength))
    throw ERefused("the strength " + std::to_string(strength) + " is not a number from 0.25 to 4");
  return strength;
}

unsigned JobsFrom(std::string_view text) {
  unsigned n = 0;
  if (!WholeNumber(text, n) || n == 0 || n > 4096)
    throw ERefused("--jobs takes a number from 1 to 4096, not " + std::string(text));
  return n;
}

unsigned CheckedJobs(long long jobs) {
  // The parameter is wider than the result so that a huge value is refused here instead of
  // wrapping into range at the cast. Unlike JobsFrom, 0 is accepted.
  if (jobs < 0 || jobs > 4096) throw ERefused("jobs takes a number from 1 to 4096, not " + std::to_string(jobs));
  return static_cast<unsigned>(jobs);
}

std::uint64_t SeedFrom(std::string_view text) {
  std::uint64_t seed = 0;
  if (!WholeNumber(text, seed))
    throw ERefused("--seed takes a whole number from 0 to 18446744073709551615, not " + std::string(text));
  return seed;
}

std::vector<TAttackSpec> AttackListFrom(std::string_view text) {
  return Refusing([&] { return ParseAttackList(text); });
}

std::vector<TAttackSpec> DefaultAttacks(TMarkScheme scheme) {
  return scheme == TMarkScheme::Robust ? SharingAttacks() : StandardAttacks();
}

TMarkScheme SchemeFrom(std::string_view name) {
  if (name == "hidden") return TMarkScheme::Hidden;
  if (name == "robust") return TMarkScheme::Robust;
  throw ERefused("unknown scheme '" + std::string(name) + "': attack takes --scheme hidden or --scheme robust");
}

int SealBlockFrom(std::string_view text) {
  int block = 0;
  if (!WholeNumber(text, block) || block < kSealMinBlock || block > kSealMaxBlock)
    throw ERefused("--block takes a number from 4 to 32, not " + std::string(text));
  return block;
}

int CheckedSealBlock(long long block) {
  if (block < kSealMinBlock || block > kSealMaxBlock)
    throw ERefused("the block size takes a number from 4 to 32, not " + std::to_string(block));
  return static_cast<int>(block);
}

TPlaneChannel PlaneChannelFrom(std::string_view text) {
  const auto channel = ParsePlaneChannel(text);
  if (!channel) throw ERefused("--channel takes r, g, b or grey, not " + std::string(text));
  return *channel;
}

int PlaneBitFrom(std::string_view text) {
  int bit = -1;
  if (!WholeNumber(text, bit) || bit < 0 || bit > 7)
    throw ERefused("--bit takes a number from 0 to 7, not " + std::string(text));
  return bit;
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa {
  }, sb{};
  // stat follows symbolic links, so a link and its target, or two hard links, count as one file.
  const bool hasA = ::stat(a.c_str(), &sa) == 0, hasB = ::stat(b.c_str(), &sb) == 0;
  if (hasA && hasB) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // If just one name exists, the other cannot lead to the same file.
  if (hasA || hasB) return false;
  std::error_code ea, eb;
  // weakly_canonical resolves the part of the path that exists and normalises the rest, so
  // "out/../a.bmp" matches "a.bmp". A path that cannot be resolved counts as different.
  const auto pa = std::filesystem::weakly_canonical(a, ea), pb = std::filesystem::weakly_canonical(b, eb);
  return !ea && !eb && pa == pb;
}

namespace {

bool IsWrittenInPlace(const std::string& path) {
  struct stat st {};
  // A name that does not exist yet gives false, so it still goes through the clash tests.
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
    // Looking only at earlier entries compares each pair once and keeps a file from clashing with
    // itself.
    for (std::size_t j = 0; j < i; ++j)
      if (SameFile(out.path, written[j].path)) return ClashText(out, written[j]);
  }
  return {};
}

void RefuseWrites(const std::vector<TRoleFile>& read, const std::vector<TRoleFile>& written) {
  if (const std::string clash = WriteClash(read, written); !clash.empty()) throw ERefused(clash + ".");
  if (written.empty()) return;
  // Only the first entry has its format checked, so callers must put the picture before any list
  // files.
  const std::string& picture = written.front().path;
  if (const auto why = WhyNotWritable(picture)) throw ERefused("cannot write " + picture + ": " + *why);
}

std::vector<TRoleFile> ListFiles(const std::string& dir) {
  // An empty folder name means no lists, not the root folder that "/Unsort.txt" would name.
  if (dir.empty()) return {};
  return {{"list file", dir + "/Unsort.txt"}, {"list file", dir + "/Sort.txt"}, {"list file", dir + "/NewPicture.txt"}};
}

}  // namespace tessaly
