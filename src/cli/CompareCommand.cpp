/*
 * Compares two pictures and reports how far they differ, for a single pair and for a batch of
 * pairs. Both ways load the two pictures, pass them to RunCompare and turn the result into one
 * kind of report. The single command writes that report as text or JSON, while a batch takes its
 * JSON members. Sharing the report keeps the keys of a batch line and of --json the same.
 */
#include <ostream>

#include "analysis/FigureReports.h"
#include "cli/CommandTable.h"
#include "operations/Operations.h"
#include "pictures/PictureFile.h"

namespace tessaly {

namespace {

// Both sizes go in beside the figures, because the help promises the four size keys even when the
// sizes differ and no other figure follows.
TFigureReport CompareReport(const TCompareResult& r) {
  return ComparisonReport(r.WidthA, r.HeightA, r.WidthB, r.HeightB, r.Figures);
}

class TCompareWork final : public IBatchWork {
 public:
  // job.input is picture A and job.inputB its partner B. The order shows in the result, as widthA
  // and heightA must describe the first one. Nothing is written to job.output.
  TJsonMembers Run(const TBatchJob& job) const override {
    return CompareReport(RunCompare({LoadPictureFile(job.input), LoadPictureFile(job.inputB)})).Json();
  }
};

}  // namespace

const TCommandSyntax& TCompareCommand::Syntax() const {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const TCommandSyntax syntax{"compare",
                                     "A B",
                                     2,
                                     2,
                                     "two pictures",
                                     "Both sizes and, when they match, how far B is from A: pixels that\n"
                                     "differ, largest change per channel, MSE, PSNR and SSIM; for grey\n"
                                     "pictures also the bit error rate and the normalized correlation.",
                                     "tessaly-cli compare photo.bmp photo-marked.bmp",
                                     {{&kJsonOption}},
                                     TCompletion::Picture,
                                     "",
                                     "  compare:\n"
                                     "    widthA, heightA, widthB, heightB  the two sizes\n"
                                     "    sameSize           true when the sizes match; the keys below only then\n"
                                     "    pixels             pixels of one picture\n"
                                     "    pixelsDiffering    pixels whose colour differs\n"
                                     "    identical          true when no pixel differs\n"
                                     "    maxChangeR, maxChangeG, maxChangeB  largest change of a channel, 0-255\n"
                                     "    mse                mean squared error over R, G and B of all pixels\n"
                                     "    psnr               10 log10(255^2 / mse) in dB; null when identical\n"
                                     "    ssim               mean SSIM (Wang et al. 2004) of the grey levels\n"
                                     "                       (299 R + 587 G + 114 B + 500) div 1000, 11 x 11\n"
                                     "                       Gaussian window, sigma 1.5, K1 0.01, K2 0.03, over\n"
                                     "                       the positions where the window fits; null below 11 x 11\n"
                                     "    grey               true when every pixel of both has R = G = B\n"
                                     "    bitErrorRate       differing bits / (8 x pixels); null unless grey\n"
                                     "    nc                 sum ab / sqrt(sum a^2 x sum b^2); null unless grey,\n"
                                     "                       and when either picture is all black\n"};
  return syntax;
}

int TCompareCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  // Both arguments are indexed without a check, so the caller must already have made sure that
  // there are two. Braces evaluate from left to right, so a failure to load A is reported before B
  // is opened.
  CompareReport(RunCompare({LoadPictureFile(args.arguments[0]), LoadPictureFile(args.arguments[1])}))
      .Write(io.out, args.Has(kJsonOption));
  // Pictures that differ, even in size, are a result and not a failure, so the exit code is still
  // 0.
  return 0;
}

const TBatchSyntax* TCompareCommand::BatchSyntax() const {
  static const TBatchSyntax batch{false,   TBatchPartner::SecondFolder,
                                  nullptr, {},
                                  "",      " A_DIR B_DIR (the pictures of A_DIR with those of the same stem in B_DIR)"};
  return &batch;
}

// The arguments are not needed here, since the work holds no state and each job names its own two
// files.
std::unique_ptr<IBatchWork> TCompareCommand::BatchWork(const TCliArgs&) const {
  return std::make_unique<TCompareWork>();
}

}  // namespace tessaly
