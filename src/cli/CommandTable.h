// The table of tessaly-cli's commands, in the order of --help. A command is
// a file that defines Syntax() and Run() of its class, plus one line here:
// X for a command of one run, B for one that batch runs too (it also defines
// BatchSyntax() and BatchWork()).
#pragma once

#include "cli/Command.h"

#define TESSALY_CLI_COMMANDS(X, B) \
  X(TConvertCommand)               \
  B(TEncryptCommand)               \
  B(TDecryptCommand)               \
  B(TCompareCommand)               \
  B(TInfoCommand)                  \
  X(TVerifyCommand)                \
  B(TAttackCommand)                \
  B(TAnalyzeCommand)               \
  X(TBitplaneCommand)              \
  B(TRobustMarkCommand)            \
  B(TRobustReadCommand)            \
  B(TSealCommand)                  \
  B(TSealCheckCommand)             \
  X(TBatchCommand)

namespace tessaly {

// One class declaration for both kinds, so that each command's name is
// declared in one place only.
#define TESSALY_CLI_COMMAND_MEMBERS              \
  const TCommandSyntax& Syntax() const override; \
  int Run(const TCliArgs& args, const TCliIo& io) const override;
#define TESSALY_BATCH_COMMAND_MEMBERS               \
  TESSALY_CLI_COMMAND_MEMBERS                       \
  const TBatchSyntax* BatchSyntax() const override; \
  std::unique_ptr<IBatchWork> BatchWork(const TCliArgs& args) const override;
#define TESSALY_DECLARE_COMMAND_CLASS(Name, Members) \
  class Name final : public ICliCommand {            \
   public:                                           \
    Members                                          \
  };
#define TESSALY_DECLARE_CLI_COMMAND(Name) TESSALY_DECLARE_COMMAND_CLASS(Name, TESSALY_CLI_COMMAND_MEMBERS)
#define TESSALY_DECLARE_BATCH_COMMAND(Name) TESSALY_DECLARE_COMMAND_CLASS(Name, TESSALY_BATCH_COMMAND_MEMBERS)
TESSALY_CLI_COMMANDS(TESSALY_DECLARE_CLI_COMMAND, TESSALY_DECLARE_BATCH_COMMAND)
#undef TESSALY_DECLARE_CLI_COMMAND
#undef TESSALY_DECLARE_BATCH_COMMAND
#undef TESSALY_DECLARE_COMMAND_CLASS
#undef TESSALY_BATCH_COMMAND_MEMBERS
#undef TESSALY_CLI_COMMAND_MEMBERS

}  // namespace tessaly
