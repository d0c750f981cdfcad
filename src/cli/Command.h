// A command of tessaly-cli as an object: what it takes, declared as data, and
// Run; a command that also runs over many pictures declares its batch form
// and the work for one picture. --help, COMMAND --help, batch's actions and
// options, the bash completion and the manual page's check are all made from
// these declarations, so a new command is one file with its object plus one
// line in the table of CommandTable.h.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "analysis/Json.h"

namespace tessaly {

// What the shell completes an option's value or a command's arguments with.
enum class TCompletion { None, Picture, Output, Folder, File, Words, Format };

// An option as --help names it. Commands that take an option with the same
// name and meaning share one TOptionSyntax.
struct TOptionSyntax {
  const char* name;                 // "--output"
  const char* shortName = nullptr;  // "-o"
  const char* valueName = nullptr;  // "FILE"; none for a flag
  const char* help = "";            // lines of --help, '\n' between them
  TCompletion completion = TCompletion::None;
  const char* words = "";  // the values to complete with TCompletion::Words
  // The command line error when a command that does not take it is given it,
  // after the command's name (" writes no picture"); without it the error
  // names the commands that take it.
  const char* refusal = nullptr;
};

// How one command takes an option.
struct TOptionUse {
  const TOptionSyntax* option;
  const char* valueName = nullptr;  // the usage line's name for the value, when not the option's own
  bool required = false;
  const TOptionSyntax* needs = nullptr;  // taken only together with this option
};

struct TCommandSyntax {
  const char* name;
  const char* arguments;  // the usage line's arguments: "SOURCE WATERMARK"
  std::size_t minArguments;
  std::size_t maxArguments;   // kAnyNumber for a list
  const char* argumentsText;  // for the error of a wrong count: "two pictures"
  const char* summary;        // lines of --help, '\n' between them
  const char* example;        // a whole command line
  std::vector<TOptionUse> options;
  TCompletion argumentCompletion = TCompletion::Picture;
  const char* argumentWords = "";  // the first argument's values, when it is a word of these
  // The keys of its --json object, for --help's "JSON keys" (lines indented
  // by four spaces, each key then what it holds).
  const char* jsonKeys = "";
};

// One picture of a batch.
struct TBatchJob {
  std::string input;
  std::string inputB;  // its partner: decrypt's source, compare's picture B
  std::string output;  // for a command that writes a picture
  std::string fault;   // why it cannot run, found while pairing
};

// Where a batch finds each input's partner, by name stem.
enum class TBatchPartner {
  None,
  OptionFolder,  // in the folder of TBatchSyntax::partnerOption
  SecondFolder,  // the inputs are two folders, A_DIR B_DIR
};

// How a command runs as `batch NAME`.
struct TBatchSyntax {
  bool writes = false;  // one picture per input into -o DIR, named as --format says
  TBatchPartner partner = TBatchPartner::None;
  const TOptionSyntax* partnerOption = nullptr;  // OptionFolder: --sources
  // What it takes besides batch's own options; a required one is one the
  // batch cannot run without.
  std::vector<TOptionUse> options;
  // The keys its lines carry besides batch's own and its --json object's,
  // as jsonKeys is written.
  const char* jsonKeys = "";
  // What batch's help says after the action's name: its inputs and the
  // options it needs (" (with --watermark and -o DIR)"); may be empty.
  const char* inputs = "";
};

// A command's work on one picture of a batch, made once per batch from the
// command line (it loads what every picture shares). Run is called on
// several threads at once.
class IBatchWork {
 public:
  virtual ~IBatchWork() = default;
  // The members of the picture's JSON line; throws as the single command
  // fails (EPlatformError, ERefused, std::bad_alloc).
  virtual TJsonMembers Run(const TBatchJob& job) const = 0;
};

inline constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

// A wrong command line found by a command's Run: exit status 2.
struct EUsage {
  std::string text;
};

// The options and arguments of one command line, checked against the command's syntax.
class TCliArgs {
 public:
  std::vector<std::string> arguments;
  bool Has(const TOptionSyntax& option) const { return values_.count(option.name) != 0; }
  // The option's value; empty when it was not given.
  std::string Value(const TOptionSyntax& option) const;
  void Set(const TOptionSyntax& option, std::string value) { values_[option.name] = std::move(value); }

 private:
  std::map<std::string, std::string> values_;
};

// Where a command writes. Errors go through Fail so that every one is a
// single line (a file name holding a newline or an escape is quoted) with the
// system's reason, when there is one, on a second line.
class TCliIo {
 public:
  TCliIo(std::ostream& out, std::ostream& err, bool terminal, std::vector<std::string> words)
      : out(out), err(err), terminal(terminal), words_(std::move(words)) {}
  std::ostream& out;
  std::ostream& err;
  const bool terminal;  // standard error is a terminal

  // Print "tessaly-cli: TEXT" (and the reason) on err; returns 1.
  int Fail(const std::string& text, const std::string& reason = {}) const;
  // text with the words of the command line quoted where they hold control characters.
  std::string OneLine(const std::string& text) const;

 private:
  std::vector<std::string> words_;
};

// A name as a shell reads it back, $'a\nb', when it holds a control
// character; unchanged otherwise.
std::string QuotedName(const std::string& name);

class ICliCommand {
 public:
  virtual ~ICliCommand() = default;
  virtual const TCommandSyntax& Syntax() const = 0;
  // Exit status: 0 done, 1 failed (said on io.err). Throws EUsage for a
  // command line the syntax alone cannot judge wrong.
  virtual int Run(const TCliArgs& args, const TCliIo& io) const = 0;
  // The batch form, or null for a command that batch does not run.
  virtual const TBatchSyntax* BatchSyntax() const { return nullptr; }
  // The work for batch's command line, already checked against the batch
  // form. Throws EPlatformError when what every picture shares cannot be read.
  virtual std::unique_ptr<IBatchWork> BatchWork(const TCliArgs&) const { return nullptr; }
};

// Every command, in the order of --help.
const std::vector<const ICliCommand*>& CliCommands();

// The options every command takes, in the order of --help.
extern const TOptionSyntax kHelpOption, kVersionOption, kQuietOption;
// Options shared by several commands.
extern const TOptionSyntax kOutputOption, kListsOption, kReportOption, kJsonOption, kJobsOption, kWatermarkOption;
extern const TOptionSyntax kKeyOption, kKeyFileOption, kTextOption, kIdOption;

// Every option of the tool once: the shared ones, then those of each command
// in the table's order.
std::vector<const TOptionSyntax*> AllOptions();

}  // namespace tessaly
