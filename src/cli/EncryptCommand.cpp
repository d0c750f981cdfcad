#include "cli/CommandTable.h"
#include "cli/CryptRun.h"

namespace tessaly {

const TCommandSyntax& TEncryptCommand::Syntax() const {
  static const TCommandSyntax syntax{
      "encrypt",
      "SOURCE WATERMARK",
      2,
      2,
      "two pictures",
      "Hide WATERMARK (at most 255 x 255 pixels, best an 8-bit grey picture)\n"
      "in SOURCE and save the marked picture as MARKED.",
      "tessaly-cli encrypt photo.bmp mark.bmp -o photo-marked.bmp",
      {{&kOutputOption, "MARKED", true}, {&kListsOption}, {&kReportOption}, {&kJsonOption, nullptr, false, &kReportOption}}};
  return syntax;
}

int TEncryptCommand::Run(const TCliArgs& args, const TCliIo& io) const { return RunCryptCommand(true, args, io); }

}  // namespace tessaly
