/*
 * Checks a picture's seal with a key and reports whether the picture is whole, which share of its
 * blocks changed and how many could be rebuilt. A single run can also save a map of the changes
 * and a rebuilt picture; it checks all paths before loading the picture, and writes these files
 * before it reports. The TSealCheck that RunSealCheck returns feeds the JSON, the text and the
 * exit status alike. A batch job uses just the JSON part and saves no picture.
 */
#include <algorithm>
#include <ostream>

#include "analysis/FiguresText.h"
#include "analysis/Json.h"
#include "cli/CommandSupport.h"
#include "cli/CommandTable.h"
#include "operations/SealOperations.h"
#include "pictures/PictureFile.h"

namespace tessaly {

namespace {

const TOptionSyntax kSealMapOption{"--map", nullptr, "MAP.png",
                                   "seal-check: write the changed blocks as a picture of\n"
                                   "the picture's size: white where changed, black elsewhere",
                                   TCompletion::Output};
const TOptionSyntax kRestoreOption{"--restore", nullptr, "OUT",
                                   "seal-check: write the picture with every changed block\n"
                                   "the seal can rebuild rebuilt",
                                   TCompletion::Output};

// Exit status when changed, and when no seal of this key was found.
constexpr int kChanged = 4;
constexpr int kNoSeal = 3;

// Used by the single run and by batch jobs, so both give the same keys for the same result.
TJsonMembers SealCheckJson(const std::string& picture, const TSealCheck& c) {
  TJsonMembers json;
  json.Add("picture", JsonString(picture)).Add("sealed", JsonBool(c.Sealed)).Add("whole", JsonBool(c.Whole));
  // Without a seal the figures mean nothing, so each is written as null and not as a misleading 0
  // or false. These ten keys repeat, in order, the ones added below; a key added there belongs in
  // this list too, or it would vanish from unsealed results.
  if (!c.Sealed) {
    for (const char* key : {"changedFraction", "changedBlocks", "blockSize", "restoredBlocks", "unrestoredBlocks",
                            "cropped", "originalWidth", "originalHeight", "offsetX", "offsetY"})
      json.Add(key, "null");
    return json;
  }
  return json.Add("changedFraction", JsonNumber(c.ChangedFraction))
      .Add("changedBlocks", JsonNumber(c.ChangedBlocks))
      .Add("blockSize", JsonNumber(c.BlockSize))
      .Add("restoredBlocks", JsonNumber(c.RestoredBlocks))
      .Add("unrestoredBlocks", JsonNumber(c.UnrestoredBlocks))
      .Add("cropped", JsonBool(c.Cropped))
      .Add("originalWidth", JsonNumber(c.OriginalWidth))
      .Add("originalHeight", JsonNumber(c.OriginalHeight))
      .Add("offsetX", JsonNumber(c.OffsetX))
      .Add("offsetY", JsonNumber(c.OffsetY));
}

// Called for sealed pictures only, so it has no wording for a missing seal. The fraction is scaled
// to a percentage: 3 changed blocks of 200 kept, a fraction of 0.015, read "3 of 200 (1.50 %)".
// The total is the blocks kept, which for a cropped picture leaves out those cut away.
void WriteSealCheckText(std::ostream& out, const TSealCheck& c) {
  out << LineText({"Whole", c.Whole ? "yes" : "no"}) << "\n"
      << LineText({"Changed blocks", std::to_string(c.ChangedBlocks) + " of " + std::to_string(c.KeptBlocks) + " (" +
                                         FixedText(c.ChangedFraction * 100, 2) + " %)"})
      << "\n"
      << LineText({"Block size", std::to_string(c.BlockSize)}) << "\n"
      << LineText({"Rebuilt blocks", std::to_string(c.RestoredBlocks)}) << "\n"
      << LineText({"Not rebuilt", std::to_string(c.UnrestoredBlocks)}) << "\n";
  // Size and offset of the original are of interest only for a part of it, so an uncropped picture
  // gets no such line.
  if (c.Cropped)
    out << LineText({"Cropped", "from " + SizeText(c.OriginalWidth, c.OriginalHeight) + " at x " +
                                    std::to_string(c.OffsetX) + ", y " + std::to_string(c.OffsetY)})
        << "\n";
}

// Sealed is tested first, so a picture without a seal gives 3 whatever Whole holds; a sealed one
// gives 0 when whole and 4 when not.
int ExitOf(const TSealCheck& c) { return !c.Sealed ? kNoSeal : c.Whole ? 0 : kChanged; }

class TSealCheckWork final : public IBatchWork {
 public:
  explicit TSealCheckWork(std::string key) : key_(std::move(key)) {}
  TJsonMembers Run(const TBatchJob& job) const override {
    // The request's two flags for the map and the rebuilt picture are left at their defaults, as
    // the batch offers neither option.
    return SealCheckJson(job.input, RunSealCheck({LoadPictureFile(job.input), key_}).Check);
  }

