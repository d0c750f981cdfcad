/*
 * Seals a picture with a key, saves it and reports the loss in quality and how much damage the
 * seal can make good. The single run and the batch both load and seal through SealFile and take
 * their figures from SealJson; the single run adds the file names or prints text instead. The
 * block size and key are read before any picture is loaded, and the output path is checked before
 * the picture is sealed and saved. In a batch, one work object holds key and block size for all
 * jobs.
 */
#include <ostream>

#include "analysis/Figures.h"
#include "analysis/FiguresText.h"
#include "analysis/Json.h"
#include "cli/BatchRun.h"
#include "cli/CommandSupport.h"
#include "cli/CommandTable.h"
#include "engine/CryptEngine.h"
#include "operations/Operations.h"
#include "operations/SealOperations.h"
#include "pictures/PictureFile.h"

namespace tessaly {

namespace {

// A smaller block places a change more closely: with 8, a single changed pixel is reported as one
// block of 8 x 8 pixels.
const TOptionSyntax kBlockOption{"--block", nullptr, "N",
                                 "seal: the side of the seal's blocks in pixels, 4 to 32\n"
                                 "(default 8); the changed places are found to a block"};

// The default lives here for both forms of the command; text given with --block is parsed by
// SealBlockFrom, inside UsageOf.
int BlockOf(const TCliArgs& args) {
  if (!args.Has(kBlockOption)) return kSealDefaultBlock;
  return UsageOf([&] { return SealBlockFrom(args.Value(kBlockOption)); });
}

// The request's refusal names the picture.
TSealResult SealFile(const std::string& picture, const std::string& key, int block) {
  // Kept out of the try so that a loading error passes through unchanged; only a refusal by
  // RunSeal gets the prefix.
  TSealRequest request{LoadPictureFile(picture), key, block};
  try {
    return RunSeal(std::move(request));
  } catch (const ERefused& e) {
    // The reason alone would not say which picture was refused, which matters most in a batch of
    // many.
    throw ERefused("cannot seal " + picture + ": " + e.Message());
  }
}

// Holds no file names, because a batch line names its files itself; Run adds them in front for the
// single command.
TJsonMembers SealJson(const TSealResult& s) {
  TJsonMembers json;
  // The block size comes from the result and not from the option, so it states what the seal was
  // made with.
  return json.Add("psnr", JsonNumber(s.Figures.Psnr))
      .Add("ssim", JsonNumber(s.Figures.Ssim))
      .Add("blockSize", JsonNumber(s.BlockSize))
      .Add("restorableShare", JsonNumber(s.RestorableShare))
      .Add("fullQualityShare", JsonNumber(s.FullQualityShare));
}

std::string ShareText(double share) { return share > 0 ? FixedText(share * 100, 1) + " %" : "none"; }

class TSealWork final : public IBatchWork {
 public:
  TSealWork(std::string key, int block) : key_(std::move(key)), block_(block) {}
  TJsonMembers Run(const TBatchJob& job) const override {
    const TSealResult s = SealFile(job.input, key_, block_);
    // Comes before the return, so a job whose picture could not be saved ends in the exception and
    // yields no figures.
    SavePictureWatched(s.Sealed, job.output);
    return SealJson(s);
  }

 private:
  const std::string key_;
  const int block_;
};

const char* const kSealKeys =
    "  seal:\n"
    "    source, output     the pictures as named\n"
    "    psnr, ssim         the sealed picture against the source, as for compare\n"
    "    blockSize          the side of the seal's blocks\n"
    "    restorableShare    the largest share of blocks (0 to 1) that may be\n"
    "                       replaced, anywhere, and still be rebuilt coarsely\n"
    "    fullQualityShare   the same, rebuilt at the finest quality\n";

}  // namespace

const TCommandSyntax& TSealCommand::Syntax() const {
  static const TCommandSyntax syntax{
      "seal",
      "PICTURE",
      1,
      1,
      "one picture",
      "Seal PICTURE with a key: a fragile mark in its two lowest bits that\n"
      "seal-check reads without the original, to tell whether the picture is\n"
      "whole, which blocks were changed, and to rebuild them. The output must\n"
      "be lossless (PNG, BMP, TIFF or WebP). Make a robust mark first, then the\n"
      "seal; Encrypt after a seal breaks it.",
      "tessaly-cli seal scan.png -o scan-sealed.png --key-file key.txt",
      {{&kOutputOption, "OUT", true}, {&kKeyOption}, {&kKeyFileOption}, {&kBlockOption}, {&kJsonOption}},
      TCompletion::Picture,
      "",
      kSealKeys};
  return syntax;
}

int TSealCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  const std::string& source = args.arguments[0];
  const std::string output = args.Value(kOutputOption);
  // Read ahead of the key and the picture, so a wrong --block is reported before any file is
  // sealed.
  const int block = BlockOf(args);
  const std::string key = RobustKeyOf(args);
  std::vector<TRoleFile> read = {{"source", source}};
  if (args.Has(kKeyFileOption)) read.push_back({"key file", args.Value(kKeyFileOption)});
  // Must stay ahead of the save: the source and, if given, the key file are named here so that the
  // output can be checked against them.
  RefuseWrites(read, {{"output", output}});
  const TSealResult s = SealFile(source, key, block);
  // Saved before anything is printed, so the "Sealed" line or the JSON object appears only for a
  // picture that was written.
  s.Sealed.SaveToFile(output);
  // Concerns what the output file could not carry over, so it needs both the sealed picture and
  // the output's name. It is kept off io.out, where a script may be reading JSON.
  if (const std::string note = MetadataLeftOutNote(s.Sealed, output); !note.empty() && !args.Has(kQuietOption))
    io.err << "tessaly-cli: note: " << note << "\n";
  if (args.Has(kJsonOption)) {
    TJsonMembers json;
    io.out << json.Add("source", JsonString(source)).Add("output", JsonString(output)).Add(SealJson(s)).Object()
           << "\n";
  } else {
    // Psnr and Ssim are optional and must be tested before they are dereferenced; an empty one is
    // printed as a word.
    io.out << LineText({"Sealed", output}) << "\n"
           << LineText({"PSNR", s.Figures.Psnr ? FixedText(*s.Figures.Psnr, 2) + " dB" : "identical"}) << "\n"
           << LineText({"SSIM", s.Figures.Ssim ? FixedText(*s.Figures.Ssim, 4) : "none"}) << "\n"
           << LineText({"Block size", std::to_string(s.BlockSize)}) << "\n"
           << LineText({"Restorable", ShareText(s.RestorableShare) + " of the blocks (coarse)"}) << "\n"
           << LineText({"Fully restorable", ShareText(s.FullQualityShare) + " of the blocks"}) << "\n";
  }
  return 0;
}

const TBatchSyntax* TSealCommand::BatchSyntax() const {
  // The output directory belongs to the batch, so -o appears in the closing hint and not among
  // this command's options.
  static const TBatchSyntax batch{
      true, TBatchPartner::None, nullptr, {{&kKeyOption}, {&kKeyFileOption}, {&kBlockOption}}, "", " (with -o DIR)"};
  return &batch;
}

std::unique_ptr<IBatchWork> TSealCommand::BatchWork(const TCliArgs& args) const {
  // Both values are fixed before the first job, so all pictures of a batch are sealed with the
  // same key and block size.
  return std::make_unique<TSealWork>(RobustKeyOf(args), BlockOf(args));
}

}  // namespace tessaly
