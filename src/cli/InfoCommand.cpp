#include "cli/CommandTable.h"
#include "cli/FiguresCommands.h"
#include "platform/Error.h"

namespace tessaly {

const TCommandSyntax& TInfoCommand::Syntax() const {
  static const TCommandSyntax syntax{"info",
                                 "FILE",
                                 1,
                                 1,
                                 "one picture",
                                 "What the picture file is (header, bits per pixel, compression,\n"
                                 "palette, row order), its size, and its capacity as a source.",
                                 "tessaly-cli info photo.png",
                                 {{&kJsonOption}}};
  return syntax;
}

int TInfoCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  try {
    WriteInfo(args.arguments[0], args.Has(kJsonOption), io.out);
  } catch (const EPlatformError& e) {
    return io.Fail(e);
  }
  return 0;
}

}  // namespace tessaly
