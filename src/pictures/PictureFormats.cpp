// The one table of picture formats: what each is called, its extensions,
// whether it keeps every bit, and its codec. Loading, saving, the refusals,
// the dialogs' filters and the shell completion are all made from it.
#include <algorithm>

#include "pictures/PictureCodec.h"
#include "pictures/PictureFile.h"

namespace tessaly {

namespace {

// An entry without a codec is kept all the same, so that its extension can be refused by name
// instead of passing as unknown.
struct TFormatEntry {
  const char* name;
  // Must be set wherever codec is set: the filter functions build a std::string from it, which
  // nullptr would break.
  const char* filterLabel;
  // Lower case and without the dot, because lookups compare them exactly. The first is the one
  // that refusals suggest, so "tif" stands before "tiff".
  std::vector<std::string> extensions;
  // Picks the wording of a refusal and is passed on in PictureFormatTable; whether a format is
  // written depends on its codec's Encode.
  bool lossless;
  const TPictureCodec& (*codec)();  // nullptr: neither read nor written
};

// BMP first: the default of the dialogs and of names without a known
// extension. GIF counts as lossy here: 256 colours cannot hold a marked photo.
const std::vector<TFormatEntry>& Entries() {
  static const std::vector<TFormatEntry> entries = {
      {"BMP", "Bitmaps", {"bmp"}, true, BmpCodec},
      {"PNG", "PNG pictures", {"png"}, true, PngCodec},
      {"JPEG", "JPEG pictures", {"jpg", "jpeg", "jpe", "jfif", "jif"}, false, JpegCodec},
      {"TIFF", "TIFF pictures", {"tif", "tiff"}, true, TiffCodec},
      {"WebP", "WebP pictures", {"webp"}, true, WebpCodec},
      {"GIF", nullptr, {"gif"}, false, nullptr},
      {"HEIF", nullptr, {"heic", "heif"}, false, nullptr},
      {"AVIF", nullptr, {"avif"}, false, nullptr},
      {"JPEG 2000", nullptr, {"jp2", "j2k", "jpx"}, true, nullptr},
      {"JPEG XL", nullptr, {"jxl"}, true, nullptr},
      {"This picture format",
       nullptr,
       {"ico", "cur", "tga", "pcx", "ppm", "pgm", "pbm", "pnm", "xpm", "xbm", "psd", "svg", "apng", "qoi"},
       true,
       nullptr},
  };
  return entries;
}

// A codec without Encode can be read but not written. The null test has to come first, since codec
// is called next.
bool Writes(const TFormatEntry& e) { return e.codec && e.codec().Encode; }

std::string Join(const std::vector<std::string>& parts, const char* between) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : between) + p;
  return out;
}

std::string Patterns(const std::vector<std::string>& extensions) {
  std::vector<std::string> globs;
  for (const std::string& e : extensions) globs.push_back("*." + e);
  return Join(globs, " ");
}

std::string Filter(const char* label, const std::vector<std::string>& extensions) {
  return std::string(label) + " (" + Patterns(extensions) + ")";
}

std::vector<std::string> Extensions(bool (*wanted)(const TFormatEntry&)) {
  std::vector<std::string> out;
  for (const TFormatEntry& e : Entries())
    if (wanted(e)) out.insert(out.end(), e.extensions.begin(), e.extensions.end());
  return out;
}

bool Reads(const TFormatEntry& e) { return e.codec != nullptr; }

// "a, b or c"
std::string List(std::vector<std::string> items) {
  // items must hold at least one entry, as back() of an empty vector is undefined. The last item
  // is taken off so that Join sets commas between the others only; a single item comes back as it
  // is.
  const std::string last = items.back();
  items.pop_back();
  return items.empty() ? last : Join(items, ", ") + " or " + last;
}

// ".bmp, .png, .tif or .webp"
std::string LosslessChoices() {
  std::vector<std::string> usual;
  for (const TFormatEntry& e : Entries())
    if (Writes(e)) usual.push_back("." + e.extensions.front());
  return List(usual);
}

}  // namespace

