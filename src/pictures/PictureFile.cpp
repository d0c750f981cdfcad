// Choosing a picture codec: by the file's first bytes when reading, by the
// name when writing; and the user's texts for a file that cannot be read.
#include "pictures/PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <new>
#include <vector>

#include "pictures/Bitmap.h"
#include "pictures/ByteSource.h"
#include "pictures/PictureCodec.h"
#include "platform/Error.h"
#include "platform/SafeFile.h"

namespace tessaly {

namespace {

// Every codec we read, most particular first: BMP takes any other file.
const TPictureCodec& CodecForBytes(const ByteSource& src) {
  std::uint8_t head[8] = {};
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(src.Size(), sizeof head));
  src.ReadChecked(0, head, n);
  for (const TPictureCodec* codec : {&PngCodec(), &BmpCodec()})
    if (codec->Recognises(head, n)) return *codec;
  return BmpCodec();
}

}  // namespace

bool IsPictureStart(const std::uint8_t* head, std::size_t size) {
  for (const TPictureCodec* codec : {&PngCodec(), &BmpCodec()})
    if (codec->Recognises(head, size)) return true;
  return false;
}

namespace {

const TPictureCodec& CodecForFormat(TPictureFormat format) {
  return format == TPictureFormat::Png ? PngCodec() : BmpCodec();
}

std::string FaultText(TPictureFault kind, TPictureFormat format) {
  switch (kind) {
    case TPictureFault::Truncated:
      return msg::kStreamRead;
    case TPictureFault::OutOfMemory:
      return "Out of memory";
    case TPictureFault::BadHeader:
    case TPictureFault::Unsupported:
    case TPictureFault::TooLarge:
      break;
  }
  return format == TPictureFormat::Png ? "PNG image is not valid" : msg::kBitmapInvalid;
}

// Runs action with the codec the bytes call for; a fault of the file
// becomes the user's text for that format.
template <class Action>
auto WithCodec(const ByteSource& src, Action&& action) {
  TPictureFormat format = TPictureFormat::Bmp;
  try {
    const TPictureCodec& codec = CodecForBytes(src);
    format = codec.format;
    return action(codec);
  } catch (const EPictureFault& e) {
    throw EPlatformError(FaultText(e.kind, format));
  } catch (const std::bad_alloc&) {
    throw EPlatformError(FaultText(TPictureFault::OutOfMemory, format));
  }
}

// Opens a regular file for reading and hands its source to use.
template <class Use>
auto WithFile(const std::string& fileName, Use&& use) {
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EPlatformError(msg::CannotOpenFile(fileName));
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) throw EPlatformError(msg::CannotOpenFile(fileName));
  return use(FileSource(fd, static_cast<std::uint64_t>(st.st_size)));
}

class VectorSink final : public IFileSink {
 public:
  void Write(const void* data, std::size_t size) override {
    const auto* p = static_cast<const std::uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
  }
  std::vector<std::uint8_t> bytes;
};

std::string LowerExtension(const std::string& fileName) {
  const std::size_t slash = fileName.find_last_of('/');
  const std::size_t dot = fileName.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = fileName.substr(dot + 1);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

struct Refusal {
  std::initializer_list<const char*> extensions;
  const char* why;
};

const Refusal kRefusals[] = {
    {{"jpg", "jpeg", "jpe", "jfif", "jif"}, "JPEG is lossy and would destroy the hidden bits; use .png or .bmp"},
    {{"webp"}, "WebP is not written here, and lossy WebP would destroy the hidden bits; use .png or .bmp"},
    {{"gif"}, "GIF holds at most 256 colours and would destroy the hidden bits; use .png or .bmp"},
    {{"tif", "tiff"}, "TIFF is not written here; use .png or .bmp"},
    {{"heic", "heif", "avif"}, "HEIF and AVIF are lossy and would destroy the hidden bits; use .png or .bmp"},
    {{"jp2", "j2k", "jpx", "jxl"}, "JPEG 2000 and JPEG XL are not written here; use .png or .bmp"},
    {{"ico", "cur", "tga", "pcx", "ppm", "pgm", "pbm", "pnm", "xpm", "xbm", "psd", "svg", "apng", "qoi"},
     "This picture format is not written here; use .png or .bmp"},
};

}  // namespace

const char* PictureFormatName(TPictureFormat format) { return format == TPictureFormat::Png ? "PNG" : "BMP"; }

const std::vector<TPictureFormatNames>& PictureFormats() {
  static const std::vector<TPictureFormatNames> formats = {
      {TPictureFormat::Bmp, "bmp", {"bmp", "dib"}, true},
      {TPictureFormat::Png, "png", {"png"}, true},
  };
  return formats;
}

TPictureFormat FormatForFileName(const std::string& fileName) {
  const std::string ext = LowerExtension(fileName);
  for (const TPictureFormatNames& f : PictureFormats())
    for (const char* e : f.extensions)
      if (f.written && ext == e) return f.format;
  return TPictureFormat::Bmp;
}

std::optional<std::string> WhyNotWritable(const std::string& fileName) {
  const std::string ext = LowerExtension(fileName);
  for (const Refusal& r : kRefusals)
    for (const char* e : r.extensions)
      if (ext == e) return std::string(r.why);
  return std::nullopt;
}

TPictureInfo DescribePicture(const std::uint8_t* data, std::size_t size) {
  return WithCodec(MemorySource(data, size),
                   [&](const TPictureCodec& c) { return c.Describe(MemorySource(data, size)); });
}

TPictureInfo DescribePictureFile(const std::string& fileName) {
  return WithFile(fileName, [](const ByteSource& src) {
    return WithCodec(src, [&](const TPictureCodec& c) { return c.Describe(src); });
  });
}

std::vector<std::uint8_t> EncodePicture(const TBitmap& bitmap, TPictureFormat format) {
  VectorSink sink;
  try {
    CodecForFormat(format).Encode(bitmap, sink);
  } catch (const EPictureFault& e) {
    throw EPlatformError(FaultText(e.kind, format));
  }
  return std::move(sink.bytes);
}

void TBitmap::LoadFromMemory(const std::uint8_t* data, std::size_t size) {
  const MemorySource src(data, size);
  WithCodec(src, [&](const TPictureCodec& c) { c.Decode(src, *this); });
}

void TBitmap::LoadFromFile(const std::string& fileName) {
  WithFile(fileName,
           [&](const ByteSource& src) { WithCodec(src, [&](const TPictureCodec& c) { c.Decode(src, *this); }); });
}

std::vector<std::uint8_t> TBitmap::SaveToMemory() const { return EncodePicture(*this, TPictureFormat::Bmp); }

void TBitmap::SaveToFile(const std::string& fileName) const {
  const TPictureCodec& codec = CodecForFormat(FormatForFileName(fileName));
  SaveFileSafely(fileName, [&](IFileSink& sink) {
    try {
      codec.Encode(*this, sink);
    } catch (const EPictureFault&) {
      throw EPlatformError(msg::CannotCreateFile(fileName));
    }
  });
}

}  // namespace tessaly
