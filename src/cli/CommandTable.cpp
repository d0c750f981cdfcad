/*
 * Expands the command table into the list of command objects, which are created on the first call
 * of CliCommands and kept until the program ends.
 */
#include "cli/CommandTable.h"

namespace tessaly {

namespace {

template <class Command>
const Command& Static() {
  static const Command command;
  return command;
}

}  // namespace

const std::vector<const ICliCommand*>& CliCommands() {
#define TESSALY_CLI_COMMAND_OBJECT(Name) &Static<Name>(),
  static const std::vector<const ICliCommand*> commands = {
      TESSALY_CLI_COMMANDS(TESSALY_CLI_COMMAND_OBJECT, TESSALY_CLI_COMMAND_OBJECT)};
#undef TESSALY_CLI_COMMAND_OBJECT
  return commands;
}

}  // namespace tessaly
