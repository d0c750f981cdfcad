#include "pictures/TiffStructure.h"

#include <algorithm>
#include <cstring>

#include "pictures/CodecSupport.h"

namespace tessaly {

namespace {

constexpr std::uint16_t kOrientation = 0x0112;
constexpr std::uint16_t kExifIfd = 0x8769;
constexpr std::uint16_t kIccProfile = 34675;
constexpr std::uint16_t kXmp = 700;
// IFD0's tags that EXIF brings along.
constexpr std::uint16_t kIfd0Kept[] = {0x010F, 0x0110, 0x0131, 0x0132, 0x013B, 0x8298};
// Pointers to further directories (GPS, interoperability) whose targets we
// do not carry: kept, they would point at nothing.
constexpr std::uint16_t kPointers[] = {0x8769, 0x8825, 0xA005, 0x014A};
constexpr std::uint16_t kShort = 3, kLong = 4, kUndefined = 7, kByte = 1;

// Bytes per value of a field type and the unit whose byte order flips (a
// rational is two longs); 0 for a type we do not know.
std::size_t TypeBytes(std::uint16_t type) {
  static constexpr std::uint8_t bytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4};
  return type < sizeof bytes ? bytes[type] : 0;
}
std::size_t SwapUnit(std::uint16_t type) { return type == 5 || type == 10 ? 4 : TypeBytes(type); }

struct TIfdReader {
  const std::uint8_t* data;
  std::size_t size;
  bool big;

  // 0 past the end.
  std::uint32_t U16(std::size_t at) const {
    if (at > size || size - at < 2) return 0;
    return big ? (data[at] << 8) | data[at + 1] : data[at] | (data[at + 1] << 8);
  }
  std::uint32_t U32(std::size_t at) const {
    if (at > size || size - at < 4) return 0;
    return big ? (U16(at) << 16) | U16(at + 2) : U16(at) | (U16(at + 2) << 16);
  }

  // An entry whose value lies outside the data, or is too large, is left out.
  bool ReadEntry(std::size_t at, TIfdEntry& e) const {
    e.tag = static_cast<std::uint16_t>(U16(at));
    e.type = static_cast<std::uint16_t>(U16(at + 2));
    e.count = U32(at + 4);
    const std::size_t unit = TypeBytes(e.type);
    if (unit == 0 || e.count > kMaxMetadataBlock / unit) return false;
    const std::size_t bytes = unit * e.count;
    const std::size_t from = bytes <= 4 ? at + 8 : U32(at + 8);
    if (from > size || size - from < bytes) return false;
    e.value.assign(data + from, data + from + bytes);
    const std::size_t flip = SwapUnit(e.type);
    if (big && flip > 1)
      for (std::size_t i = 0; i + flip <= bytes; i += flip) std::reverse(e.value.begin() + i, e.value.begin() + i + flip);
    return true;
  }

  std::vector<TIfdEntry> ReadIfd(std::size_t at) const {
    std::vector<TIfdEntry> entries;
    const std::uint32_t count = U16(at);
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::size_t entry = at + 2 + std::size_t{12} * i;
      if (entry > size || size - entry < 12) break;
      TIfdEntry e;
      if (ReadEntry(entry, e)) entries.push_back(std::move(e));
    }
    return entries;
  }
};

// A reader of the TIFF structure, or nothing for a damaged header.
bool OpenStructure(const std::uint8_t* data, std::size_t size, TIfdReader& r) {
  if (size >= 6 && std::memcmp(data, "Exif\0\0", 6) == 0) {
    data += 6;
    size -= 6;
  }
  if (size < 8) return false;
  const bool big = std::memcmp(data, "MM\0*", 4) == 0;
  if (!big && std::memcmp(data, "II*\0", 4) != 0) return false;
  r = TIfdReader{data, size, big};
  return true;
}

std::uint32_t ValueU32(const TIfdEntry& e) {
  if (e.value.size() < 2) return 0;
  std::uint32_t v = e.value[0] | (e.value[1] << 8);
  if (e.value.size() >= 4 && e.type != kShort) v |= (std::uint32_t{e.value[2]} << 16) | (std::uint32_t{e.value[3]} << 24);
  return v;
}

bool Has(const std::uint16_t* begin, const std::uint16_t* end, std::uint16_t tag) { return std::find(begin, end, tag) != end; }

struct TExifParts {
  std::vector<TIfdEntry> ifd0;  // the kept tags, the orientation set to 1
  std::vector<TIfdEntry> exif;  // the EXIF directory without its pointers
};

TExifParts ReadExifParts(const TIfdReader& r) {
  TExifParts parts;
  for (TIfdEntry& e : r.ReadIfd(r.U32(4))) {
    if (e.tag == kExifIfd) {
      for (TIfdEntry& x : r.ReadIfd(ValueU32(e)))
        if (!Has(std::begin(kPointers), std::end(kPointers), x.tag)) parts.exif.push_back(std::move(x));
    } else if (e.tag == kOrientation) {
      parts.ifd0.push_back({kOrientation, kShort, 1, {1, 0}});
    } else if (Has(std::begin(kIfd0Kept), std::end(kIfd0Kept), e.tag)) {
      parts.ifd0.push_back(std::move(e));
    }
  }
  return parts;
}

void Patch32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Tags ascending, as TIFF wants them; of one tag the first is kept.
std::vector<TIfdEntry> SortedUnique(std::vector<TIfdEntry> entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const TIfdEntry& a, const TIfdEntry& b) { return a.tag < b.tag; });
  entries.erase(std::unique(entries.begin(), entries.end(),
                            [](const TIfdEntry& a, const TIfdEntry& b) { return a.tag == b.tag; }),
                entries.end());
  return entries;
}

