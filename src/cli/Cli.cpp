/*
 * Turns the words of a command line into one command's run and an exit status. Parse sorts the
 * words into options, a command name and arguments. RunCli answers help and version requests from
 * that result, then has Check compare the rest with the command's declared syntax before the
 * command runs. Errors travel as exceptions: an EUsage that reaches RunCli ends as status 2, and
 * other exceptions are reported through TCliIo::Fail.
 */
#include "cli/Cli.h"

#include <ostream>

#include "cli/CliHelp.h"
#include "cli/Command.h"
#include "operations/Failure.h"

namespace tessaly {

namespace {

// Matches the whole word, so "--output=x.png" is not recognised as --output. The result points at
// the option's own object, not into the temporary list.
const TOptionSyntax* FindOption(const std::string& word) {
  for (const TOptionSyntax* o : AllOptions())
    if (word == o->name || (o->shortName && word == o->shortName)) return o;
  return nullptr;
}

struct TCommandLine {
  const ICliCommand* command = nullptr;
  std::string commandName;
  TCliArgs args;
  std::vector<const TOptionSyntax*> given;  // in the order given
};

// Options anywhere, "--" ends them; the first other word names the command.
TCommandLine Parse(const std::vector<std::string>& words) {
  TCommandLine line;
  bool options = true;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    const TOptionSyntax* option = nullptr;
    // The marker itself is dropped. After it, a word such as "-x.png" can be the command name or
    // an argument.
    if (options && word == "--") {
      options = false;
      continue;
    }
    // A lone "-" is an ordinary word.
    if (options && word.size() > 1 && word[0] == '-') {
      option = FindOption(word);
      if (!option) throw EUsage{"unknown option " + word};
    }
    if (!option) {
      if (line.commandName.empty())
        line.commandName = word;
      else
        line.args.arguments.push_back(word);
      continue;
    }
    std::string value;
    // The next word becomes the value whatever it looks like: "-o --help" stores "--help". Only
    // options with a value refuse a repeat, which would overwrite the first value; a repeated flag
    // is accepted.
    if (option->valueName) {
      if (i + 1 >= words.size()) throw EUsage{"option " + word + " needs a value"};
      if (line.args.Has(*option)) throw EUsage{"option " + word + " given twice"};
      value = words[++i];
    }
    line.args.Set(*option, std::move(value));
    line.given.push_back(option);
  }
  // An unknown name leaves command null, so that RunCli can still answer --help before it reports
  // the name.
  for (const ICliCommand* c : CliCommands())
    if (line.commandName == c->Syntax().name) line.command = c;
  return line;
}

const TOptionUse* FindUse(const TCommandSyntax& syntax, const TOptionSyntax& option) {
  for (const TOptionUse& use : syntax.options)
    if (std::string(use.option->name) == option.name) return &use;
  return nullptr;
}

std::string ValueWord(const TOptionSyntax& option) {
  std::string word;
  // Skips the leading "--", so "--key-file" becomes KEY_FILE.
  for (const char* c = option.name + 2; *c; ++c) word += static_cast<char>(*c == '-' ? '_' : std::toupper(*c));
  return word;
}

// Wrong counts, missing or misplaced options: what the syntax alone can tell.
void Check(const TCommandLine& line) {
  const TCommandSyntax& syntax = line.command->Syntax();
  const std::size_t n = line.args.arguments.size();
  // kAnyNumber is the largest size_t, so it sets no upper limit.
  if (n < syntax.minArguments || n > syntax.maxArguments)
    throw EUsage{std::string(syntax.name) + " takes " + syntax.argumentsText + ", got " + std::to_string(n)};
  for (const TOptionUse& use : syntax.options)
    if (use.required && !line.args.Has(*use.option))
      throw EUsage{std::string(syntax.name) + " needs " +
                   (use.option->shortName ? use.option->shortName : use.option->name) + " " + ValueWord(*use.option)};
  for (const TOptionSyntax* option : line.given) {
    if (option == &kHelpOption || option == &kVersionOption || option == &kQuietOption) continue;
    const TOptionUse* use = FindUse(syntax, *option);
    // An option that needs another passes only when that one was given too. If it was not, the
    // refusal text is skipped and the error lists the takers.
    if (use && (!use->needs || line.args.Has(*use->needs))) continue;
    if (!use && option->refusal) throw EUsage{syntax.name + std::string(option->refusal)};
    throw EUsage{std::string(option->name) + " goes with " + TakersOf(*option)};
  }
}

}  // namespace

int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool stderrIsTerminal) {
  const TCliIo io(out, err, stderrIsTerminal, args);
  TCommandLine line;
  try {
    line = Parse(args);
    // Help and version come before the checks, so they work without a command or with a wrong
    // number of arguments. An unknown option has already thrown in Parse.
    if (line.args.Has(kHelpOption)) {
      if (line.command)
        WriteCommandHelp(line.command->Syntax(), out);
      else
        WriteHelp(out);
      return 0;
    }
    if (line.args.Has(kVersionOption)) {
      out << "tessaly-cli " << TESSALY_VERSION << "\n";
      return 0;
    }
    if (line.commandName.empty()) throw EUsage{"no command given"};
    if (!line.command) throw EUsage{"unknown command " + line.commandName};
    Check(line);
    return line.command->Run(line.args, io);
  } catch (const EUsage& e) {
    err << "tessaly-cli: " << io.OneLine(e.text) << "\nTry 'tessaly-cli --help'.\n";
    return 2;
  } catch (...) {
    // Every other failure of a command once: what failed, then the system's
    // reason on a line of its own.
    const TFailure f = FailureOf(std::current_exception());
    return io.Fail(f.Message, f.Reason);
  }
}

}  // namespace tessaly
