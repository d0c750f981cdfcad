#include <cstdio>
#include <mutex>
#include <ostream>

#include "analysis/BenchReport.h"
#include "analysis/Wholeness.h"
#include "cli/AnalysisRun.h"
#include "cli/CommandSupport.h"
#include "cli/CommandTable.h"
#include "engine/CryptEngine.h"
#include "engine/Marking.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"
#include "platform/SafeFile.h"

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
const TOptionSyntax kCsvOption{"--csv", nullptr, nullptr, "attack: print the table as CSV, a heading line first"};

// The attacked pictures saved and the progress drawn as the threads finish them.
class TBenchSink {
 public:
  TBenchSink(const TCliIo& io, bool progress, std::size_t all, std::string dir)
      : io_(io), progress_(progress), all_(all), dir_(std::move(dir)) {}
  ~TBenchSink() {
    if (drawn_) io_.err << "\r\033[K" << std::flush;
  }
  void Done(const TAttackOutcome& outcome, const TAttackPicture& attacked) {
    const std::lock_guard lock(mutex_);
    if (!dir_.empty()) {
      const std::string stem = dir_ + "/" + outcome.Attack.FileStem();
      attacked.ToBitmap().SaveToFile(stem + ".png");
      if (outcome.Rebuilt) outcome.Rebuilt->ToBitmap().SaveToFile(stem + "-watermark.png");
    }
    ++done_;
    if (!progress_) return;
    constexpr std::size_t kCells = 20;
    const std::size_t filled = all_ ? done_ * kCells / all_ : kCells;
    io_.err << "\r\033[K[" << std::string(filled, '#') << std::string(kCells - filled, ' ') << "] " << done_ << "/"
            << all_ << " attacks" << std::flush;
    drawn_ = true;
  }

 private:
  const TCliIo& io_;
  const bool progress_;
  const std::size_t all_;
  const std::string dir_;
  std::mutex mutex_;
  std::size_t done_ = 0;
  bool drawn_ = false;
};

}  // namespace

const TCommandSyntax& TAttackCommand::Syntax() const {
  static const TCommandSyntax syntax{
      "attack",
      "SOURCE WATERMARK",
      2,
      2,
      "two pictures",
      "Hide WATERMARK in SOURCE (or take --marked), put the marked picture\n"
      "through each attack (JPEG, noise, filters, scaling, rotation, crops...)\n"
      "and print what survives: PSNR and SSIM of the attacked picture against\n"
      "the marked one, and the bit error rate, NC, NCC, header and exact of the\n"
      "watermark read back from it, one row per attacked picture.",
      "tessaly-cli attack photo.bmp mark.bmp --attacks jpeg,noise:2 --csv",
      {{&kMarkedOption},
       {&kAttacksOption},
       {&kSeedOption},
       {&kJobsOption},
       {&kSaveDirOption},
       {&kJsonOption},
       {&kCsvOption}}};
  return syntax;
}

int TAttackCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  if (args.Has(kJsonOption) && args.Has(kCsvOption)) throw EUsage{"attack takes --json or --csv, not both"};
  const std::vector<TAttackSpec> attacks = AttackListOf(args);
  TBenchOptions options;
  options.Seed = SeedOf(args);
  options.Jobs = static_cast<int>(JobsOf(args));
  const std::string& source = args.arguments[0];
  const std::string& watermark = args.arguments[1];
  std::vector<TAttackOutcome> rows;
  try {
    const TBitmap sourcePicture = LoadPictureFile(source), watermarkPicture = LoadPictureFile(watermark);
    std::shared_ptr<const TBitmap> marked;
    if (args.Has(kMarkedOption)) {
      marked = std::make_shared<const TBitmap>(LoadPictureFile(args.Value(kMarkedOption)));
      const TWholeness w = CheckWholeness(sourcePicture, *marked, &watermarkPicture);
      if (w.SameSize && !w.Whole()) io.err << "tessaly-cli: note: " << io.OneLine(NotWholeText(w)) << "\n";
    } else {
      marked = MarkPicture(sourcePicture, watermarkPicture).Embedded;
    }
    if (args.Has(kSaveDirOption)) PrepareFolderFor(args.Value(kSaveDirOption) + "/.");
    const TAttackBench bench(sourcePicture, *marked, watermarkPicture);
    TBenchSink sink(io, io.terminal && !args.Has(kQuietOption), attacks.size(), args.Value(kSaveDirOption));
    options.OnDone = [&sink](std::size_t, const TAttackOutcome& o, const TAttackPicture& p) { sink.Done(o, p); };
    rows = bench.Run(attacks, options);
  } catch (const EPlatformError& e) {
    return io.Fail(e);
  } catch (const ERefused& e) {
    return io.Fail(e.Message());
  } catch (const std::invalid_argument& e) {
    return io.Fail(e.what());
  }
  if (args.Has(kJsonOption)) WriteBenchJson(io.out, source, watermark, options.Seed, rows);
  else if (args.Has(kCsvOption)) WriteBenchCsv(io.out, rows);
  else WriteBenchTable(io.out, rows);
  return 0;
}

}  // namespace tessaly
