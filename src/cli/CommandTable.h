// The table of tessaly-cli's commands, in the order of --help. A command is
// a file that defines Syntax() and Run() of its class, plus one line here.
#pragma once

#include "cli/Command.h"

#define TESSALY_CLI_COMMANDS(X) \
  X(TConvertCommand)            \
  X(TEncryptCommand)            \
  X(TDecryptCommand)            \
  X(TCompareCommand)            \
  X(TInfoCommand)               \
  X(TVerifyCommand)             \
  X(TAttackCommand)             \
  X(TAnalyzeCommand)            \
  X(TBitplaneCommand)           \
  X(TRobustMarkCommand)         \
  X(TRobustReadCommand)         \
  X(TBatchCommand)

namespace tessaly {

#define TESSALY_DECLARE_CLI_COMMAND(Name)                                \
  class Name final : public ICliCommand {                                \
   public:                                                               \
    const TCommandSyntax& Syntax() const override;                           \
    int Run(const TCliArgs& args, const TCliIo& io) const override;      \
  };
TESSALY_CLI_COMMANDS(TESSALY_DECLARE_CLI_COMMAND)
#undef TESSALY_DECLARE_CLI_COMMAND

}  // namespace tessaly
