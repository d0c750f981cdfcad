/*
 * Runs convert by handing the input and output names to RunConvert, then tells on the error stream
 * what the conversion left out.
 */
#include <ostream>

#include "cli/CommandTable.h"
#include "operations/Operations.h"

namespace tessaly {

const TCommandSyntax& TConvertCommand::Syntax() const {
  static const TCommandSyntax syntax{
      "convert",
      "IN",
      1,
      1,
      "one picture",
      "Load any BMP, PNG, JPEG, TIFF or WebP picture, convert it to 24 bits per\npixel, save it.",
      "tessaly-cli convert logo-4bit.bmp -o logo.bmp",
      {{&kOutputOption, "OUT", true}}};
  return syntax;
}

int TConvertCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  const TConvertResult r = RunConvert({args.arguments[0], args.Value(kOutputOption)});
  // The note does not change the exit code: the picture counts as converted.
  if (!r.LeftOut.empty()) io.err << "tessaly-cli: note: " << r.LeftOut << "\n";
  return 0;
}

}  // namespace tessaly
