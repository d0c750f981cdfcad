#include "analysis/StegoReport.h"
#include "cli/AnalysisRun.h"
#include "cli/CommandTable.h"
#include "platform/Error.h"

namespace tessaly {

const TCommandSyntax& TAnalyzeCommand::Syntax() const {
  static const TCommandSyntax syntax{"analyze",
                                 "FILE",
                                 1,
                                 1,
                                 "one picture",
                                 "Can it be seen? For each channel the four steganalysis estimates:\n"
                                 "chi-square attack (chi2P), RS analysis (rs), sample pair analysis\n"
                                 "(spa) and weighted stego (ws); --json adds the histograms.",
                                 "tessaly-cli analyze photo-marked.bmp --json",
                                 {{&kJsonOption}}};
  return syntax;
}

int TAnalyzeCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  try {
    WriteAnalysis(args.arguments[0], args.Has(kJsonOption), io.out);
  } catch (const EPlatformError& e) {
    return io.Fail(e);
  }
  return 0;
}

}  // namespace tessaly
