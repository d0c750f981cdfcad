/*
 * Hides a watermark in one picture or in each picture of a batch. The single command is left to
 * RunCryptCommand. For a batch the watermark is loaded once and kept in the work object, which
 * then uses it for each job. Whether the report's figures are wanted decides the path of a job:
 * without them streaming is tried first, with them the pictures are needed in memory.
 */
#include "analysis/FigureReports.h"
#include "cli/BatchRun.h"
#include "cli/CommandTable.h"
#include "cli/CryptRun.h"
#include "operations/Operations.h"
#include "operations/StreamedOperations.h"

namespace tessaly {

namespace {

// Separate from the single command's kReportOption, because in a batch the figures go into the
// JSON line of each picture.
const TOptionSyntax kBatchReportOption{"--report", nullptr, nullptr,
                                       "batch encrypt: add the figures of encrypt --report to\neach JSON line"};

class TEncryptWork final : public IBatchWork {
 public:
  TEncryptWork(TBitmap watermark, bool report) : watermark_(std::move(watermark)), report_(report) {}
  TJsonMembers Run(const TBatchJob& job) const override {
    // Without the report's figures a picture that streams is never loaded whole.
    if (!report_ && RunEncryptFileStreamed(job.input, watermark_, job.output)) return TJsonMembers();
    // Also the way for a picture that could not be streamed. watermark_ is not moved from, as the
    // next job needs it again.
    const TEncryptResult m = RunEncryptFile({job.input, watermark_, job.output});
    // Without the report the members stay empty, and the job adds no keys of its own to the line.
    return report_ ? EncryptReport(*m.Source, *m.Watermark, *m.Marked).Json() : TJsonMembers();
  }

 private:
  // Both fields are fixed on construction, so the outcome of a job does not depend on the jobs
  // before it.
  const TBitmap watermark_;
  const bool report_;
};

}  // namespace

// Takes a watermark already in memory, so a caller with no command line arguments can make the
// same work.
std::unique_ptr<IBatchWork> EncryptWork(TBitmap watermark, bool report) {
  return std::make_unique<TEncryptWork>(std::move(watermark), report);
}

const TCommandSyntax& TEncryptCommand::Syntax() const {
  // The entry of --json names kReportOption because RunCryptCommand looks at --json only when it
  // writes the report. As an example of the figures, a 10 x 10 source has 100 pixels and a
  // capacity of 98, so its largest square is 9 x 9; that watermark uses 83 carriers, a share of
  // 0.83.
  static const TCommandSyntax syntax{"encrypt",
                                     "SOURCE WATERMARK",
                                     2,
                                     2,
                                     "two pictures",
                                     "Hide WATERMARK (at most 255 x 255 pixels, best an 8-bit grey picture)\n"
                                     "in SOURCE and save the marked picture as MARKED.",
                                     "tessaly-cli encrypt photo.bmp mark.bmp -o photo-marked.bmp",
                                     {{&kOutputOption, "MARKED", true},
                                      {&kListsOption},
                                      {&kReportOption},
                                      {&kJsonOption, nullptr, false, &kReportOption}},
                                     TCompletion::Picture,
                                     "",
                                     "  encrypt --report:\n"
                                     "    width, height, pixels  the source\n"
                                     "    capacity           watermark pixels the source can carry (pixels - 2)\n"
                                     "    largestSquare      side of the largest square watermark it carries\n"
                                     "    watermarkWidth, watermarkHeight  the watermark\n"
                                     "    fits               true when the watermark fits the source\n"
                                     "    share              carriers used / pixels\n"
                                     "    carriersUsed       2 + watermark pixels (height, width, then its bytes)\n"
                                     "    pixelsChanged      pixels whose colour the Encrypt changed\n"
                                     "    maxChangeR, maxChangeG, maxChangeB, mse, psnr, identical, ssim\n"
                                     "                       as for compare, source against marked picture\n"
                                     "    detectSource, detectMarked  the estimates of the source and of the\n"
                                     "                       marked picture, shaped like channels of analyze\n"};
  return syntax;
}

// true selects encrypt in the shared run.
int TEncryptCommand::Run(const TCliArgs& args, const TCliIo& io) const { return RunCryptCommand(true, args, io); }

const TBatchSyntax* TEncryptCommand::BatchSyntax() const {
  static const TBatchSyntax batch{true,    TBatchPartner::None,
                                  nullptr, {{&kWatermarkOption, nullptr, true}, {&kBatchReportOption}},
                                  "",      " (with --watermark and -o DIR)"};
  return &batch;
}

std::unique_ptr<IBatchWork> TEncryptCommand::BatchWork(const TCliArgs& args) const {
  // The watermark is loaded here, before the first job, so one that cannot be read stops the batch
  // before a picture is written.
  return EncryptWork(LoadPictureFile(args.Value(kWatermarkOption)), args.Has(kBatchReportOption));
}

}  // namespace tessaly
