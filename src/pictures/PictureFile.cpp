// Choosing a picture codec: by the file's first bytes when reading, by the
// name when writing; and the user's texts for a file that cannot be read.
#include "pictures/PictureFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <new>
#include <vector>

#include "pictures/Bitmap.h"
#include "pictures/ByteSource.h"
#include "pictures/PictureCodec.h"
#include "platform/Error.h"
#include "platform/SafeFile.h"

namespace tessaly {

namespace {

const TPictureCodec& CodecForBytes(const ByteSource& src) {
  std::uint8_t head[16] = {};
  // A file shorter than 16 bytes is read only as far as it goes, so the codecs must judge by n and
  // not by the zeros that fill the rest of head.
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(src.Size(), sizeof head));
  src.ReadChecked(0, head, n);
  return CodecForHead(head, n);
}

std::string FaultText(TPictureFault kind, TPictureFormat format) {
  switch (kind) {
    case TPictureFault::Truncated:
      return msg::kStreamRead;
    case TPictureFault::OutOfMemory:
      return "Out of memory";
    // These share one text per format, such as "PNG image is not valid"; what sets them apart
    // reaches the user only through the detail passed beside it.
    case TPictureFault::BadHeader:
    case TPictureFault::Unsupported:
    case TPictureFault::TooLarge:
      break;
  }
  if (format == TPictureFormat::Bmp) return msg::kBitmapInvalid;
  return std::string(PictureFormatName(format)) + " image is not valid";
}

// Runs action with the codec the bytes call for; a fault of the file
// becomes the user's text for that format.
template <class Action>
auto WithCodec(const ByteSource& src, Action&& action) {
  // Stands until a codec is chosen, so a fault while reading the first bytes is worded as one of a
  // bitmap.
  TPictureFormat format = TPictureFormat::Bmp;
  try {
    const TPictureCodec& codec = CodecForBytes(src);
    format = codec.format;
    return action(codec);
  } catch (const EPictureFault& e) {
    throw EPlatformError(FaultText(e.kind, format), e.detail);
  } catch (const std::bad_alloc&) {
    throw EPlatformError(FaultText(TPictureFault::OutOfMemory, format));
  }
}

// Why a file of this kind is no picture to read, or "" for a regular file.
std::string KindRefusal(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return "";
  return S_ISDIR(st.st_mode) ? SystemReason(EISDIR) : "not a regular file";
}

// Opens a regular file for reading and hands its source to use. Anything
// else is refused before it is opened, and opened without waiting in case it
// became something else meanwhile: opening a FIFO for reading waits for a
// writer, a device may do anything.
template <class Use>
auto WithFile(const std::string& fileName, Use&& use) {
  const auto refuse = [&](const std::string& reason, int error) {
    return EPlatformError(msg::CannotOpenFile(fileName), reason, error);
  };
  const auto failed = [&] {
    // Copied before anything else runs, as building the texts may make calls that change errno.
    const int e = errno;
    return refuse(SystemReason(e), e);
  };
  const auto refuseKind = [&](const struct stat& st) {
    // No system call has failed at this point, so the error number is supplied by hand: EISDIR for
    // a directory, 0 for other kinds, which have no matching one.
    if (const std::string why = KindRefusal(st); !why.empty()) throw refuse(why, S_ISDIR(st.st_mode) ? EISDIR : 0);
  };
  struct stat st {};
  if (::stat(fileName.c_str(), &st) != 0) throw failed();
  refuseKind(st);
  // O_NOCTTY keeps a terminal opened by this name from becoming the process's controlling
  // terminal; O_CLOEXEC keeps the descriptor out of programs started later.
  const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) throw failed();
  // Set up before the next check, so the descriptor is closed on every way out, including a throw
  // from use. The source is therefore good only during that call: use must not keep it.
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  // Asks the open descriptor instead of the name, so the kind and the size belong to the file that
  // will be read, even if the name has come to mean another since the first stat.
  if (::fstat(fd, &st) != 0) throw failed();
  refuseKind(st);
  return use(FileSource(fd, static_cast<std::uint64_t>(st.st_size)));
}

