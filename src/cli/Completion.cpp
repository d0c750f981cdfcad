// The bash completion script, made from the command table.
#include <ostream>
#include <set>

#include "cli/CliHelp.h"
#include "pictures/PictureFile.h"

namespace tessaly {

namespace {

// The shell's words that complete a value or an argument of this kind.
std::string Completer(TCompletion kind, const char* words) {
  // The text returned is a shell command. It is put into a case branch, into the arguments
  // variable or into the final else branch of the script.
  switch (kind) {
    case TCompletion::Picture:
      return "_filedir '@(" + ReadExtensionPattern() + ")'";
    case TCompletion::Output:
      return "_filedir '@(" + WriteExtensionPattern() + ")'";
    case TCompletion::Folder:
      return "_filedir -d";
    case TCompletion::File:
      return "_filedir";
    case TCompletion::Words:
      // The words stand between single quotes in the script, so a word must not hold a single
      // quote itself.
      return "COMPREPLY=($(compgen -W '" + std::string(words) + "' -- \"$cur\"))";
    // Joins the names of the formats that can be written with spaces and hands them to the Words
    // case. That case copies the text into its own string, so the pointer into formats is used
    // only while formats exists.
    case TCompletion::Format: {
      std::string formats;
      for (const TPictureFormatNames& f : PictureFormats())
        if (f.written) formats.append(formats.empty() ? "" : " ").append(f.name);
      return Completer(TCompletion::Words, formats.c_str());
    }
    case TCompletion::None:
      break;
  }
  // The shell's command that does nothing: a branch needs a body even when there is nothing to
  // offer.
  return ":";
}

// The long name comes first, then a space and the short name if there is one, which suits the
// space-separated list that compgen -W takes.
std::string Names(const TOptionSyntax& o) {
  return std::string(o.name) + (o.shortName ? std::string(" ") + o.shortName : "");
}

// The options that take a value, once each, as a case pattern.
std::string ValueOptions() {
  // Keeps names as text, so two option objects with the same name count once. A name is recorded
  // only after valueName was found set, so a plain switch does not hide a later option of that
  // name that takes a value.
  std::set<std::string> seen;
  std::string pattern;
  for (const TOptionSyntax* o : AllOptions())
    if (o->valueName && seen.insert(o->name).second)
      pattern.append(pattern.empty() ? "" : " | ")
          .append(o->shortName ? o->shortName : "")
          .append(o->shortName ? " | " : "")
          .append(o->name);
  return pattern;
}

// Completes the word after an option that takes a value. Each branch returns, so the command and
// its arguments are not considered for that word. When a name occurs twice, the first entry
// decides the completer.
void WriteValueCases(std::ostream& out) {
  std::set<std::string> seen;
  out << "    case $prev in\n";
  for (const TOptionSyntax* o : AllOptions()) {
    if (!o->valueName || !seen.insert(o->name).second) continue;
    out << "        " << (o->shortName ? std::string(o->shortName) + " | " : "") << o->name << ")\n"
        << "            " << Completer(o->completion, o->words) << "\n            return\n            ;;\n";
  }
  // Nothing is offered after help or version.
  out << "        -h | --help | --version)\n            return\n            ;;\n    esac\n\n";
}

// Sets options and arguments for the command found, so the script must have worked out command and
// nargs before this block.
void WriteCommandCases(std::ostream& out) {
  out << "    local options arguments\n    case $command in\n";
  for (const ICliCommand* c : CliCommands()) {
    const TCommandSyntax& syntax = c->Syntax();
    std::string options;
    for (const TOptionUse& use : syntax.options) options += Names(*use.option) + " ";
    // Quiet and help are added by hand to each command's own options.
    out << "        " << syntax.name << ")\n            options='" << options << Names(kQuietOption) << " "
        << Names(kHelpOption) << "'\n";
    // argumentWords must point to a string, if only an empty one. The words are offered for the
    // first argument alone. Within the double quotes the shell runs compgen at once, so arguments
    // holds a finished COMPREPLY assignment that the later eval carries out.
    if (*syntax.argumentWords)
      out << "            ((nargs == 0)) && arguments=\"" << Completer(TCompletion::Words, syntax.argumentWords)
          << "\"\n";
    out << "            ;;\n";
  }
  out << "        *) options='" << Names(kHelpOption) << " " << Names(kVersionOption) << "' ;;\n    esac\n\n";
}

}  // namespace

void WriteBashCompletion(std::ostream& out) {
  std::string commands;
  for (const ICliCommand* c : CliCommands()) commands.append(commands.empty() ? "" : " ").append(c->Syntax().name);
  out << "# bash completion for tessaly-cli                          -*- shell-script -*-\n"
         "# Made from tessaly-cli's command table; a test keeps it in step (run the\n"
         "# test with TESSALY_WRITE_COMPLETION=1 to write it again).\n\n"
         "_tessaly_cli()\n{\n    local cur prev words cword\n    _init_completion || return\n\n";
  WriteValueCases(out);
  // The value options must stand before -*, as case takes the first match. With -o among them,
  // "encrypt a.bmp -o b.bmp" gives command=encrypt and nargs=1, because the extra i++ steps over
  // b.bmp. The word being completed is not counted.
  out << "    # The command is the first word that is neither an option nor an option's\n"
         "    # value; nargs counts the words after it.\n"
         "    local i command= nargs=0\n"
         "    for ((i = 1; i < cword; i++)); do\n"
         "        case ${words[i]} in\n"
         "            "
      << ValueOptions()
      << ") ((i++)) ;;\n"
         "            -*) ;;\n"
         "            *) [[ -z $command ]] && command=${words[i]} || ((nargs++)) ;;\n"
         "        esac\n"
         "    done\n\n";
  WriteCommandCases(out);
  // The order decides: a leading dash asks for options, a missing command for command names, then
  // come the command's own words, and pictures are what remains.
  out << "    if [[ $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "    elif [[ -z $command ]]; then\n"
         "        COMPREPLY=($(compgen -W '"
      << commands
      << "' -- \"$cur\"))\n"
         "    elif [[ -n $arguments ]]; then\n"
         "        eval \"$arguments\"\n"
         "    else\n"
         "        "
      << Completer(TCompletion::Picture, "")
      << "\n"
         "    fi\n"
         "} &&\n    complete -F _tessaly_cli tessaly-cli\n\n# ex: filetype=sh\n";
}

}  // namespace tessaly
