// The pictures of a batch: gathered from files, folders and a list, shared
// out among shards, paired by name stem, and given their output names.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace tessaly {

// The name without its folder and its last extension: "a/b.c.png" -> "b.c".
std::string Stem(const std::string& path);

// The files directly in dir whose extension is one the pictures library
// reads (in any case), sorted by the bytes of their names. Throws
// EPlatformError ("Cannot open file DIR" with the reason) when dir cannot be read.
std::vector<std::string> FolderPictures(const std::string& dir);

// Named files as they are, folders as their pictures, then the lines of
// listFile ("-" is in) when given, in that order.
std::vector<std::string> GatherInputs(const std::vector<std::string>& named, const std::string& listFile,
                                      std::istream& in);

// The positions index, index + count, index + 2 count, ... of all.
std::vector<std::string> ShardOf(const std::vector<std::string>& all, std::size_t index, std::size_t count);

// The pictures of dir by stem; a stem that two pictures share maps to "".
std::map<std::string, std::string> PicturesByStem(const std::string& dir);

// The first stem that two inputs share, as "A and B"; empty when none do.
std::string SharedStem(const std::vector<std::string>& inputs);

// The extension an output gets: the format asked for, else the input's own
// for BMP and PNG, and for TIFF and WebP when the input file is lossless,
// else PNG.
std::string OutputExtension(const std::string& input, const std::string& format);

// "I/N" with 0 <= I < N; false when the text is not that.
bool ParseShard(const std::string& text, std::size_t& index, std::size_t& count);

}  // namespace tessaly