// Collects an encoder's output in memory, each write appended to the last; bytes is the whole file
// only once Encode has returned.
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
  // A dot before the last slash belongs to a directory: "shots.png/scan" has no extension. "scan."
  // gives "" as well, through the substr below.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = fileName.substr(dot + 1);
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes of a UTF-8 name can be where char is signed.
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext;
}

// The error for a picture the format has no room for; nothing when it has.
std::optional<EPlatformError> Refused(const TBitmap& bitmap, TPictureFormat format, const std::string& picture) {
  const TPictureCodec& codec = CodecFor(format);
  // A codec without Refusal counts as having room, and that includes formats only read, so callers
  // must make sure separately that the format can be written.
  const std::string why = codec.Refusal ? codec.Refusal(bitmap) : "";
  if (why.empty()) return std::nullopt;
  const std::string size = std::to_string(bitmap.Width()) + " x " + std::to_string(bitmap.Height()) + " pixels";
  const std::string named = picture.empty() ? "A picture of " + size : picture + " (" + size + ")";
  return EPlatformError(named + " cannot be saved as " + PictureFormatName(format), why);
}

// The size as the picture stands once loaded: orientations 5 to 8 turn it
// a quarter.
TPictureInfo Upright(TPictureInfo info) {
  // A 4000 x 3000 file with orientation 6 is reported as 3000 x 4000. The orientation field itself
  // stays as the file has it.
  if (info.orientation >= 5) std::swap(info.width, info.height);
  return info;
}

}  // namespace

TPictureFormat FormatForFileName(const std::string& fileName) {
  // A format that is only read counts as unknown here: "a.jpg" gives BMP. A caller that wants such
  // a name refused has to ask WhyNotWritable.
  return WrittenFormatForExtension(LowerExtension(fileName)).value_or(TPictureFormat::Bmp);
}

std::optional<std::string> WhyNotWritable(const std::string& fileName) {
  return RefusalForExtension(LowerExtension(fileName));
}

std::optional<EPlatformError> WhyPictureNotWritable(const TBitmap& bitmap, const std::string& fileName,
                                                    const std::string& picture) {
  return Refused(bitmap, FormatForFileName(fileName), picture);
}

std::string MetadataLeftOutNote(const TBitmap& bitmap, const std::string& fileName) {
  const TPictureFormat format = FormatForFileName(fileName);
  if (bitmap.Metadata().Empty() || format != TPictureFormat::Bmp) return "";
  return std::string(PictureFormatName(format)) +
         " has no place for the colour profile and metadata: they are left out (.png, .tif and .webp keep them)";
}

std::string LossySourceNote(TPictureFormat format) {
  if (PictureFormatRow(format).lossless) return "";
  return std::string("The source is a ") + PictureFormatName(format) +
         " picture: save the marked picture losslessly (.bmp, .png, .tif or .webp)";
}

TPictureInfo DescribePicture(const std::uint8_t* data, std::size_t size) {
  return WithCodec(MemorySource(data, size),
                   [&](const TPictureCodec& c) { return Upright(c.Describe(MemorySource(data, size))); });
}

TPictureInfo DescribePictureFile(const std::string& fileName, TEmptyFile empty) {
  return WithFile(fileName, [&](const ByteSource& src) {
    // Tested before a codec is chosen; with TEmptyFile::Empty a file of length 0 goes on to the
    // BMP codec, which takes what no other claims.
    if (empty == TEmptyFile::Refused && src.Size() == 0) throw EPlatformError(fileName + " is empty");
    return WithCodec(src, [&](const TPictureCodec& c) { return Upright(c.Describe(src)); });
  });
}

