/*
 * Puts a picture that carries a mark through a list of attacks and reports how much of the mark
 * can still be read, for one source or as the work of a batch. For one source, Run fills a
 * TAttackRequest from the arguments, hands it to RunAttackBench and passes the rows to a JSON, CSV
 * or table writer. SchemeOf has to come first there, because the scheme decides how many arguments
 * exist and which options may be read. A batch goes round Run: BatchWork loads the watermark once,
 * and the one TAttackWork it returns serves the worker threads.
 */
#include <ostream>

#include "analysis/BenchReport.h"
#include "cli/AnalysisRun.h"
#include "cli/CommandSupport.h"
#include "cli/CommandTable.h"
#include "operations/Operations.h"
#include "pictures/PictureFile.h"

namespace tessaly {

namespace {

const TOptionSyntax kMarkedOption{"--marked", nullptr, "MARKED",
                                  "attack: the marked picture to attack (checked as verify\n"
                                  "does) instead of the one Encrypt makes",
                                  TCompletion::Picture};
const TOptionSyntax kSaveDirOption{"--save-dir", nullptr, "DIR",
                                   "attack: write each attacked picture as DIR/ATTACK-STRENGTH.png\n"
                                   "and the watermark Decrypt rebuilds from it as\n"
                                   "DIR/ATTACK-STRENGTH-watermark.png; DIR is created when missing",
                                   TCompletion::Folder};
const TOptionSyntax kSchemeOption{"--scheme",
                                  nullptr,
                                  "SCHEME",
                                  "attack: the mark attacked: hidden (the default: the\n"
                                  "hidden bits of WATERMARK) or robust (the robust mark\n"
                                  "of --text or --id, read with --key; no WATERMARK)",
                                  TCompletion::Words,
                                  "hidden robust"};
const TOptionSyntax kCsvOption{"--csv", nullptr, nullptr, "attack: print the table as CSV, a heading line first"};

// The attacks done on the terminal, and the note of a marked picture that is
// not whole, said before the attacks.
class TBenchProgress final : public IProgress {
 public:
  // Only the progress line depends on shown. The object keeps a reference to io, so io must
  // outlive it.
  TBenchProgress(const TCliIo& io, bool shown)
      : io_(io), line_(io.err, shown, std::chrono::milliseconds(0), "attacks") {}
  void Progress(std::size_t done, std::size_t all) override { line_.Progress(done, all); }
  // Written whatever shown was, so a note still reaches standard error under --quiet or when the
  // output is no terminal.
  void Note(const std::string& text) override { io_.err << "tessaly-cli: note: " << io_.OneLine(text) << "\n"; }
  void Finish() { line_.Finish(); }

 private:
  const TCliIo& io_;
  TTerminalProgress line_;
};

// Each source of a batch marked with the one watermark and put through the
// attacks on its own thread.
class TAttackWork final : public IBatchWork {
 public:
  // The watermark and the attack list are moved in, so the work owns what it reads and depends on
  // nothing of the caller's once it is built.
  TAttackWork(std::string watermarkFile, TBitmap watermark, std::vector<TAttackSpec> attacks, std::uint64_t seed)
      : watermarkFile_(std::move(watermarkFile)),
        watermark_(std::move(watermark)),
        attacks_(std::move(attacks)),
        seed_(seed) {}
  // RunBatch calls this on one shared object from several threads at once. It needs no lock
  // because it reads only const members and the job; a cache or counter added here would need one.
  // Only job.input matters, as this action has no partner and writes no pictures.
  TJsonMembers Run(const TBatchJob& job) const override {
    return SourceBenchJson(job.input, watermarkFile_, watermark_, attacks_, seed_);
  }

