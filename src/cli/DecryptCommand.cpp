#include "cli/CommandTable.h"
#include "cli/CryptRun.h"

namespace tessaly {

const TCommandSyntax& TDecryptCommand::Syntax() const {
  static const TCommandSyntax syntax{"decrypt",
                                 "SOURCE MARKED",
                                 2,
                                 2,
                                 "two pictures",
                                 "Get the watermark back from MARKED, with the untouched SOURCE it was\n"
                                 "hidden in, and save it as a grey 24-bit picture WATERMARK.",
                                 "tessaly-cli decrypt photo.bmp photo-marked.bmp -o mark-out.bmp",
                                 {{&kOutputOption, "WATERMARK", true}, {&kListsOption}}};
  return syntax;
}

int TDecryptCommand::Run(const TCliArgs& args, const TCliIo& io) const { return RunCryptCommand(false, args, io); }

}  // namespace tessaly
