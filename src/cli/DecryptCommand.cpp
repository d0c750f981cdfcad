#include "cli/CommandTable.h"
#include "cli/CryptRun.h"

namespace tessaly {

const TCommandSpec& TDecryptCommand::Spec() const {
  static const TCommandSpec spec{"decrypt",
                                 "SOURCE MARKED",
                                 2,
                                 2,
                                 "two pictures",
                                 "Get the watermark back from MARKED, with the untouched SOURCE it was\n"
                                 "hidden in, and save it as a grey 24-bit picture WATERMARK.",
                                 "tessaly-cli decrypt photo.bmp photo-marked.bmp -o mark-out.bmp",
                                 {{&kOutputOption, "WATERMARK", true}, {&kListsOption}}};
  return spec;
}

int TDecryptCommand::Run(const TCliArgs& args, const TCliIo& io) const { return RunCryptCommand(false, args, io); }

}  // namespace tessaly
