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

// The last type of classic TIFF (IFD); BigTIFF adds LONG8, SLONG8 and IFD8.
constexpr std::uint16_t kLastClassicType = 13;

// Bytes per value of a field type and the unit whose byte order flips (a
// rational is two longs); 0 for a type we do not know.
std::size_t TypeBytes(std::uint16_t type) {
  static constexpr std::uint8_t bytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0, 8, 8, 8};
  return type < sizeof bytes ? bytes[type] : 0;
}
std::size_t SwapUnit(std::uint16_t type) { return type == 5 || type == 10 ? 4 : TypeBytes(type); }

// A TIFF structure in bytes, classic or BigTIFF. Every read past the end
// gives 0, and every offset is checked against the size before it is added
// to, so that no offset of a file (up to 2^64) wraps around.
struct TIfdReader {
  const std::uint8_t* data;
  std::size_t size;
  bool big;           // big-endian ("MM")
  bool wide = false;  // BigTIFF: counts and offsets of 8 bytes, entries of 20

  std::uint32_t U16(std::uint64_t at) const {
    if (at > size || size - at < 2) return 0;
    return big ? (data[at] << 8) | data[at + 1] : data[at] | (data[at + 1] << 8);
  }
  std::uint32_t U32(std::uint64_t at) const {
    if (at > size || size - at < 4) return 0;
    return big ? (U16(at) << 16) | U16(at + 2) : U16(at) | (U16(at + 2) << 16);
  }
  std::uint64_t U64(std::uint64_t at) const {
    if (at > size || size - at < 8) return 0;
    const std::uint64_t first = U32(at), second = U32(at + 4);
    return big ? (first << 32) | second : first | (second << 32);
  }

  // An offset or a value count: 4 bytes, 8 in BigTIFF.
  std::uint64_t Word(std::uint64_t at) const { return wide ? U64(at) : U32(at); }
  std::uint64_t FirstIfd() const { return wide ? U64(8) : U32(4); }
  std::uint64_t EntryCount(std::uint64_t ifd) const { return wide ? U64(ifd) : U16(ifd); }
  // Where entry i of a directory starts, or nothing when it does not lie
  // whole in the data.
  bool Entry(std::uint64_t ifd, std::uint64_t i, std::uint64_t& at) const {
    const std::uint64_t head = wide ? 8 : 2, bytes = wide ? 20 : 12;
    if (ifd > size || size - ifd < head || i > (size - ifd - head) / bytes) return false;
    at = ifd + head + bytes * i;
    return size - at >= bytes;
  }
  // Where an entry's value lies when it fits in the entry itself.
  std::uint64_t InlineValue(std::uint64_t entry) const { return entry + (wide ? 12 : 8); }

  // An entry whose value lies outside the data, or is too large, is left out.
  bool ReadEntry(std::uint64_t at, TIfdEntry& e) const {
    e.tag = static_cast<std::uint16_t>(U16(at));
    e.type = static_cast<std::uint16_t>(U16(at + 2));
    const std::uint64_t count = Word(at + 4);
    const std::size_t unit = TypeBytes(e.type);
    if (unit == 0 || count > kMaxMetadataBlock / unit) return false;
    e.count = static_cast<std::uint32_t>(count);
    const std::size_t bytes = unit * e.count;
    const std::uint64_t from = bytes <= (wide ? 8u : 4u) ? InlineValue(at) : Word(InlineValue(at));
    if (from > size || size - from < bytes) return false;
    e.value.assign(data + from, data + from + bytes);
    const std::size_t flip = SwapUnit(e.type);
    if (big && flip > 1)
      for (std::size_t i = 0; i + flip <= bytes; i += flip)
        std::reverse(e.value.begin() + i, e.value.begin() + i + flip);
    return true;
  }

  std::vector<TIfdEntry> ReadIfd(std::uint64_t ifd) const {
    std::vector<TIfdEntry> entries;
    std::uint64_t entry = 0;
    for (std::uint64_t i = 0, count = EntryCount(ifd); i < count && Entry(ifd, i, entry); ++i) {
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
  const bool big = data[0] == 'M' && data[1] == 'M';
  if (!big && (data[0] != 'I' || data[1] != 'I')) return false;
  r = TIfdReader{data, size, big};
  if (r.U16(2) == 42) return true;
  // BigTIFF: offsets of 8 bytes, then 2 bytes of 0.
  r.wide = true;
  return r.U16(2) == 43 && r.U16(4) == 8 && r.U16(6) == 0 && size >= 16;
}

// The first value of an offset (SHORT, LONG, IFD, LONG8, IFD8), the bytes
// being little-endian by now.
std::uint64_t ValueOffset(const TIfdEntry& e) {
  const std::size_t n = std::min(TypeBytes(e.type), e.value.size());
  std::uint64_t v = 0;
  for (std::size_t i = n; i-- > 0;) v = (v << 8) | e.value[i];
  return v;
}

bool Has(const std::uint16_t* begin, const std::uint16_t* end, std::uint16_t tag) {
  return std::find(begin, end, tag) != end;
}

struct TExifParts {
  std::vector<TIfdEntry> ifd0;  // the kept tags, the orientation set to 1
  std::vector<TIfdEntry> exif;  // the EXIF directory without its pointers
};

TExifParts ReadExifParts(const TIfdReader& r) {
  TExifParts parts;
  // The tags kept are written again in classic TIFF: BigTIFF's own types
  // have no place there.
  for (TIfdEntry& e : r.ReadIfd(r.FirstIfd())) {
    if (e.tag == kExifIfd) {
      for (TIfdEntry& x : r.ReadIfd(ValueOffset(e)))
        if (!Has(std::begin(kPointers), std::end(kPointers), x.tag) && x.type <= kLastClassicType)
          parts.exif.push_back(std::move(x));
    } else if (e.tag == kOrientation) {
      parts.ifd0.push_back({kOrientation, kShort, 1, {1, 0}});
    } else if (Has(std::begin(kIfd0Kept), std::end(kIfd0Kept), e.tag) && e.type <= kLastClassicType) {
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
  std::stable_sort(entries.begin(), entries.end(),
                   [](const TIfdEntry& a, const TIfdEntry& b) { return a.tag < b.tag; });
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
  const std::uint64_t ifd = r.FirstIfd();
  std::uint64_t entry = 0;
  for (std::uint64_t i = 0, count = r.EntryCount(ifd); i < count && r.Entry(ifd, i, entry); ++i) {
    if (r.U16(entry) != kOrientation) continue;
    const std::uint32_t value = r.U16(r.InlineValue(entry));  // SHORT, inline, left-justified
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
  for (TIfdEntry& e : r.ReadIfd(r.FirstIfd())) {
    if (e.tag == kIccProfile) m.icc = std::move(e.value);
    if (e.tag == kXmp) m.xmp = std::move(e.value);
  }
  m.exif = KeptExif(data, size);
  return m;
}

void AddMetadataToTiffFile(std::vector<std::uint8_t>& file, const TPictureMetadata& metadata) {
  TIfdReader r{};
  if (metadata.Empty() || !OpenStructure(file.data(), file.size(), r) || r.big || r.wide) return;
  std::vector<TIfdEntry> ifd0 = r.ReadIfd(r.FirstIfd());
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
