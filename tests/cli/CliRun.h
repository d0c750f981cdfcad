// One run of the command-line tool with its output captured.
#pragma once

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"

namespace tessaly::test {

struct CliRun {
  int status;
  std::string out, err;
};

inline CliRun Cli(const std::vector<std::string>& args, bool terminal = false) {
  std::ostringstream out, err;
  const int status = RunCli(args, out, err, terminal);
  return {status, out.str(), err.str()};
}

// The keys of a JSON text, at any depth.
inline std::set<std::string> JsonKeys(const std::string& json) {
  std::set<std::string> keys;
  const std::regex key("\"(\\w+)\":");
  for (std::sregex_iterator it(json.begin(), json.end(), key), end; it != end; ++it) keys.insert((*it)[1]);
  return keys;
}

}  // namespace tessaly::test
