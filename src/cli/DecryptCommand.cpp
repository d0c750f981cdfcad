/*
 * Gets watermarks back from marked pictures, singly or in a batch. The single command is left to
 * RunCryptCommand, which encrypt uses too. A batch job first tries the streamed way and loads both
 * pictures whole only when that gives no result. Either way the job saves the watermark and
 * reports the number of tampered pixels.
 */
#include "cli/BatchRun.h"
#include "cli/CommandTable.h"
#include "cli/CryptRun.h"
#include "operations/Operations.h"
#include "operations/StreamedOperations.h"
#include "pictures/PictureFile.h"

namespace tessaly {

namespace {

const TOptionSyntax kSourcesOption{"--sources", nullptr, "DIR",
                                   "batch decrypt: the folder of the sources, each paired with\n"
                                   "the marked picture of the same name stem",
                                   TCompletion::Folder};

class TDecryptWork final : public IBatchWork {
 public:
  TJsonMembers Run(const TBatchJob& job) const override {
    // The batch walks over the marked pictures, so job.input is the marked one and job.inputB its
    // source from --sources. The source has to be passed first, hence the swapped order.
    if (const auto streamed = RunDecryptStreamed(job.inputB, job.input, true)) {
      SavePictureWatched(streamed->Watermark, job.output);
      // A count of 0 is written as 0; null means that there is no count.
      return TJsonMembers().Add("tamperedPixels",
                                streamed->TamperedPixels ? JsonNumber(*streamed->TamperedPixels) : "null");
    }
    // Reached only when the streamed call returned nothing, so a picture is not decrypted twice.
    const TDecryptResult m = RunDecrypt({LoadPictureFile(job.inputB), LoadPictureFile(job.input)});
    // Checked before the watermark is written: a failed check leaves no file.
    if (m.CheckFailure) std::rethrow_exception(m.CheckFailure);
    SavePictureWatched(*m.Watermark, job.output);
    return TJsonMembers().Add("tamperedPixels", m.TamperedPixels ? JsonNumber(*m.TamperedPixels) : "null");
  }
};

}  // namespace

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

// false selects decrypt in the shared run.
int TDecryptCommand::Run(const TCliArgs& args, const TCliIo& io) const { return RunCryptCommand(false, args, io); }

const TBatchSyntax* TDecryptCommand::BatchSyntax() const {
  static const TBatchSyntax batch{true,
                                  TBatchPartner::OptionFolder,
                                  &kSourcesOption,
                                  {},
                                  "    tamperedPixels     decrypt: as for verify (the warning of decrypt)\n",
                                  " (with --sources DIR and -o DIR)"};
  return &batch;
}

std::unique_ptr<IBatchWork> TDecryptCommand::BatchWork(const TCliArgs&) const {
  return std::make_unique<TDecryptWork>();
}

}  // namespace tessaly
