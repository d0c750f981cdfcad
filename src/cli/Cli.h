// tessaly-cli: convert, encrypt and decrypt without a window.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace tessaly {

// Runs one command line (without the program name). Exit status: 0 done,
// 1 the command failed (the message on err), 2 the command line is wrong.
// A progress bar goes to err when stderrIsTerminal and --quiet is not given.
int RunCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, bool stderrIsTerminal);

}  // namespace tessaly
