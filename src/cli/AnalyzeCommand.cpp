/*
 * Provides the analyze command with its help text, its single run and its batch form. Both forms
 * run the same analysis on one loaded picture: Run writes text or JSON through WriteAnalysis,
 * while the batch work returns JSON members and leaves the writing to its caller. The syntax
 * objects are function statics, built on the first call, so the reference and pointer handed out
 * stay valid afterwards.
 */
#include "analysis/StegoReport.h"
#include "cli/AnalysisRun.h"
#include "cli/CommandTable.h"
#include "operations/Operations.h"
#include "pictures/PictureFile.h"

namespace tessaly {

namespace {

class TAnalyzeWork final : public IBatchWork {
 public:
  // The class has no members, so the result depends on the job alone, and the picture is held only
  // during this call.
  TJsonMembers Run(const TBatchJob& job) const override {
    return AnalysisJson(job.input, RunAnalyze({LoadPictureFile(job.input)}));
  }
};

}  // namespace

const TCommandSyntax& TAnalyzeCommand::Syntax() const {
  // The last text describes the keys that AnalysisJson produces, so a change to them has to be
  // repeated here.
  static const TCommandSyntax syntax{"analyze",
                                     "FILE",
                                     1,
                                     1,
                                     "one picture",
                                     "Can it be seen? For each channel the four steganalysis estimates:\n"
                                     "chi-square attack (chi2P), RS analysis (rs), sample pair analysis\n"
                                     "(spa) and weighted stego (ws); --json adds the histograms.",
                                     "tessaly-cli analyze photo-marked.bmp --json",
                                     {{&kJsonOption}},
                                     TCompletion::Picture,
                                     "",
                                     "  analyze:\n"
                                     "    file, width, height  the picture\n"
                                     "    channels           {\"r\": {...}, \"g\": {...}, \"b\": {...}}, each with:\n"
                                     "      chi2P            chi-square attack (Westfeld and Pfitzmann 1999):\n"
                                     "                       probability that the value pairs are evened out\n"
                                     "      rs               RS analysis (Fridrich, Goljan and Du 2001)\n"
                                     "      spa              sample pair analysis (Dumitrescu, Wu and Wang 2003)\n"
                                     "      ws               weighted stego (Fridrich and Goljan 2004; Ker and\n"
                                     "                       Boehme 2008): rs, spa and ws estimate the share of\n"
                                     "                       values whose lowest bit was replaced; null where an\n"
                                     "                       estimate does not exist\n"
                                     "    histogram          {\"r\": [256 counts], \"g\": [...], \"b\": [...]}\n"};
  return syntax;
}

int TAnalyzeCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  // Expects args to hold the one picture the syntax asks for.
  WriteAnalysis(args.arguments[0], args.Has(kJsonOption), io.out);
  // The result is 0 whatever the estimates say; a picture that cannot be read leaves by exception
  // before this.
  return 0;
}

const TBatchSyntax* TAnalyzeCommand::BatchSyntax() const {
  static const TBatchSyntax batch;  // each input a picture
  return &batch;
}

// The arguments are not looked at: batch results are JSON members with or without --json.
std::unique_ptr<IBatchWork> TAnalyzeCommand::BatchWork(const TCliArgs&) const {
  return std::make_unique<TAnalyzeWork>();
}

}  // namespace tessaly