 private:
  const std::string watermarkFile_;
  const TBitmap watermark_;
  const std::vector<TAttackSpec> attacks_;
  const std::uint64_t seed_;
};

}  // namespace

const TCommandSyntax& TAttackCommand::Syntax() const {
  // Built on the first call and kept, so the returned reference stays valid. The range of 1 to 2
  // arguments is only the widest that either scheme takes; SchemeOf narrows it to exactly 2 for
  // hidden and exactly 1 for robust.
  static const TCommandSyntax syntax{"attack",
                                     "SOURCE [WATERMARK]",
                                     1,
                                     2,
                                     "one or two pictures",
                                     "Hide WATERMARK in SOURCE (or take --marked), put the marked picture\n"
                                     "through each attack (JPEG, noise, filters, scaling, rotation, crops...)\n"
                                     "and print what survives: PSNR and SSIM of the attacked picture against\n"
                                     "the marked one, and the bit error rate, NC, NCC, header and exact of the\n"
                                     "watermark read back from it, one row per attacked picture.\n"
                                     "With --scheme robust, mark SOURCE with the robust mark instead and\n"
                                     "print, for each attack (the sharing set by default), whether the\n"
                                     "payload was read back exactly and the error rate of its raw bits.",
                                     "tessaly-cli attack photo.bmp mark.bmp --attacks jpeg,noise:2 --csv",
                                     {{&kSchemeOption},
                                      {&kTextOption},
                                      {&kIdOption},
                                      {&kKeyOption},
                                      {&kKeyFileOption},
                                      {&kMarkedOption},
                                      {&kAttacksOption},
                                      {&kSeedOption},
                                      {&kJobsOption},
                                      {&kSaveDirOption},
                                      {&kJsonOption},
                                      {&kCsvOption}},
                                     TCompletion::Picture,
                                     "",
                                     "  attack:\n"
                                     "    source, watermark, seed  as given\n"
                                     "    attacks            one object per attacked picture, in the list's order:\n"
                                     "      attack, strength the attack's name and strength (null for none)\n"
                                     "      psnr, ssim       the attacked picture against the marked one, as for\n"
                                     "                       compare (psnr null for identical pictures)\n"
                                     "      bitErrorRate     payload bits read back wrong / (8 x watermark pixels)\n"
                                     "      nc, ncc          NC of the payload bytes against the watermark's grey\n"
                                     "                       levels, and its zero-mean form (Pearson's); null\n"
                                     "                       where either is all 0 (nc) or constant (ncc)\n"
                                     "      header           true when carriers 0 and 1 still read the size\n"
                                     "      exact            header true and bitErrorRate 0\n"
                                     "  attack --scheme robust:\n"
                                     "    source, seed       as given\n"
                                     "    scheme             \"robust\"\n"
                                     "    payload            the --text or --id given\n"
                                     "    attacks            one object per attacked picture, in the list's order:\n"
                                     "      attack, strength the attack's name and strength (a chain: its whole\n"
                                     "                       name, strength null)\n"
                                     "      psnr, ssim       as above; null when the attack changed the size\n"
                                     "      bitErrorRate     raw coded bits read wrong (before decoding) / all\n"
                                     "      read             true when the payload came back exactly\n"};
  return syntax;
}

namespace {

// The mark --scheme names; EUsage for another, and for options and
// arguments the scheme does not take.
TMarkScheme SchemeOf(const TCliArgs& args) {
  // Without --scheme the mark is Hidden, so the checks below also hold for a plain attack command.
  const TMarkScheme scheme =
      args.Has(kSchemeOption) ? UsageOf([&] { return SchemeFrom(args.Value(kSchemeOption)); }) : TMarkScheme::Hidden;
  if (scheme == TMarkScheme::Hidden) {
    // Options of the robust mark are refused rather than ignored, so nobody takes a hidden run for
    // one that used their key or text.
    for (const TOptionSyntax* o : {&kTextOption, &kIdOption, &kKeyOption, &kKeyFileOption})
      if (args.Has(*o)) throw EUsage{std::string(o->name) + " is for attack --scheme robust"};
    // Run reads arguments[1] for this scheme without looking at the count again, so it relies on
    // this check.
    if (args.arguments.size() != 2) throw EUsage{"attack takes two pictures, SOURCE and WATERMARK"};
    return TMarkScheme::Hidden;
  }
  // The robust branch of Run never loads a marked picture, so the option would otherwise have no
  // effect.
  if (args.Has(kMarkedOption)) throw EUsage{"--marked is for attack --scheme hidden"};
  if (args.arguments.size() != 1) throw EUsage{"attack --scheme robust takes one picture, SOURCE"};
  return TMarkScheme::Robust;
}

}  // namespace

int TAttackCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  // Refused before anything is loaded; the output code below would otherwise let --json win
  // silently.
  if (args.Has(kJsonOption) && args.Has(kCsvOption)) throw EUsage{"attack takes --json or --csv, not both"};
  TAttackRequest request;
  request.Scheme = SchemeOf(args);
  // Kept apart from the request, which is moved away before the writers need the scheme.
  const TMarkScheme scheme = request.Scheme;
  const bool robust = scheme == TMarkScheme::Robust;
  // The default list depends on the scheme, so the scheme must be settled by now.
  request.Attacks = AttackListOf(args, DefaultAttacks(scheme));
  if (robust) request.Payload = RobustPayloadOf(args, "attack --scheme robust");
  request.Seed = SeedOf(args);
  request.Jobs = JobsOf(args);
  request.SaveDir = args.Value(kSaveDirOption);
  const std::string& source = args.arguments[0];
  // The robust scheme has a single argument, so arguments[1] may be read only for the hidden one.
  const std::string watermark = robust ? std::string() : args.arguments[1];
  // The attacks, payload, seed and jobs are read before this first load, so a mistake in them is
  // reported without waiting for a large picture.
  request.Source = LoadPictureFile(source);
  if (robust) {
    request.Key = RobustKeyOf(args);
  } else {
    request.Watermark = LoadPictureFile(watermark);
    // With --marked, SOURCE and WATERMARK are still loaded; the marked picture is an addition to
    // the request, not a replacement for either.
    if (args.Has(kMarkedOption)) request.Marked = LoadPictureFile(args.Value(kMarkedOption));
  }
  TBenchProgress progress(io, io.terminal && !args.Has(kQuietOption));
  // Copied because the next statement moves the request, and the JSON writers still have to print
  // the seed.
  const std::uint64_t seed = request.Seed;
  const std::vector<TAttackOutcome> rows = RunAttackBench(std::move(request), &progress).Rows;
  // The progress line is ended before any result is written, so the two do not mix on a terminal.
  progress.Finish();
  if (args.Has(kJsonOption)) {
    // The payload is echoed as typed: the value of --text when it was given, otherwise that of
    // --id.
    if (robust)
      WriteRobustBenchJson(io.out, source, args.Has(kTextOption) ? args.Value(kTextOption) : args.Value(kIdOption),
                           seed, rows);
    else
      WriteBenchJson(io.out, source, watermark, seed, rows);
  } else if (args.Has(kCsvOption)) {
    WriteBenchCsv(io.out, rows, scheme);
  } else {
    WriteBenchTable(io.out, rows, scheme);
  }
  // The result is 0 even when no attack left the mark readable: the rows are the answer, and a
  // poor one is not a failure of the command.
  return 0;
}

const TBatchSyntax* TAttackCommand::BatchSyntax() const {
  // As a batch this action writes no pictures, so CheckAction refuses -o, --format and
  // --skip-existing for it. --watermark is marked required because the positional arguments of a
  // batch are all sources. Neither --scheme nor --marked is listed, so this action takes neither
  // in a batch.
  static const TBatchSyntax batch{false,   TBatchPartner::None,
                                  nullptr, {{&kWatermarkOption, nullptr, true}, {&kAttacksOption}, {&kSeedOption}},
                                  "",      " (with --watermark; each input a source, one thread each)"};
  return &batch;
}

std::unique_ptr<IBatchWork> TAttackCommand::BatchWork(const TCliArgs& args) const {
  // Runs once, before any worker starts. An exception here therefore ends the whole batch, whereas
  // one thrown in TAttackWork::Run fails a single picture.
  return std::make_unique<TAttackWork>(args.Value(kWatermarkOption), LoadPictureFile(args.Value(kWatermarkOption)),
                                       AttackListOf(args), SeedOf(args));
}

}  // namespace tessaly
