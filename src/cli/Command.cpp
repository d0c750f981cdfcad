/*
 * Holds the option objects shared between commands, the lookup of given values, and the printing
 * of errors as single lines. AllOptions and the help texts tell options apart by address, while
 * TCliArgs keeps values under the name, so an option needs one object and a name of its own. Fail
 * passes its text through OneLine, which relies on QuotedName to make control characters visible.
 * AllOptions joins the shared objects with those found in the command table, and that list is what
 * the parser recognises.
 */
#include "cli/Command.h"

#include <ostream>

#include "platform/Error.h"

namespace tessaly {

// The header's extern declarations give these const objects one address for the whole program;
// without them each would be local to this file. A null valueName marks a flag, after which Parse
// reads no value.
const TOptionSyntax kHelpOption{"--help", "-h", nullptr, "this text; after a command, that command's help"};
const TOptionSyntax kVersionOption{"--version", nullptr, nullptr, "the version of tessaly-cli"};
// The line breaks in help are placed by hand, because WriteOption indents lines but does not wrap
// them.
const TOptionSyntax kQuietOption{"--quiet", "-q", nullptr,
                                 "no progress bar (there is none when standard error is\nnot a terminal)"};
// The last field is appended directly to a command's name, hence its leading space: "NAME writes
// no picture".
const TOptionSyntax kOutputOption{"--output",
                                  "-o",
                                  "FILE",
                                  "the picture to write (replaced if it exists, but never\n"
                                  "one of the input pictures; nothing is written when\n"
                                  "the command fails)",
                                  TCompletion::Output,
                                  "",
                                  " writes no picture"};
const TOptionSyntax kListsOption{"--lists", nullptr, "DIR",
                                 "also write the three record lists as DIR/Unsort.txt,\n"
                                 "DIR/Sort.txt and DIR/NewPicture.txt, one line each,\n"
                                 "in list order (also after a failed run); DIR is\n"
                                 "created when missing; never one of the other files",
                                 TCompletion::Folder};
// There is no refusal text here, so a command that does not take the option gets an error naming
// those that do.
const TOptionSyntax kReportOption{"--report", nullptr, nullptr,
                                  "after encrypt, print the source's capacity and how much\n"
                                  "the marking changed it (the figures of compare)"};
const TOptionSyntax kJsonOption{"--json", nullptr, nullptr,
                                "print the figures of compare, info, analyze, verify,\n"
                                "attack, robust-mark, robust-read or --report as one\n"
                                "JSON object"};
const TOptionSyntax kJobsOption{"--jobs", nullptr, "N",
                                "batch: pictures at once; attack: attacks at once; on N\n"
                                "threads (default: the cores)"};
const TOptionSyntax kWatermarkOption{"--watermark", nullptr, "FILE",
                                     "batch encrypt and attack: the watermark hidden in each\n"
                                     "picture; verify: the watermark MARKED carries, to check\n"
                                     "its hidden bits too",
                                     TCompletion::Picture};

const TOptionSyntax kKeyOption{"--key", nullptr, "KEY",
                               "robust-mark, robust-read, attack --scheme robust: the\n"
                               "key (default: a fixed public key, with which anyone\n"
                               "reads and writes marks); other users see it in the\n"
                               "process list: --key-file is safer"};
// RobustKeyOf refuses this option together with --key.
const TOptionSyntax kKeyFileOption{"--key-file", nullptr, "FILE",
                                   "robust-mark, robust-read, attack --scheme robust: the\n"
                                   "key, the file's first line (the safer form: it stays\n"
                                   "out of the process list)",
                                   TCompletion::File};
// RobustPayloadOf wants exactly one of --text and --id.
const TOptionSyntax kTextOption{"--text", nullptr, "TEXT",
                                "robust-mark, attack --scheme robust: the payload, 1 to 8\n"
                                "bytes of UTF-8"};
const TOptionSyntax kIdOption{"--id", nullptr, "N",
                              "robust-mark, attack --scheme robust: the payload, a whole\n"
                              "number from 0 to 2^64 - 1 (decimal, or 0x and\n"
                              "hexadecimal digits)"};

// Uses find because operator[] would add an entry. A flag and an option that was not given both
// yield an empty string, so only Has tells them apart.
std::string TCliArgs::Value(const TOptionSyntax& option) const {
  const auto it = values_.find(option.name);
  return it == values_.end() ? std::string() : it->second;
}

// The first pass looks for a control character, the second rewrites the name. A quote or backslash
// alone does not trigger quoting, so a'b stays as it is; inside $'...' both have a meaning and are
// escaped.
std::string QuotedName(const std::string& name) {
  bool plain = true;
  // The unsigned type matters: where char is signed, UTF-8 bytes from 0x80 up would be negative
  // and count as below 0x20.
  for (unsigned char c : name) plain = plain && c >= 0x20 && c != 0x7F;
  if (plain) return name;
  std::string quoted = "$'";
  for (unsigned char c : name) {
    // Other control characters become two hex digits, the high half first: byte 0x1B gives \x1b.
    static const char kHex[] = "0123456789abcdef";
    if (c == '\n')
      quoted += "\\n";
    else if (c == '\t')
      quoted += "\\t";
    else if (c == '\r')
      quoted += "\\r";
    else if (c == '\\' || c == '\'')
      quoted += std::string("\\") + static_cast<char>(c);
    else if (c < 0x20 || c == 0x7F)
      quoted += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
    else
      quoted += static_cast<char>(c);
  }
  return quoted + "'";
}

// Quotes each affected word by itself first, so that the rest of the message stays readable. The
// whole line is quoted only if a control character is still left.
std::string TCliIo::OneLine(const std::string& text) const {
  std::string line = text;
  for (const std::string& word : words_) {
    const std::string quoted = QuotedName(word);
    // Words that quoting leaves alone need no search. An empty word would match at every position.
    if (quoted == word || word.empty()) continue;
    // The search goes on behind the inserted text, so a replacement is not searched again.
    for (std::size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + quoted.size()))
      line.replace(at, word.size(), quoted);
  }
  // A name built from no word of the command line (a folder's file) keeps its
  // control characters out of the line all the same.
  return QuotedName(line) == line ? line : QuotedName(line);
}

// Returns the exit status, so that a caller can end with "return io.Fail(...)".
int TCliIo::Fail(const std::string& text, const std::string& reason) const {
  err << "tessaly-cli: " << OneLine(text) << "\n";
  if (!reason.empty()) err << OneLine(reason) << "\n";
  return 1;
}

// The order is that of the option list in --help: the fixed entries, then others as the table
// brings them up, then the three general ones. An option declared by a command in the table thus
// becomes known to FindOption without being listed here.
std::vector<const TOptionSyntax*> AllOptions() {
  std::vector<const TOptionSyntax*> all = {&kOutputOption, &kListsOption, &kReportOption,
                                           &kJsonOption,   &kJobsOption,  &kWatermarkOption};
  for (const ICliCommand* command : CliCommands())
    for (const TOptionUse& use : command->Syntax().options) {
      bool known = false;
      // Compares addresses, so a second object with the same name would be listed again.
      for (const TOptionSyntax* o : all) known = known || o == use.option;
      if (!known) all.push_back(use.option);
    }
  for (const TOptionSyntax* o : {&kQuietOption, &kHelpOption, &kVersionOption}) all.push_back(o);
  return all;
}

}  // namespace tessaly
