// The texts made from the command table: --help, COMMAND --help and the bash
// completion script.
#pragma once

#include <iosfwd>
#include <string>

#include "cli/Command.h"

namespace tessaly {

void WriteHelp(std::ostream& out);
void WriteCommandHelp(const TCommandSyntax& syntax, std::ostream& out);

// "encrypt SOURCE WATERMARK -o MARKED [--lists DIR] [--report [--json]]"
std::string UsageLine(const TCommandSyntax& syntax);

// Who takes the option: the commands, then the options it needs elsewhere
// ("compare, info and --report").
std::string TakersOf(const TOptionSyntax& option);

// The bash completion script (data/tessaly-cli.bash).
void WriteBashCompletion(std::ostream& out);

}  // namespace tessaly
