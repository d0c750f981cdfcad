#include <unistd.h>

#include <cstdio>
#include <exception>
#include <iostream>

#include "cli/Cli.h"

int main(int argc, char** argv) {
  int status = 1;
  try {
    std::vector<std::string> args(argv + 1, argv + argc);
    status = tessaly::RunCli(args, std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
  } catch (const std::bad_alloc&) {
    std::fputs("tessaly-cli: Out of memory.\n", stderr);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tessaly-cli: %s\n", e.what());
    return 1;
  }
  // What could not be written (a full disk, a closed pipe) is a failure too.
  std::cout.flush();
  std::cerr.flush();
  const bool written = std::cout.good() && std::fflush(stdout) == 0 && std::cerr.good();
  return written ? status : 1;
}
