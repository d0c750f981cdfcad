#include <optional>

#include "cli/CommandSupport.h"
#include "cli/CommandTable.h"
#include "pictures/Bitmap.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"

namespace tessaly {

const TCommandSyntax& TConvertCommand::Syntax() const {
  static const TCommandSyntax syntax{
      "convert",
      "IN",
      1,
      1,
      "one picture",
      "Load any BMP, PNG, JPEG, TIFF or WebP picture, convert it to 24 bits per\npixel, save it.",
      "tessaly-cli convert logo-4bit.bmp -o logo.bmp",
      {{&kOutputOption, "OUT", true}}};
  return syntax;
}

int TConvertCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  const std::string output = args.Value(kOutputOption);
  if (RefuseWrites(io, {{"source", args.arguments[0]}}, {{"output", output}})) return 1;
  try {
    TBitmap picture = LoadPictureFile(args.arguments[0]);
    // The input's fault, not the output's: named as such.
    if (const std::optional<EPlatformError> refused = WhyPictureNotWritable(picture, output, args.arguments[0]))
      return io.Fail(*refused);
    picture.SetPixelFormat(TPixelFormat::pf24bit);
    picture.SaveToFile(output);
    if (const std::string note = MetadataLeftOutNote(picture, output); !note.empty())
      io.err << "tessaly-cli: note: " << note << "\n";
  } catch (const EPlatformError& e) {
    return io.Fail(e);
  }
  return 0;
}

}  // namespace tessaly
