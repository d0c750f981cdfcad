/*
 * Looks for a robust mark in a picture with a key and reports the payload found. The single run
 * prints the payload or a JSON object and turns the outcome into its exit status, while a batch
 * job returns the same JSON members for its line. Neither path writes a picture, so there is no
 * check of output paths here.
 */
#include <ostream>

#include "analysis/FigureReports.h"
#include "analysis/FiguresText.h"
#include "analysis/Json.h"
#include "cli/CommandSupport.h"
#include "cli/CommandTable.h"
#include "operations/Operations.h"
#include "pictures/Bitmap.h"
#include "pictures/PictureFile.h"
#include "robust/RobustMark.h"

namespace tessaly {

namespace {

// Exit status when the picture holds no mark this key reads.
constexpr int kNotFound = 3;

class TRobustReadWork final : public IBatchWork {
 public:
  // The key is read once for the batch and kept here; each job loads its own picture.
  explicit TRobustReadWork(std::string key) : key_(std::move(key)) {}
  TJsonMembers Run(const TBatchJob& job) const override {
    // A picture without a mark is an ordinary result, reported through the members and not thrown
    // as an error.
    return RobustReadingJson(job.input, RunRobustRead({LoadPictureFile(job.input), key_}));
  }

 private:
  const std::string key_;
};

const char* const kReadKeys =
    "  robust-read:\n"
    "    picture            the picture as named\n"
    "    found              true when a mark of this key was read\n"
    "    text               the payload's text, null when its bytes are no text\n"
    "    id                 the 64 bits as \"0x\" and 16 hexadecimal digits\n"
    "    confidence         how clearly the bits were read, 0 (noise) to 1\n"
    "    scale              the picture's size over the marked picture's\n"
    "    rotation           degrees, counter-clockwise as seen\n"
    "    offset             [x, y] where the marked picture's origin lies, known\n"
    "                       up to a whole tile; all null when none was found\n";

}  // namespace

const TCommandSyntax& TRobustReadCommand::Syntax() const {
  // Neither key option is marked as required in this table; RobustKeyOf is where Run and BatchWork
  // both obtain the key.
  static const TCommandSyntax syntax{"robust-read",
                                     "PICTURE",
                                     1,
                                     1,
                                     "one picture",
                                     "Read the robust mark of PICTURE without the original, with the key it\n"
                                     "was made with: print its text, or its id when the 64 bits are no text.\n"
                                     "With --json also how the picture was scaled, rotated and shifted since\n"
                                     "it was marked. Exit status 3 when no mark is found (none, another key,\n"
                                     "or too damaged); a wrong payload is never given.",
                                     "tessaly-cli robust-read shared-photo.jpg --key-file key.txt",
                                     {{&kKeyOption}, {&kKeyFileOption}, {&kJsonOption}},
                                     TCompletion::Picture,
                                     "",
                                     kReadKeys};
  return syntax;
}

int TRobustReadCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  const std::string& file = args.arguments[0];
  const std::string key = RobustKeyOf(args);
  const TRobustReading r = RunRobustRead({LoadPictureFile(file), key});
  // JSON is tested first, so a script gets an object whether or not a mark was found; the quiet
  // option does not suppress it.
  if (args.Has(kJsonOption)) {
    io.out << RobustReadingJson(file, r).Object() << "\n";
  } else if (r.Found) {
    // Text() is empty when the 64 bits are no text; the id, "0x" and 16 digits, is then printed so
    // that the payload is still shown in full.
    const auto text = r.Payload.Text();
    io.out << (text ? *text : r.Payload.IdText()) << "\n";
  } else if (!args.Has(kQuietOption)) {
    // Goes to the error stream, so the output stays empty when there is no payload and a caller
    // cannot take the message for one. OneLine is applied because the message contains a file
    // name.
    io.err << "tessaly-cli: " << io.OneLine("no robust mark found in " + file) << "\n";
  }
  // The status is the same in every output form: a quiet run that finds nothing prints nothing but
  // still ends with 3.
  return r.Found ? 0 : kNotFound;
}

const TBatchSyntax* TRobustReadCommand::BatchSyntax() const {
  // The JSON option is left out of the batch's own list, as a job always answers with JSON
  // members.
  static const TBatchSyntax batch{false, TBatchPartner::None, nullptr, {{&kKeyOption}, {&kKeyFileOption}}};
  return &batch;
}

std::unique_ptr<IBatchWork> TRobustReadCommand::BatchWork(const TCliArgs& args) const {
  return std::make_unique<TRobustReadWork>(RobustKeyOf(args));
}

}  // namespace tessaly
