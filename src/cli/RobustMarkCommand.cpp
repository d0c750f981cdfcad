/*
 * Hides a 64-bit payload in a picture under a key and reports how far the result is from the
 * source. The single run and the batch work both go through MarkFile, which loads, marks and puts
 * the file's name into a refusal, and both take their figures from the result. In a single run the
 * options are read first, then the paths are checked, and after that the picture is loaded,
 * marked, saved and reported. A batch reads its options once, when the work object is made, and
 * applies them to each job.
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
#include "pictures/Bitmap.h"
#include "pictures/PictureFile.h"
#include "robust/RobustMark.h"

namespace tessaly {

namespace {

// By the help's own rule, strength 2 still gives 34 dB or more and strength 4 gives 28 dB or more.
const TOptionSyntax kStrengthOption{"--strength", nullptr, "S",
                                    "robust-mark: the mark's amplitude, 0.25 to 4 (default 1:\n"
                                    "PSNR 40 dB or more; 6 dB less for each doubling)"};

// Run and BatchWork both get the strength here, so a missing option means the same default in
// each.
double StrengthOf(const TCliArgs& args) {
  if (!args.Has(kStrengthOption)) return kRobustDefaultStrength;
  return UsageOf([&] { return StrengthFrom(args.Value(kStrengthOption)); });
}

// The request's refusal names the source.
TRobustMarkResult MarkFile(const std::string& source, const TRobustPayload& payload, const std::string& key,
                           double strength) {
  // Loading stands outside the try, so a file that cannot be read keeps its own message and does
  // not get the "cannot mark" prefix.
  TRobustMarkRequest request{LoadPictureFile(source), payload, key, strength};
  try {
    // The request is given up here to spare a copy of the picture; the handler below must
    // therefore use source and not the request.
    return RunRobustMark(std::move(request));
  } catch (const ERefused& e) {
    // Thrown again as the same type, so callers that handle a refusal still do, now with text such
    // as "cannot mark photo.png: " before the reason.
    throw ERefused("cannot mark " + source + ": " + e.Message());
  }
}

// The figures of a marked picture; a batch line names the two files itself.
TJsonMembers FiguresJson(const TComparison& figures, double strength) {
  // Psnr and Ssim may be empty, and are passed on as they are; the text form of Run words the same
  // cases as "identical" and "none".
  TJsonMembers json;
  return json.Add("payloadBits", "64")
      .Add("psnr", JsonNumber(figures.Psnr))
      .Add("ssim", JsonNumber(figures.Ssim))
      .Add("strength", JsonNumber(strength));
}

// The single run's object: the two names first, then the same members a batch job returns.
TJsonMembers MarkedJson(const std::string& source, const std::string& output, const TComparison& figures,
                        double strength) {
  TJsonMembers json;
  return json.Add("source", JsonString(source)).Add("output", JsonString(output)).Add(FiguresJson(figures, strength));
}

class TRobustMarkWork final : public IBatchWork {
 public:
  // Payload, key and strength are fixed for the whole batch, and Run is const, so no job can
  // change what the next one uses.
  TRobustMarkWork(TRobustPayload payload, std::string key, double strength)
      : payload_(payload), key_(std::move(key)), strength_(strength) {}
  TJsonMembers Run(const TBatchJob& job) const override {
    const TRobustMarkResult m = MarkFile(job.input, payload_, key_, strength_);
    // Saved before the figures are returned: if saving throws, no figures come back for a picture
    // that was not written.
    SavePictureWatched(m.Marked, job.output);
    return FiguresJson(m.Figures, strength_);
  }

 private:
  const TRobustPayload payload_;
  const std::string key_;
  const double strength_;
};

const char* const kMarkKeys =
    "  robust-mark:\n"
    "    source, output     the pictures as named\n"
    "    payloadBits        64, the bits the mark carries\n"
    "    psnr, ssim         the marked picture against the source, as for compare\n"
    "    strength           the strength used\n";

}  // namespace

const TCommandSyntax& TRobustMarkCommand::Syntax() const {
  // The output option's entry carries true, and Run takes its value without asking Has first,
  // unlike the optional key file's. Clearing that flag would need a test in Run.
  static const TCommandSyntax syntax{
      "robust-mark",
      "SOURCE",
      1,
      1,
      "one picture",
      "Hide 64 bits (--text or --id) in SOURCE with the robust mark, which\n"
      "survives JPEG and WebP compression, resizing, cropping, small rotations,\n"
      "tone changes, noise and blur, and is read without the original\n"
      "(robust-read) with the same key. The source needs at least 256 x 256\n"
      "pixels. Mark with the robust mark first, then Encrypt; the other order\n"
      "destroys the hidden bits.",
      "tessaly-cli robust-mark photo.png -o photo-marked.png --text 'Ann 2026' --key-file key.txt",
      {{&kOutputOption, "OUT", true},
       {&kTextOption},
       {&kIdOption},
       {&kKeyOption},
       {&kKeyFileOption},
       {&kStrengthOption},
       {&kJsonOption}},
      TCompletion::Picture,
      "",
      kMarkKeys};
  return syntax;
}

int TRobustMarkCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  const std::string& source = args.arguments[0];
  const std::string output = args.Value(kOutputOption);
  // Payload, strength and key are settled before the picture is loaded, so a mistake in the
  // options costs no marking work.
  const TRobustPayload payload = RobustPayloadOf(args, "robust-mark");
  const double strength = StrengthOf(args);
  const std::string key = RobustKeyOf(args);
  std::vector<TRoleFile> read = {{"source", source}};
  // The key file counts as a file read, so the check below knows of it as well as of the source;
  // it must run before SaveToFile touches the output.
  if (args.Has(kKeyFileOption)) read.push_back({"key file", args.Value(kKeyFileOption)});
  RefuseWrites(read, {{"output", output}});
  const TRobustMarkResult m = MarkFile(source, payload, key, strength);
  m.Marked.SaveToFile(output);
  const TComparison& figures = m.Figures;
  // The note goes to the error stream, which keeps the output a single JSON object under --json;
  // the quiet option drops it.
  if (const std::string note = MetadataLeftOutNote(m.Marked, output); !note.empty() && !args.Has(kQuietOption))
    io.err << "tessaly-cli: note: " << note << "\n";
  if (args.Has(kJsonOption)) {
    io.out << MarkedJson(source, output, figures, strength).Object() << "\n";
  } else {
    // The payload is shown as text when its bits form one, else as its id. An empty PSNR means no
    // difference to measure, hence "identical".
    io.out << LineText({"Marked", output}) << "\n"
           << LineText({"Payload", payload.Text() ? *payload.Text() : payload.IdText()}) << "\n"
           << LineText({"PSNR", figures.Psnr ? FixedText(*figures.Psnr, 2) + " dB" : "identical"}) << "\n"
           << LineText({"SSIM", figures.Ssim ? FixedText(*figures.Ssim, 4) : "none"}) << "\n"
           << LineText({"Strength", FixedText(strength, 2)}) << "\n";
  }
  return 0;
}

const TBatchSyntax* TRobustMarkCommand::BatchSyntax() const {
  // True here, where jobs write job.output, against false for robust-read, whose jobs just read.
  static const TBatchSyntax batch{
      true,    TBatchPartner::None,
      nullptr, {{&kTextOption}, {&kIdOption}, {&kKeyOption}, {&kKeyFileOption}, {&kStrengthOption}},
      "",      " (with --text or --id and -o DIR)"};
  return &batch;
}

std::unique_ptr<IBatchWork> TRobustMarkCommand::BatchWork(const TCliArgs& args) const {
  // Options are read once, before any job runs, so a bad value stops the batch at the start and
  // not at each picture.
  return std::make_unique<TRobustMarkWork>(RobustPayloadOf(args, "robust-mark"), RobustKeyOf(args), StrengthOf(args));
}

}  // namespace tessaly