 private:
  const std::string key_;
};

const char* const kCheckKeys =
    "  seal-check:\n"
    "    picture            the picture as named\n"
    "    sealed             true when a seal of this key was found\n"
    "    whole              sealed, and no block of the part kept changed\n"
    "    changedFraction    the share of the kept blocks changed, 0 to 1\n"
    "    changedBlocks      how many blocks were changed\n"
    "    blockSize          the side of the seal's blocks\n"
    "    restoredBlocks     changed blocks the seal rebuilt\n"
    "    unrestoredBlocks   changed blocks it could not rebuild\n"
    "    cropped            true when the picture is a part of the one sealed\n"
    "    originalWidth, originalHeight\n"
    "                       the size of the picture sealed\n"
    "    offsetX, offsetY   where this picture lies in it; all null but\n"
    "                       picture, sealed and whole when no seal was found\n";

}  // namespace

const TCommandSyntax& TSealCheckCommand::Syntax() const {
  static const TCommandSyntax syntax{
      "seal-check",
      "PICTURE",
      1,
      1,
      "one picture",
      "Check the seal of PICTURE without the original, with the key it was\n"
      "made with: whether the picture is whole, which blocks were changed\n"
      "(--map) and, from what the seal keeps of every block, the picture\n"
      "with the changed blocks rebuilt (--restore). Exit status 0 whole,\n"
      "4 changed, 3 no seal made with this key.",
      "tessaly-cli seal-check scan.png --key-file key.txt --map changed.png",
      {{&kKeyOption}, {&kKeyFileOption}, {&kSealMapOption}, {&kRestoreOption}, {&kJsonOption}},
      TCompletion::Picture,
      "",
      kCheckKeys};
  return syntax;
}

int TSealCheckCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  const std::string& file = args.arguments[0];
  const std::string key = RobustKeyOf(args);
  std::vector<TRoleFile> read = {{"picture", file}};
  if (args.Has(kKeyFileOption)) read.push_back({"key file", args.Value(kKeyFileOption)});
  // Holds just the pictures asked for, the map before the restored one. With neither option it
  // stays empty, and the loop below makes no check.
  std::vector<TRoleFile> written;
  if (args.Has(kSealMapOption)) written.push_back({"map", args.Value(kSealMapOption)});
  if (args.Has(kRestoreOption)) written.push_back({"restored picture", args.Value(kRestoreOption)});
  // Each picture written is checked as the first is.
  for (std::size_t i = 0; i < written.size(); ++i) {
    std::vector<TRoleFile> order = written;
    // Rotates entry i to the front and keeps the rest behind it. With both options given, the
    // first pass checks map, restored picture and the second restored picture, map, so each takes
    // the first place once while the other is still in the list.
    std::rotate(order.begin(), order.begin() + i, order.end());
    RefuseWrites(read, order);
  }
  // The flags ask for the pictures; their paths stay here, since saving is done below.
  TSealCheckRequest request{LoadPictureFile(file), key, args.Has(kSealMapOption), args.Has(kRestoreOption)};
  const TSealCheckResult r = RunSealCheck(std::move(request));
  const TSealCheck& c = r.Check;
  // Without a seal no picture is saved, even when --map or --restore was given, so a caller should
  // go by the exit status and not expect the files.
  if (c.Sealed) {
    // The map is optional in the result and is tested directly; the restored picture is no such
    // optional, so the option itself decides.
    if (r.Map) r.Map->SaveToFile(args.Value(kSealMapOption));
    if (args.Has(kRestoreOption)) c.Restored.SaveToFile(args.Value(kRestoreOption));
  }
  // The JSON object is written for all outcomes, while the text form sends a missing seal to the
  // error stream and leaves the output empty.
  if (args.Has(kJsonOption)) {
    io.out << SealCheckJson(file, c).Object() << "\n";
  } else if (c.Sealed) {
    WriteSealCheckText(io.out, c);
  } else if (!args.Has(kQuietOption)) {
    io.err << "tessaly-cli: " << io.OneLine("no seal of this key found in " + file) << "\n";
  }
  // Taken from the check alone, so --json and the quiet option have no effect on the status.
  return ExitOf(c);
}

const TBatchSyntax* TSealCheckCommand::BatchSyntax() const {
  // --map and --restore are not offered here: each names a single file, which the many pictures of
  // a batch could not share.
  static const TBatchSyntax batch{false, TBatchPartner::None, nullptr, {{&kKeyOption}, {&kKeyFileOption}}};
  return &batch;
}

std::unique_ptr<IBatchWork> TSealCheckCommand::BatchWork(const TCliArgs& args) const {
  return std::make_unique<TSealCheckWork>(RobustKeyOf(args));
}

}  // namespace tessaly