TBitmap LoadPictureFile(const std::string& fileName) {
  // Local to this call, so a decode that throws halfway never hands the caller a partly filled
  // picture.
  TBitmap bitmap;
  WithFile(fileName, [&](const ByteSource& src) {
    if (src.Size() == 0) throw EPlatformError(fileName + " is empty");
    WithCodec(src, [&](const TPictureCodec& c) { c.Decode(src, bitmap); });
  });
  return bitmap;
}

std::vector<std::uint8_t> EncodePicture(const TBitmap& bitmap, TPictureFormat format) {
  VectorSink sink;
  const TPictureCodec& codec = CodecFor(format);
  // Has to come before the Refused test, which lets formats without a Refusal through; Encode
  // would then be called through a null pointer.
  if (!codec.Encode) throw EPlatformError(msg::CannotCreateFile(""));
  if (std::optional<EPlatformError> refused = Refused(bitmap, format, "")) throw *refused;
  try {
    codec.Encode(bitmap, sink);
  } catch (const EPictureFault& e) {
    throw EPlatformError(FaultText(e.kind, format), e.detail);
  }
  // The move is needed because bytes is a member, not a local variable: a plain return would copy
  // the whole file.
  return std::move(sink.bytes);
}

std::vector<std::uint8_t> EncodeLossyPicture(const TBitmap& bitmap, TPictureFormat format, int quality) {
  const TPictureCodec& codec = CodecFor(format);
  if (!codec.EncodeLossy) throw EPlatformError(msg::CannotCreateFile(""));
  try {
    return codec.EncodeLossy(bitmap, quality);
  } catch (const EPictureFault& e) {
    // Singled out first so that a library's detail cannot replace the memory text.
    if (e.kind == TPictureFault::OutOfMemory) throw EPlatformError(msg::kOutOfMemory);
    // Here the detail becomes the main message, not the reason under it, so the codec's words,
    // such as a picture being too large, are what the user reads first.
    throw EPlatformError(e.detail.empty() ? FaultText(e.kind, format) : e.detail);
  } catch (const std::bad_alloc&) {
    throw EPlatformError(msg::kOutOfMemory);
  }
}

namespace {

// Hands back the format found in the bytes, whatever the file is called, which is what
// LossySourceNote expects.
TPictureFormat Decode(const ByteSource& src, TBitmap& bitmap) {
  return WithCodec(src, [&](const TPictureCodec& c) {
    c.Decode(src, bitmap);
    return c.format;
  });
}

}  // namespace

TPictureFormat TBitmap::LoadFromMemory(const std::uint8_t* data, std::size_t size) {
  return Decode(MemorySource(data, size), *this);
}

TPictureFormat TBitmap::LoadFromFile(const std::string& fileName) {
  // Unlike LoadPictureFile, a file of length 0 is not refused but passed on to the BMP codec.
  return WithFile(fileName, [&](const ByteSource& src) { return Decode(src, *this); });
}

std::vector<std::uint8_t> TBitmap::SaveToMemory() const { return EncodePicture(*this, TPictureFormat::Bmp); }

void TBitmap::SaveToFile(const std::string& fileName) const {
  // Asked before SaveFileSafely starts, so a picture the format has no room for is refused before
  // any work on the target file.
  if (std::optional<EPlatformError> refused = WhyPictureNotWritable(*this, fileName)) throw *refused;
  // Encode is called without a null test because FormatForFileName gives only written formats,
  // with BMP for the rest.
  const TPictureCodec& codec = CodecFor(FormatForFileName(fileName));
  SaveFileSafely(fileName, [&](IFileSink& sink) {
    try {
      codec.Encode(*this, sink);
    } catch (const EPictureFault& e) {
      // Translated inside the callback, so what passes through SaveFileSafely is already an
      // EPlatformError that names the file.
      throw EPlatformError(msg::CannotCreateFile(fileName), e.detail);
    }
  });
}

}  // namespace tessaly
