/*
 * Runs the batch form of another command over many pictures and reports one result for each. Run
 * checks the options against the action's TBatchSyntax, gathers the inputs, picks the shard, lets
 * MakeJobs pair and name the files, and only then creates the folder, builds the action's work and
 * calls RunBatch. The order matters: a batch refused for its options or file names has written
 * nothing. The option table, the help text and the checks are all derived from the same
 * TBatchSyntax declarations, so they follow when an action changes its own.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <set>
#include <thread>

#include "cli/AnalysisRun.h"  // JobsOf
#include "cli/BatchRun.h"
#include "cli/CommandTable.h"
#include "operations/BatchInputs.h"
#include "pictures/Bitmap.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"
#include "platform/SafeFile.h"

namespace tessaly {

namespace {

const TOptionSyntax kOutDirOption{"--output", "-o", "DIR", "batch: the folder of the outputs, created when missing",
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
const TOptionSyntax kLogOption{"--log", nullptr, "FILE",
                               "batch: the JSON lines to FILE instead of standard output\n"
                               "(appended to with --skip-existing)",
                               TCompletion::File};

// The batch's own options, which every action takes, and those only an
// action that writes pictures takes.
const TOptionSyntax* const kOwnOptions[] = {&kFilesFromOption, &kJobsOption, &kShardOption, &kLogOption};
// CheckAction allows these only when the action's batch form has writes set.
const TOptionSyntax* const kWritingOptions[] = {&kOutDirOption, &kFormatOption, &kSkipExistingOption};

// Every command batch runs.
std::vector<const ICliCommand*> Actions() {
  // A null BatchSyntax means the command has no batch form. The other functions here dereference
  // BatchSyntax without a test and rely on this filter.
  std::vector<const ICliCommand*> actions;
  for (const ICliCommand* command : CliCommands())
    if (command->BatchSyntax()) actions.push_back(command);
  return actions;
}

// The batch's options, then those of its actions, each once.
std::vector<TOptionUse> BatchOptions() {
  // The output folder is put in first to head the list; when kWritingOptions is added at the end,
  // add finds it present and passes over it.
  std::vector<TOptionUse> options = {{&kOutDirOption}};
  // Options are told apart by address, not by name. Actions that share an option must point to the
  // same object, or it would be listed twice.
  const auto add = [&options](const TOptionSyntax* option) {
    for (const TOptionUse& use : options)
      if (use.option == option) return;
    // Only the option is copied, not its required mark: what one action needs must not be demanded
    // of the others. CheckAction applies the mark once the action is known.
    options.push_back({option});
  };
  for (const ICliCommand* action : Actions()) {
    const TBatchSyntax& batch = *action->BatchSyntax();
    for (const TOptionUse& use : batch.options) add(use.option);
    if (batch.partnerOption) add(batch.partnerOption);
  }
  for (const TOptionSyntax* option : kOwnOptions) add(option);
  for (const TOptionSyntax* option : kWritingOptions) add(option);
  return options;
}

std::string ActionNames() {
  std::string names;
  for (const ICliCommand* action : Actions()) names += (names.empty() ? "" : " ") + std::string(action->Syntax().name);
  return names;
}

// The summary of --help: the actions as the table declares them, wrapped
// as every summary is, within 74 columns.
std::string Summary() {
  std::string text = "Run ACTION over many pictures:";
  const std::vector<const ICliCommand*> actions = Actions();
  // Actions a, b and c are joined as " a, b or c", two as " a or b". The test for i == 0 comes
  // first, so a lone action gets a space and not " or ".
  for (std::size_t i = 0; i < actions.size(); ++i)
    text += std::string(i == 0                    ? " "
                        : i + 1 == actions.size() ? " or "
                                                  : ", ") +
            actions[i]->Syntax().name + actions[i]->BatchSyntax()->inputs;
  text +=
      ". INPUTS are pictures and folders (their pictures, by name). Each output is DIR/STEM.EXT, byte for byte what "
      "the single command writes. One JSON line per picture (input, inputB, output, status ok, failed or skipped, "
      "error, ms, and the keys of the single command's --json), then a summary on standard error. A failed picture "
      "never stops the others.";
  std::string wrapped, line;
  std::size_t start = 0;
  while (start < text.size()) {
    // For the last word find returns npos, which min cuts to the text's size; start then becomes
    // size + 1 and the loop ends.
    const std::size_t end = std::min(text.find(' ', start), text.size());
    const std::string word = text.substr(start, end - start);
    // The 1 is the space before the word: a line of 70 takes a word of 3 (74) but not one of 4
    // (75). A word longer than 74 gets a line to itself, because an empty line is never broken.
    if (!line.empty() && line.size() + 1 + word.size() > 74) {
      wrapped += line + "\n";
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
    start = end + 1;
  }
  // The last line is still in line, not in wrapped, and gets no newline.
  return wrapped + line;
}

std::string JsonKeys() {
  std::string keys =
      "  batch (each line; then the keys of the action's --json or --report):\n"
      "    input, inputB, output  the picture, its partner (compare), the file\n"
      "                       written (null unless the action writes pictures)\n"
      "    status             \"ok\", \"failed\" or \"skipped\"\n"
      "    error              the failure's message, as the single command gives it\n"
      "    ms                 the milliseconds the picture took\n";
  for (const ICliCommand* action : Actions()) keys += action->BatchSyntax()->jsonKeys;
  return keys;
}

}  // namespace

const TCommandSyntax& TBatchCommand::Syntax() const {
  // The syntax below keeps c_str() pointers into these strings, so they must be static and be
  // initialised before it. Batch must not get a BatchSyntax of its own: ActionNames would then
  // call this method again while words is still being initialised, which C++ leaves undefined.
  static const std::string words = ActionNames(), keys = JsonKeys(), summary = Summary();
  static const TCommandSyntax syntax{"batch",
                                     "ACTION [INPUTS...]",
                                     1,
                                     kAnyNumber,
                                     "an action and its inputs",
                                     summary.c_str(),
                                     "tessaly-cli batch encrypt --watermark mark.bmp -o marked photos/",
                                     BatchOptions(),
                                     TCompletion::Picture,
                                     words.c_str(),
                                     keys.c_str()};
  return syntax;
}

namespace {

bool Among(const TOptionSyntax* option, const std::vector<TOptionUse>& uses) {
  for (const TOptionUse& use : uses)
    if (use.option == option) return true;
  return false;
}

// The action named first, once its options are checked against its batch form.
const ICliCommand& CheckAction(const TCliArgs& args) {
  const ICliCommand* action = nullptr;
  for (const ICliCommand* a : Actions())
    if (args.arguments[0] == a->Syntax().name) action = a;
  if (!action) throw EUsage{"unknown batch action " + args.arguments[0]};
  const TBatchSyntax& batch = *action->BatchSyntax();
  const std::string name = std::string("batch ") + action->Syntax().name;
  // Decides for one option whether this action takes it: the batch's own always, the writing ones
  // by batch.writes, and any other only as the action's partner option or one it lists.
  const auto takes = [&](const TOptionSyntax* option) {
    for (const TOptionSyntax* own : kOwnOptions)
      if (own == option) return true;
    for (const TOptionSyntax* writing : kWritingOptions)
      if (writing == option) return batch.writes;
    return option == batch.partnerOption || Among(option, batch.options);
  };
  // The command line is parsed against the options of all actions together, so an option of
  // another action gets this far. For instance "batch attack -o out" passes the parser and is
  // refused here, as attack does not write.
  for (const TOptionUse& use : TBatchCommand().Syntax().options)
    if (args.Has(*use.option) && !takes(use.option)) throw EUsage{name + " takes no " + use.option->name};
  // This cannot be a required option in the table, since an action that does not write refuses it.
  if (batch.writes && !args.Has(kOutDirOption)) throw EUsage{name + " needs -o DIR"};
  for (const TOptionUse& use : batch.options)
    if (use.required && !args.Has(*use.option))
      throw EUsage{name + " needs " + use.option->name + " " + use.option->valueName};
  if (batch.partnerOption && !args.Has(*batch.partnerOption))
    throw EUsage{name + " needs " + batch.partnerOption->name + " " + batch.partnerOption->valueName};
  // The three arguments are the action and its two folders. Run and MakeJobs index the second
  // folder on the strength of this check.
  if (batch.partner == TBatchPartner::SecondFolder && (args.arguments.size() != 3 || args.Has(kFilesFromOption)))
    throw EUsage{name + " takes two folders, A_DIR B_DIR"};
  if (args.Has(kFormatOption)) {
    bool known = false;
    // A format that is known but has written unset is refused too. Checking it here gives one
    // usage error instead of a failure for each picture.
    for (const TPictureFormatNames& f : PictureFormats())
      known = known || (f.written && args.Value(kFormatOption) == f.name);
    if (!known) throw EUsage{"--format " + args.Value(kFormatOption) + " is not a format written here"};
  }
  return *action;
}

using TFileId = std::pair<dev_t, ino_t>;

// Files are identified by device and inode, so another spelling of a path, a hard link or a
// symbolic link counts as the same file. A path that stat cannot reach adds nothing, which is how
// an output that does not exist yet passes.
void AddId(std::set<TFileId>& ids, const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) ids.insert({st.st_dev, st.st_ino});
}

// The jobs of this shard, paired and named; EUsage for what a batch refuses
// before any work: two inputs of one stem, an output that is a file it reads.
std::vector<TBatchJob> MakeJobs(const TBatchSyntax& batch, const TCliArgs& args, const std::vector<std::string>& all,
                                const std::vector<std::string>& mine) {
  // Stems are compared over the whole list, not just this shard. With a/x.png and b/x.bmp in
  // different shards, neither run would see the clash by itself, yet both outputs would have the
  // stem x in one folder.
  if (const std::string both = batch.writes ? SharedStem(all) : std::string(); !both.empty())
    throw EUsage{"two inputs have one name stem, and so one output: " + both};
  const std::string second = batch.partner == TBatchPartner::OptionFolder   ? args.Value(*batch.partnerOption)
                             : batch.partner == TBatchPartner::SecondFolder ? args.arguments[2]
                                                                            : std::string();
  const auto partners = second.empty() ? std::map<std::string, std::string>() : PicturesByStem(second);
  std::set<TFileId> read;
  // Inputs of other shards are included, as another run may still have to read them.
  for (const std::string& path : all) AddId(read, path);
  for (const auto& [stem, path] : partners) AddId(read, path);
  // Picture completion also serves as the sign that an option's value is a file the batch reads.
  // An action's option that names an input picture must declare it to be covered by the check
  // below.
  for (const TOptionUse& use : batch.options)
    if (use.option->completion == TCompletion::Picture && args.Has(*use.option)) AddId(read, args.Value(*use.option));
  std::vector<TBatchJob> jobs;
  for (const std::string& input : mine) {
    TBatchJob job{input, {}, {}, {}};
    if (!second.empty()) {
      const auto it = partners.find(Stem(input));
      // A missing or doubtful partner is not a usage error: the fault goes into the job, Attempt
      // reports that picture as failed, and the others still run. An empty path in the map stands
      // for two pictures of one stem.
      if (it == partners.end())
        job.fault = "no picture named " + Stem(input) + " in " + second;
      else if (it->second.empty())
        job.fault = "two pictures named " + Stem(input) + " in " + second;
      else
        job.inputB = it->second;
    }
    if (batch.writes) {
      job.output =
          args.Value(kOutDirOption) + "/" + Stem(input) + "." + OutputExtension(input, args.Value(kFormatOption));
      // A set of at most one id, so that AddId can be reused; it stays empty when the output does
      // not exist.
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
  const ICliCommand& action = CheckAction(args);
  const TBatchSyntax& batch = *action.BatchSyntax();
  const std::string name = action.Syntax().name;
  const unsigned threads = JobsOf(args);
  // Without --shard this is shard 0 of 1, the whole list. With 1/3, seven inputs leave positions 1
  // and 4.
  std::size_t shard = 0, shards = 1;
  if (args.Has(kShardOption) && !ParseShard(args.Value(kShardOption), shard, shards))
    throw EUsage{"--shard takes I/N with 0 <= I < N, not " + args.Value(kShardOption)};
  const bool twoFolders = batch.partner == TBatchPartner::SecondFolder;
  // The first argument is the action. With two folders only the first supplies inputs; the second
  // is left to MakeJobs as the source of partners.
  const std::vector<std::string> named(args.arguments.begin() + 1,
                                       args.arguments.begin() + (twoFolders ? 2 : args.arguments.size()));
  const std::vector<std::string> all = GatherInputs(named, args.Value(kFilesFromOption), std::cin);
  const std::vector<TBatchJob> jobs = MakeJobs(batch, args, all, ShardOf(all, shard, shards));
  // Comes after MakeJobs, so a refused batch leaves no new folder behind. The added "/." makes DIR
  // itself the folder part of the path.
  if (args.Has(kOutDirOption)) PrepareFolderFor(args.Value(kOutDirOption) + "/.");
  const std::unique_ptr<IBatchWork> work = action.BatchWork(args);
  std::ofstream log;
  if (args.Has(kLogOption)) {
    // Opened only after the work is built, so a batch refused earlier leaves an old log as it was.
    // Appending under --skip-existing keeps the lines of the interrupted run, whose finished
    // pictures are now reported as skipped.
    log.open(args.Value(kLogOption), args.Has(kSkipExistingOption) ? std::ios::app : std::ios::trunc);
    if (!log) return io.Fail(msg::CannotCreateFile(args.Value(kLogOption)) + ".");
  }
  const TBatchSettings settings{threads, args.Has(kSkipExistingOption), io.terminal && !args.Has(kQuietOption),
                                batch.partner == TBatchPartner::SecondFolder};
  const TBatchTally t = RunBatch(jobs, *work, settings, args.Has(kLogOption) ? log : io.out, io.err);
  char rate[32];
  // Only pictures done count towards the rate, not failed or skipped ones: 12 done in 5 seconds
  // give 2.4. The test avoids a division by zero.
  std::snprintf(rate, sizeof rate, "%.1f", t.seconds > 0 ? static_cast<double>(t.done) / t.seconds : 0.0);
  io.err << "tessaly-cli: batch " << name << ": " << t.done << " done, " << t.failed << " failed, " << t.skipped
         << " skipped, " << rate << " pictures per second\n";
  // A stream keeps its error state, so this one test also catches a write that failed earlier in
  // the run. A log that is incomplete is reported even when every picture succeeded.
  if (log.is_open() && !log.flush()) return io.Fail(msg::CannotCreateFile(args.Value(kLogOption)) + ".");
  // One failed picture is enough for 1; skipped ones do not count as failures.
  return t.failed ? 1 : 0;
}

}  // namespace tessaly
