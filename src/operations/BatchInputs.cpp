/*
 * Turns the files, folders and list of a batch into one flat list of paths, and works out stems,
 * shards and output extensions from those names. FolderPictures does the folder reading for both
 * GatherInputs and PicturesByStem, and Stem is the one rule by which PicturesByStem and SharedStem
 * decide that two names clash. Nothing is kept between calls. The disk is read only to tell files
 * from folders, to list folders, to read the list, and to learn how a TIFF or WebP input is
 * compressed.
 */
#include "operations/BatchInputs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <istream>
#include <memory>

#include "pictures/PictureFile.h"
#include "platform/Error.h"

namespace tessaly {

namespace {

std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string LowerExtension(const std::string& name) {
  const std::size_t dot = name.find_last_of('.');
  // A dot in first place starts a hidden name, not an extension: ".png" gives "" here, and Stem
  // likewise keeps it whole.
  if (dot == std::string::npos || dot == 0) return {};
  std::string ext = name.substr(dot + 1);
  // tolower is undefined for negative values, which a plain char may hold for bytes above 127,
  // hence the cast.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

bool IsPictureName(const std::string& name) {
  const std::string ext = LowerExtension(name);
  for (const TPictureFormatNames& f : PictureFormats())
    for (const char* e : f.extensions)
      if (ext == e) return true;
  return false;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a folder counts as one. A path that is missing gives false,
  // and GatherInputs then keeps it as a file name.
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

std::string Stem(const std::string& path) {
  const std::string base = BaseName(path);
  const std::size_t dot = base.find_last_of('.');
  return dot == std::string::npos || dot == 0 ? base : base.substr(0, dot);
}

std::vector<std::string> FolderPictures(const std::string& dir) {
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), &::closedir);
  if (!d) throw EPlatformError(msg::CannotOpenFile(dir), SystemReason(errno));
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(d.get())) {
    const std::string name = entry->d_name;
    // The name is tested first to spare a stat for other files; IsFile then drops a folder that is
    // named like a picture.
    if (IsPictureName(name) && IsFile(dir + "/" + name)) names.push_back(name);
  }
  // readdir gives names in no set order. Sorting makes separate runs see the same list, which
  // ShardOf needs if their shards are neither to overlap nor to leave gaps.
  std::sort(names.begin(), names.end());
  const std::string prefix = dir.empty() || dir.back() == '/' ? dir : dir + "/";
  for (std::string& name : names) name.insert(0, prefix);
  return names;
}

std::vector<std::string> GatherInputs(const std::vector<std::string>& named, const std::string& listFile,
                                      std::istream& in) {
  std::vector<std::string> inputs;
  for (const std::string& path : named) {
    if (!IsFolder(path)) {
      inputs.push_back(path);
      continue;
    }
    for (std::string& picture : FolderPictures(path)) inputs.push_back(std::move(picture));
  }
  if (listFile.empty()) return inputs;
  std::ifstream file;
  if (listFile != "-") {
    file.open(listFile);
    if (!file) throw EPlatformError(msg::CannotOpenFile(listFile), SystemReason(errno));
  }
  std::istream& lines = listFile == "-" ? in : file;
  // Lines are taken as written: a folder named in the list is not expanded as one in named is.
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) inputs.push_back(line);
  return inputs;
}

std::vector<std::string> ShardOf(const std::vector<std::string>& all, std::size_t index, std::size_t count) {
  std::vector<std::string> shard;
  // count must be above 0 or the loop never ends; ParseShard ensures it by asking for index <
  // count. With 7 inputs, index 1 and count 3 take positions 1 and 4. An index past the end gives
  // an empty shard.
  for (std::size_t i = index; i < all.size(); i += count) shard.push_back(all[i]);
  return shard;
}

std::map<std::string, std::string> PicturesByStem(const std::string& dir) {
  std::map<std::string, std::string> byStem;
  for (const std::string& picture : FolderPictures(dir)) {
    auto [it, added] = byStem.emplace(Stem(picture), picture);
    // emplace leaves the first entry in place, so clearing it marks the stem as ambiguous; a third
    // picture of that stem finds it empty and leaves it so.
    if (!added) it->second.clear();
  }
  return byStem;
}

std::string SharedStem(const std::vector<std::string>& inputs) {
  // The pointers refer to elements of inputs, which outlives the map and is not changed meanwhile.
  std::map<std::string, const std::string*> seen;
  for (const std::string& input : inputs) {
    const auto [it, added] = seen.emplace(Stem(input), &input);
    if (!added) return *it->second + " and " + input;
  }
  return {};
}

namespace {

// Whether a file of a written format keeps every pixel: BMP and PNG always, TIFF and
// WebP by their compression (a WebP is lossless when its VP8L chunk is the
// one used); a file that cannot be described is taken as lossy.
bool StoredLossless(const std::string& input, TPictureFormat format) {
  if (format != TPictureFormat::Tiff && format != TPictureFormat::Webp) return true;
  try {
    const TPictureInfo info = DescribePictureFile(input);
    return format == TPictureFormat::Webp ? info.compression == "VP8L" : info.compression != "JPEG";
  } catch (const EPlatformError&) {
    return false;
  }
}

}  // namespace

std::string OutputExtension(const std::string& input, const std::string& format) {
  const std::string ext = LowerExtension(input);
  const TPictureFormatNames* png = nullptr;
  for (const TPictureFormatNames& f : PictureFormats()) {
    if (!f.written) continue;
    if (f.name == format) return f.extensions.front();
    if (std::string(f.name) == "png") png = &f;
    if (format.empty())
      for (const char* e : f.extensions)
        if (ext == e && StoredLossless(input, f.format)) return ext;
  }
  // Reached when the input's format is not kept, and also when format names none that is written.
  return png ? png->extensions.front() : "png";
}

bool ParseShard(const std::string& text, std::size_t& index, std::size_t& count) {
  const std::size_t slash = text.find('/');
  if (slash == std::string::npos) return false;
  const char* end = text.data() + text.size();
  const auto a = std::from_chars(text.data(), text.data() + slash, index);
  const auto b = std::from_chars(text.data() + slash + 1, end, count);
  // Both numbers must fill their side of the slash: "1/4" passes, while "1/", "1/4x", "-1/4" and
  // "4/4" fail. index and count may have been changed even when the answer is false.
  return a.ec == std::errc() && a.ptr == text.data() + slash && b.ec == std::errc() && b.ptr == end && index < count;
}

}  // namespace tessaly
