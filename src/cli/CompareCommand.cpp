#include "cli/CommandTable.h"
#include "cli/FiguresCommands.h"
#include "platform/Error.h"

namespace tessaly {

const TCommandSyntax& TCompareCommand::Syntax() const {
  static const TCommandSyntax syntax{"compare",
                                 "A B",
                                 2,
                                 2,
                                 "two pictures",
                                 "Both sizes and, when they match, how far B is from A: pixels that\n"
                                 "differ, largest change per channel, MSE, PSNR and SSIM; for grey\n"
                                 "pictures also the bit error rate and the normalized correlation.",
                                 "tessaly-cli compare photo.bmp photo-marked.bmp",
                                 {{&kJsonOption}}};
  return syntax;
}

int TCompareCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  try {
    WriteComparison(args.arguments[0], args.arguments[1], args.Has(kJsonOption), io.out);
  } catch (const EPlatformError& e) {
    return io.Fail(e);
  }
  return 0;
}

}  // namespace tessaly
