/*
 * Builds the help screens from the command table, so that a command's declared syntax is the
 * source of its usage line, option list and JSON keys. UsageLine starts with the options that
 * stand alone, and Usage nests the dependent ones inside them. WriteHelp covers the whole tool,
 * WriteCommandHelp a single command. TakersOf reads the same declarations the other way round,
 * from an option to what accepts it, for the error message in Check.
 */
#include "cli/CliHelp.h"

#include <ostream>
#include <sstream>

#include "analysis/StegoReport.h"

namespace tessaly {

namespace {

const char* const kIntro =
    "Usage: tessaly-cli COMMAND [OPTIONS]\n"
    "\n"
    "Hides a small grey picture (the watermark) in the low bits of a colour\n"
    "picture (the source), and gets it back. Reads BMP, PNG, JPEG, TIFF and WebP\n"
    "pictures; writes PNG, TIFF or WebP (lossless) when the output's name ends\n"
    "in .png, .tif or .tiff, or .webp, BMP otherwise (lossy formats such as JPEG\n"
    "would destroy the hidden bits and are refused).\n";

const char* const kExitStatus =
    "Exit status:\n"
    "  0 done (compare: compared, whatever the result; verify: the marked\n"
    "    picture is whole; attack: the bench ran, also on a marked picture\n"
    "    that is not whole; robust-read: a mark was found; seal-check: the\n"
    "    picture is whole)\n"
    "  1 the command failed (compare, info, verify, robust-read, seal-check: a\n"
    "    picture cannot be read; batch: a picture failed)\n"
    "  2 the command line is wrong (attack: also an unknown attack or strength)\n"
    "  3 verify: the marked picture was changed, or is not of the source's size;\n"
    "    robust-read, seal-check: no mark or seal of this key was found\n"
    "  4 seal-check: the picture was changed since it was sealed\n";

// Writes text's lines, each after indent.
void Indented(std::ostream& out, const std::string& indent, const std::string& text) {
  // getline drops the newline and yields no extra line for a final one, so text may end with a
  // newline or not.
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out << indent << line << "\n";
}

void WriteOption(std::ostream& out, const TOptionSyntax& o) {
  std::string left = "  ";
  if (o.shortName) left += std::string(o.shortName) + ", ";
  left += o.name;
  if (o.valueName) left += std::string(" ") + o.valueName;
  constexpr std::size_t kColumn = 21;
  const std::string indent(kColumn, ' ');
  std::istringstream in(o.help);
  std::string first;
  std::getline(in, first);
  // At least two spaces must separate the columns. "  -o, --output FILE" has 19 characters, and 19
  // + 2 = 21 still fits; from 20 characters on, the help starts on the next line. The test also
  // keeps kColumn - left.size() from wrapping below zero.
  if (left.size() + 2 > kColumn)
    out << left << "\n" << indent << first << "\n";
  else
    out << left << std::string(kColumn - left.size(), ' ') << first << "\n";
  for (std::string line; std::getline(in, line);) out << indent << line << "\n";
}

// Calls itself for each option that needs this one, so that dependent options land inside its
// brackets: --json needing --report gives "[--report [--json]]". The needs links must not form a
// circle, or the recursion would not end. A required option gets no brackets of its own.
std::string Usage(const TOptionUse& use, const TCommandSyntax& syntax) {
  const TOptionSyntax& o = *use.option;
  // The short name wins where there is one, and a valueName given in the use replaces the option's
  // own.
  std::string text = o.shortName ? o.shortName : o.name;
  if (o.valueName) text += std::string(" ") + (use.valueName ? use.valueName : o.valueName);
  for (const TOptionUse& inner : syntax.options)
    if (inner.needs == use.option) text.append(" ").append(Usage(inner, syntax));
  if (use.required) return text;
  std::string bracketed(1, '[');
  bracketed.append(text).push_back(']');
  return bracketed;
}

}  // namespace

std::string UsageLine(const TCommandSyntax& syntax) {
  std::string line = std::string(syntax.name) + " " + syntax.arguments;
  // Options with needs are left out because Usage writes them inside the option they depend on.
  // That option must therefore be in the same syntax, or they do not show.
  for (const TOptionUse& use : syntax.options)
    if (!use.needs) line.append(" ").append(Usage(use, syntax));
  return line;
}

void WriteHelp(std::ostream& out) {
  out << kIntro << "\nCommands:\n";
  for (const ICliCommand* command : CliCommands()) {
    const TCommandSyntax& syntax = command->Syntax();
    out << "  " << UsageLine(syntax) << "\n";
    Indented(out, "      ", syntax.summary);
    out << "      Example: " << syntax.example << "\n\n";
  }
  out << "Options:\n";
  for (const TOptionSyntax* o : AllOptions()) WriteOption(out, *o);
  out << "\n" << kExitStatus << "\nJSON keys (numbers are plain JSON numbers; null where a figure does not exist):\n";
  // The keys are written as they stand, so each jsonKeys must bring its own indentation and line
  // ends.
  for (const ICliCommand* command : CliCommands()) out << command->Syntax().jsonKeys;
}

void WriteCommandHelp(const TCommandSyntax& syntax, std::ostream& out) {
  out << "Usage: tessaly-cli " << UsageLine(syntax) << "\n\n"
      << syntax.summary << "\nExample: " << syntax.example << "\n\nOptions:\n";
  for (const TOptionUse& use : syntax.options) WriteOption(out, *use.option);
  // Check accepts these two without a declaration, so syntax.options need not hold them.
  for (const TOptionSyntax* o : {&kQuietOption, &kHelpOption}) WriteOption(out, *o);
  out << "\n" << kExitStatus;
}

// Two passes put the commands before the options. A command that takes the option only together
// with another contributes that other option's name instead of its own.
std::string TakersOf(const TOptionSyntax& option) {
  std::vector<std::string> takers;
  auto add = [&](const std::string& name) {
    // Several commands can depend on the same option; it is listed once, at its first place.
    for (const std::string& t : takers)
      if (t == name) return;
    takers.push_back(name);
  };
  for (const ICliCommand* command : CliCommands())
    for (const TOptionUse& use : command->Syntax().options)
      if (use.option == &option && !use.needs) add(command->Syntax().name);
  for (const ICliCommand* command : CliCommands())
    for (const TOptionUse& use : command->Syntax().options)
      if (use.option == &option && use.needs) add(use.needs->name);
  std::string text;
  // One name stands alone, two give "a and b", three give "a, b and c".
  for (std::size_t i = 0; i < takers.size(); ++i)
    text += (i == 0 ? "" : i + 1 == takers.size() ? " and " : ", ") + takers[i];
  return text;
}

}  // namespace tessaly