const std::vector<TPictureFormatRow>& PictureFormatTable() {
  // Built once, on the first call, with one row for each entry in the same order. PictureFormatRow
  // indexes these rows by an entry's position, so none may be skipped or moved.
  static const std::vector<TPictureFormatRow> rows = [] {
    std::vector<TPictureFormatRow> out;
    for (const TFormatEntry& e : Entries())
      out.push_back({e.name, e.filterLabel, e.extensions, e.lossless, Reads(e), Writes(e)});
    return out;
  }();
  return rows;
}

const std::vector<TPictureFormatNames>& PictureFormats() {
  static const std::vector<TPictureFormatNames> formats = [] {
    std::vector<TPictureFormatNames> out;
    for (const TFormatEntry& e : Entries()) {
      if (!Reads(e)) continue;
      std::vector<const char*> extensions;
      // The pointers lead into the strings of the static table, which is never changed, so they
      // stay good as long as it does.
      for (const std::string& x : e.extensions) extensions.push_back(x.c_str());
      out.push_back({e.codec().format, extensions.front(), extensions, Writes(e)});
    }
    return out;
  }();
  return formats;
}

const TPictureCodec& CodecFor(TPictureFormat format) {
  for (const TFormatEntry& e : Entries())
    if (e.codec && e.codec().format == format) return e.codec();
  return BmpCodec();
}

// Finds the entry by its codec's format, then returns the row at the same position. A format that
// no codec claims gets the first row, BMP, to match CodecFor.
const TPictureFormatRow& PictureFormatRow(TPictureFormat format) {
  const std::vector<TFormatEntry>& entries = Entries();
  for (std::size_t i = 0; i < entries.size(); ++i)
    if (entries[i].codec && entries[i].codec().format == format) return PictureFormatTable()[i];
  return PictureFormatTable().front();
}

const char* PictureFormatName(TPictureFormat format) { return PictureFormatRow(format).name; }

// ext must be lower case without its dot. "gif" is refused as lossy, "jp2" as not written. nullopt
// means either a written format or an extension the table doesn't hold, so it is no promise that
// the format can be saved.
std::optional<std::string> RefusalForExtension(const std::string& ext) {
  for (const TFormatEntry& e : Entries()) {
    if (Writes(e) || std::find(e.extensions.begin(), e.extensions.end(), ext) == e.extensions.end()) continue;
    return std::string(e.name) +
           (e.lossless ? " is not written here; use " : " is lossy and would destroy the hidden bits; use ") +
           LosslessChoices();
  }
  return std::nullopt;
}

std::optional<TPictureFormat> WrittenFormatForExtension(const std::string& ext) {
  for (const TFormatEntry& e : Entries())
    if (Writes(e) && std::find(e.extensions.begin(), e.extensions.end(), ext) != e.extensions.end())
      return e.codec().format;
  return std::nullopt;
}

std::vector<std::string> OpenPictureFilters() {
  // Every picture the program reads shows at first; then each format alone,
  // bitmaps first.
  std::vector<std::string> out{Filter("All pictures", Extensions(Reads))};
  for (const TFormatEntry& e : Entries())
    if (Reads(e)) out.push_back(Filter(e.filterLabel, e.extensions));
  return out;
}

std::vector<std::string> SavePictureFilters() {
  std::vector<std::string> out;
  for (const TFormatEntry& e : Entries())
    if (Writes(e)) out.push_back(Filter(e.filterLabel, e.extensions));
  return out;
}

std::string ReadFormatNames() {
  std::vector<std::string> names;
  for (const TFormatEntry& e : Entries())
    if (Reads(e)) names.push_back(e.name);
  return List(names);
}

std::string ReadExtensionPattern() { return Join(Extensions(Reads), "|"); }
std::string WriteExtensionPattern() { return Join(Extensions(Writes), "|"); }

bool IsPictureStart(const std::uint8_t* head, std::size_t size) {
  for (const TFormatEntry& e : Entries())
    if (e.codec && e.codec().Recognises(head, size)) return true;
  return false;
}

// BMP is passed over in the search and returned when nothing else recognises the head, so the
// caller gets a codec even for bytes of no known format; IsPictureStart is the one that can say
// no. The address test needs BmpCodec to return the same object on every call.
const TPictureCodec& CodecForHead(const std::uint8_t* head, std::size_t size) {
  for (const TFormatEntry& e : Entries())
    if (e.codec && &e.codec() != &BmpCodec() && e.codec().Recognises(head, size)) return e.codec();
  return BmpCodec();
}

}  // namespace tessaly