// Appends a directory of sorted entries, then its values; out[0] lies at
// file offset base. Gives where each entry starts.
std::vector<std::size_t> AppendIfd(std::vector<std::uint8_t>& out, std::size_t base,
                                   const std::vector<TIfdEntry>& entries) {
  const std::size_t valuesAt = out.size() + 2 + 12 * entries.size() + 4;
  std::vector<std::uint8_t> values;
  std::vector<std::size_t> starts;
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  for (const TIfdEntry& e : entries) {
    starts.push_back(out.size());
    Put16(out, e.tag);
    Put16(out, e.type);
    Put32(out, e.count);
    if (e.value.size() <= 4) {
      out.insert(out.end(), e.value.begin(), e.value.end());
      out.resize(out.size() + 4 - e.value.size(), 0);
    } else {
      Put32(out, static_cast<std::uint32_t>(base + valuesAt + values.size()));
      values.insert(values.end(), e.value.begin(), e.value.end());
      if (values.size() % 2) values.push_back(0);
    }
  }
  Put32(out, 0);
  out.insert(out.end(), values.begin(), values.end());
  return starts;
}

// IFD0 (with the pointer to the EXIF directory when there is one), then the
// EXIF directory; gives IFD0's offset.
std::uint32_t AppendIfds(std::vector<std::uint8_t>& out, std::size_t base, std::vector<TIfdEntry> ifd0,
                         const std::vector<TIfdEntry>& exif) {
  if (!exif.empty()) ifd0.insert(ifd0.begin(), {kExifIfd, kLong, 1, {0, 0, 0, 0}});
  ifd0 = SortedUnique(std::move(ifd0));
  const auto at = static_cast<std::uint32_t>(base + out.size());
  const std::vector<std::size_t> starts = AppendIfd(out, base, ifd0);
  if (exif.empty()) return at;
  std::size_t pointer = 0;
  for (std::size_t i = 0; i < ifd0.size(); ++i)
    if (ifd0[i].tag == kExifIfd) pointer = starts[i] + 8;
  Patch32(out, pointer, static_cast<std::uint32_t>(base + out.size()));
  AppendIfd(out, base, SortedUnique(exif));
  return at;
}

}  // namespace

int ExifOrientation(const std::uint8_t* data, std::size_t size) {
  TIfdReader r{};
  if (!OpenStructure(data, size, r)) return 1;
  const std::size_t ifd = r.U32(4);
  const std::uint32_t count = r.U16(ifd);
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::size_t entry = ifd + 2 + std::size_t{12} * i;
    if (entry > r.size || r.size - entry < 12) break;
    if (r.U16(entry) != kOrientation) continue;
    const std::uint32_t value = r.U16(entry + 8);  // SHORT, inline, left-justified
    return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
  }
  return 1;
}

std::vector<std::uint8_t> KeptExif(const std::uint8_t* data, std::size_t size) {
  TIfdReader r{};
  if (!OpenStructure(data, size, r)) return {};
  const TExifParts parts = ReadExifParts(r);
  if (parts.ifd0.empty() && parts.exif.empty()) return {};
  std::vector<std::uint8_t> out{'I', 'I', 42, 0, 8, 0, 0, 0};
  AppendIfds(out, 0, parts.ifd0, parts.exif);
  if (out.size() > kMaxMetadataBlock) return {};
  return out;
}

TPictureMetadata TiffFileMetadata(const std::uint8_t* data, std::size_t size) {
  TPictureMetadata m;
  TIfdReader r{};
  if (!OpenStructure(data, size, r)) return m;
  for (TIfdEntry& e : r.ReadIfd(r.U32(4))) {
    if (e.tag == kIccProfile) m.icc = std::move(e.value);
    if (e.tag == kXmp) m.xmp = std::move(e.value);
  }
  m.exif = KeptExif(data, size);
  return m;
}

void AddMetadataToTiffFile(std::vector<std::uint8_t>& file, const TPictureMetadata& metadata) {
  TIfdReader r{};
  if (metadata.Empty() || !OpenStructure(file.data(), file.size(), r) || r.big) return;
  std::vector<TIfdEntry> ifd0 = r.ReadIfd(r.U32(4));
  TExifParts parts;
  TIfdReader exif{};
  if (OpenStructure(metadata.exif.data(), metadata.exif.size(), exif)) parts = ReadExifParts(exif);
  // Ours first: the writer's own tags win over a copy from the metadata.
  ifd0.insert(ifd0.end(), parts.ifd0.begin(), parts.ifd0.end());
  const auto count = [](std::size_t n) { return static_cast<std::uint32_t>(n); };
  if (!metadata.icc.empty()) ifd0.push_back({kIccProfile, kUndefined, count(metadata.icc.size()), metadata.icc});
  if (!metadata.xmp.empty()) ifd0.push_back({kXmp, kByte, count(metadata.xmp.size()), metadata.xmp});
  std::vector<std::uint8_t> tail;
  // Classic TIFF offsets are 32 bits: a file near 4 GiB keeps its own tags.
  if (file.size() > 0xF0000000u) return;
  const std::size_t base = file.size() + file.size() % 2;
  const std::uint32_t at = AppendIfds(tail, base, std::move(ifd0), parts.exif);
  file.resize(base, 0);
  file.insert(file.end(), tail.begin(), tail.end());
  Patch32(file, 4, at);
}

}  // namespace tessaly
