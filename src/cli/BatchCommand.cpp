#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <thread>

#include "cli/BatchInputs.h"
#include "cli/AnalysisRun.h"
#include "cli/BatchRun.h"
#include "cli/CommandTable.h"
#include "pictures/Bitmap.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"
#include "platform/SafeFile.h"

namespace tessaly {

namespace {

const TOptionSyntax kOutDirOption{"--output", "-o", "DIR",
                                "batch: the folder of the outputs, created when missing", TCompletion::Folder};
const TOptionSyntax kSourcesOption{"--sources", nullptr, "DIR",
                                 "batch decrypt: the folder of the sources, each paired with\n"
                                 "the marked picture of the same name stem",
                                 TCompletion::Folder};
const TOptionSyntax kFilesFromOption{"--files-from", nullptr, "FILE",
                                   "batch: more inputs, one path a line (- is standard input)", TCompletion::File};
const TOptionSyntax kFormatOption{"--format", nullptr, "FORMAT",
                                "batch: the outputs' format (default: BMP and PNG keep\n"
                                "their format, TIFF and WebP theirs when the file is\n"
                                "lossless, all else PNG)",
                                TCompletion::Format};
const TOptionSyntax kShardOption{"--shard", nullptr, "I/N",
                               "batch: only the pictures at positions I, I + N, I + 2N, ...\n"
                               "of the input list (0 <= I < N)"};
const TOptionSyntax kSkipExistingOption{"--skip-existing", nullptr, nullptr,
                                      "batch: pass over pictures whose output exists (to go on\n"
                                      "after an interruption)"};
const TOptionSyntax kBatchReportOption{"--report", nullptr, nullptr,
                                     "batch encrypt: add the figures of encrypt --report to\neach JSON line"};
const TOptionSyntax kLogOption{"--log", nullptr, "FILE",
                             "batch: the JSON lines to FILE instead of standard output\n"
                             "(appended to with --skip-existing)",
                             TCompletion::File};

struct TActionRule {
  const char* name;
  TBatchAction action;
  const TOptionSyntax* needs;  // besides the inputs
};
constexpr TActionRule kActions[] = {{"encrypt", TBatchAction::Encrypt, &kWatermarkOption},
                                    {"decrypt", TBatchAction::Decrypt, &kSourcesOption},
                                    {"compare", TBatchAction::Compare, nullptr},
                                    {"info", TBatchAction::Info, nullptr},
                                    {"analyze", TBatchAction::Analyze, nullptr},
                                    {"attack", TBatchAction::Attack, &kWatermarkOption}};

}  // namespace

const TCommandSyntax& TBatchCommand::Syntax() const {
  static const TCommandSyntax syntax{
      "batch",
      "ACTION [INPUTS...]",
      1,
      kAnyNumber,
      "an action and its inputs",
      "Run ACTION over many pictures: encrypt (with --watermark and -o DIR),\n"
      "decrypt (with --sources DIR and -o DIR), compare A_DIR B_DIR (the\n"
      "pictures of A_DIR with those of the same stem in B_DIR), info, analyze\n"
      "or attack (with --watermark; each input a source, one thread each).\n"
      "INPUTS are pictures and folders (their pictures, by name). Each output is\n"
      "DIR/STEM.EXT, byte for byte what the single command writes. One JSON\n"
      "line per picture (input, inputB, output, status ok, failed or skipped,\n"
      "error, ms, and the keys of the single command's --json), then a summary\n"
      "on standard error. A failed picture never stops the others.",
      "tessaly-cli batch encrypt --watermark mark.bmp -o marked photos/",
      {{&kOutDirOption},
       {&kWatermarkOption},
       {&kSourcesOption},
       {&kFilesFromOption},
       {&kFormatOption},
       {&kJobsOption},
       {&kShardOption},
       {&kSkipExistingOption},
       {&kBatchReportOption},
       {&kAttacksOption},
       {&kSeedOption},
       {&kLogOption}},
      TCompletion::Picture,
      "encrypt decrypt compare info analyze attack"};
  return syntax;
}

namespace {

// The options each action takes besides -o, --files-from, --jobs, --shard and --log.
bool Takes(TBatchAction action, const TOptionSyntax& option) {
  const bool writes = action == TBatchAction::Encrypt || action == TBatchAction::Decrypt;
  if (&option == &kWatermarkOption) return action == TBatchAction::Encrypt || action == TBatchAction::Attack;
  if (&option == &kAttacksOption || &option == &kSeedOption) return action == TBatchAction::Attack;
  if (&option == &kBatchReportOption) return action == TBatchAction::Encrypt;
  if (&option == &kSourcesOption) return action == TBatchAction::Decrypt;
  if (&option == &kFormatOption || &option == &kSkipExistingOption || &option == &kOutDirOption) return writes;
  return true;
}

const TActionRule& CheckAction(const TCliArgs& args) {
  const TActionRule* rule = nullptr;
  for (const TActionRule& r : kActions)
    if (args.arguments[0] == r.name) rule = &r;
  if (!rule) throw EUsage{"unknown batch action " + args.arguments[0]};
  const std::string name = std::string("batch ") + rule->name;
  for (const TOptionUse& use : TBatchCommand().Syntax().options)
    if (args.Has(*use.option) && !Takes(rule->action, *use.option))
      throw EUsage{name + " takes no " + use.option->name};
  const bool writes = Takes(rule->action, kOutDirOption);
  if (writes && !args.Has(kOutDirOption)) throw EUsage{name + " needs -o DIR"};
  if (rule->needs && !args.Has(*rule->needs))
    throw EUsage{name + " needs " + rule->needs->name + " " + rule->needs->valueName};
  if (rule->action == TBatchAction::Compare && (args.arguments.size() != 3 || args.Has(kFilesFromOption)))
    throw EUsage{"batch compare takes two folders, A_DIR B_DIR"};
  if (args.Has(kFormatOption)) {
    bool known = false;
    for (const TPictureFormatNames& f : PictureFormats()) known = known || (f.written && args.Value(kFormatOption) == f.name);
    if (!known) throw EUsage{"--format " + args.Value(kFormatOption) + " is not a format written here"};
  }
  return *rule;
}

using TFileId = std::pair<dev_t, ino_t>;

void AddId(std::set<TFileId>& ids, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) ids.insert({st.st_dev, st.st_ino});
}

// The jobs of this shard, paired and named; EUsage for what a batch refuses
// before any work: two inputs of one stem, an output that is a file it reads.
std::vector<TBatchJob> MakeJobs(const TActionRule& rule, const TCliArgs& args, const std::vector<std::string>& all,
                                const std::vector<std::string>& mine) {
  const bool writes = Takes(rule.action, kOutDirOption);
  if (const std::string both = writes ? SharedStem(all) : std::string(); !both.empty())
    throw EUsage{"two inputs have one name stem, and so one output: " + both};
  const std::string second = rule.action == TBatchAction::Decrypt   ? args.Value(kSourcesOption)
                             : rule.action == TBatchAction::Compare ? args.arguments[2]
                                                                    : std::string();
  const auto partners = second.empty() ? std::map<std::string, std::string>() : PicturesByStem(second);
  std::set<TFileId> read;
  for (const std::string& path : all) AddId(read, path);
  for (const auto& [stem, path] : partners) AddId(read, path);
  if (args.Has(kWatermarkOption)) AddId(read, args.Value(kWatermarkOption));
  std::vector<TBatchJob> jobs;
  for (const std::string& input : mine) {
    TBatchJob job{input, {}, {}, {}};
    if (!second.empty()) {
      const auto it = partners.find(Stem(input));
      if (it == partners.end()) job.fault = "no picture named " + Stem(input) + " in " + second;
      else if (it->second.empty()) job.fault = "two pictures named " + Stem(input) + " in " + second;
      else job.inputB = it->second;
    }
    if (writes) {
      job.output = args.Value(kOutDirOption) + "/" + Stem(input) + "." + OutputExtension(input, args.Value(kFormatOption));
      std::set<TFileId> out;
      AddId(out, job.output);
      if (!out.empty() && read.count(*out.begin()))
        throw EUsage{"the output " + job.output + " is a file the batch reads; a batch never replaces what it reads"};
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

}  // namespace

int TBatchCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  const TActionRule& rule = CheckAction(args);
  const unsigned threads = JobsOf(args);
  std::size_t shard = 0, shards = 1;
  if (args.Has(kShardOption) && !ParseShard(args.Value(kShardOption), shard, shards))
    throw EUsage{"--shard takes I/N with 0 <= I < N, not " + args.Value(kShardOption)};
  TBitmap watermark;
  std::vector<TBatchJob> jobs;
  try {
    const std::vector<std::string> named(args.arguments.begin() + 1,
                                         args.arguments.begin() + (rule.action == TBatchAction::Compare ? 2 : args.arguments.size()));
    const std::vector<std::string> all = GatherInputs(named, args.Value(kFilesFromOption), std::cin);
    jobs = MakeJobs(rule, args, all, ShardOf(all, shard, shards));
    if (args.Has(kOutDirOption)) PrepareFolderFor(args.Value(kOutDirOption) + "/.");
    if (args.Has(kWatermarkOption)) watermark = LoadPictureFile(args.Value(kWatermarkOption));
  } catch (const EPlatformError& e) {
    return io.Fail(e);
  }
  std::ofstream log;
  if (args.Has(kLogOption)) {
    log.open(args.Value(kLogOption), args.Has(kSkipExistingOption) ? std::ios::app : std::ios::trunc);
    if (!log) return io.Fail(msg::CannotCreateFile(args.Value(kLogOption)) + ".");
  }
  TBatchSettings settings{rule.action, threads, args.Has(kSkipExistingOption), args.Has(kBatchReportOption),
                          io.terminal && !args.Has(kQuietOption), &watermark, args.Value(kWatermarkOption),
                          rule.action == TBatchAction::Attack ? AttackListOf(args) : std::vector<TAttackSpec>(),
                          SeedOf(args)};
  const TBatchTally t = RunBatch(jobs, settings, args.Has(kLogOption) ? log : io.out, io.err);
  char rate[32];
  std::snprintf(rate, sizeof rate, "%.1f", t.seconds > 0 ? static_cast<double>(t.done) / t.seconds : 0.0);
  io.err << "tessaly-cli: batch " << rule.name << ": " << t.done << " done, " << t.failed << " failed, " << t.skipped
         << " skipped, " << rate << " pictures per second\n";
  if (log.is_open() && !log.flush()) return io.Fail(msg::CannotCreateFile(args.Value(kLogOption)) + ".");
  return t.failed ? 1 : 0;
}

}  // namespace tessaly
