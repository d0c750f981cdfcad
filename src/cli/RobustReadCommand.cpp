#include <ostream>

#include "analysis/JsonText.h"
#include "cli/CommandSupport.h"
#include "cli/CommandTable.h"
#include "engine/FiguresText.h"
#include "pictures/Bitmap.h"
#include "platform/Error.h"
#include "robust/RobustMark.h"

namespace tessaly {

namespace {

// Exit status when the picture holds no mark this key reads.
constexpr int kNotFound = 3;

void WriteReadingJson(std::ostream& out, const std::string& picture, const TRobustReading& r) {
  const auto text = r.Found ? r.Payload.Text() : std::nullopt;
  out << "{\"picture\": " << JsonString(picture) << ", \"found\": " << (r.Found ? "true" : "false")
      << ", \"text\": " << (text ? JsonString(*text) : "null")
      << ", \"id\": " << (r.Found ? JsonString(r.Payload.IdText()) : "null");
  if (r.Found)
    out << ", \"confidence\": " << JsonNumber(r.Confidence) << ", \"scale\": " << JsonNumber(r.Scale)
        << ", \"rotation\": " << JsonNumber(r.Rotation) << ", \"offset\": [" << JsonNumber(r.OffsetX) << ", "
        << JsonNumber(r.OffsetY) << "]}\n";
  else
    out << ", \"confidence\": null, \"scale\": null, \"rotation\": null, \"offset\": null}\n";
}

}  // namespace

const TCommandSyntax& TRobustReadCommand::Syntax() const {
  static const TCommandSyntax syntax{"robust-read",
                                     "PICTURE",
                                     1,
                                     1,
                                     "one picture",
                                     "Read the robust mark of PICTURE without the original, with the key it\n"
                                     "was made with: print its text, or its id when the 64 bits are no text.\n"
                                     "With --json also how the picture was scaled, rotated and shifted since\n"
                                     "it was marked. Exit status 3 when no mark is found (none, another key,\n"
                                     "or too damaged); a wrong payload is never given.",
                                     "tessaly-cli robust-read shared-photo.jpg --key-file key.txt",
                                     {{&kKeyOption}, {&kKeyFileOption}, {&kJsonOption}}};
  return syntax;
}

int TRobustReadCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  const std::string& file = args.arguments[0];
  TRobustReading r;
  try {
    const std::string key = RobustKeyOf(args);
    TBitmap picture;
    picture.LoadFromFile(file);
    r = RobustRead(picture, key);
  } catch (const EPlatformError& e) {
    return io.Fail(e);
  }
  if (args.Has(kJsonOption)) {
    WriteReadingJson(io.out, file, r);
  } else if (r.Found) {
    const auto text = r.Payload.Text();
    io.out << (text ? *text : r.Payload.IdText()) << "\n";
  } else if (!args.Has(kQuietOption)) {
    io.err << "tessaly-cli: " << io.OneLine("no robust mark found in " + file) << "\n";
  }
  return r.Found ? 0 : kNotFound;
}

}  // namespace tessaly
