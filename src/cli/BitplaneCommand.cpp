/*
 * Extracts one bit of one colour channel, or of the grey level, and saves it as a black and white
 * picture. Run checks the options and the output path before it loads the picture, then passes all
 * three values to RunBitPlane and saves the plane it returns.
 */
#include "cli/CommandSupport.h"
#include "cli/CommandTable.h"
#include "operations/Operations.h"
#include "pictures/PictureFile.h"

namespace tessaly {

namespace {

const TOptionSyntax kChannelOption{"--channel",
                                   nullptr,
                                   "CHANNEL",
                                   "bitplane: r, g, b or grey (the grey level\n"
                                   "(299 R + 587 G + 114 B + 500) div 1000)",
                                   TCompletion::Words,
                                   "r g b grey"};
const TOptionSyntax kBitOption{
    "--bit", nullptr, "N", "bitplane: the bit, 0 (the lowest) to 7", TCompletion::Words, "0 1 2 3 4 5 6 7"};

}  // namespace

const TCommandSyntax& TBitplaneCommand::Syntax() const {
  static const TCommandSyntax syntax{
      "bitplane",
      "FILE",
      1,
      1,
      "one picture",
      "One bit of one channel of FILE as a black and white picture (white\n"
      "where the bit is set): hidden bits show as noise in the low planes.",
      "tessaly-cli bitplane photo-marked.bmp --channel r --bit 0 -o red0.png",
      {{&kChannelOption, nullptr, true}, {&kBitOption, nullptr, true}, {&kOutputOption, "OUT.png", true}}};
  return syntax;
}

int TBitplaneCommand::Run(const TCliArgs& args, const TCliIo&) const {
  // Both values are parsed within UsageOf and before the picture is read, so a wrong channel or
  // bit is reported as a usage error without loading anything.
  const TPlaneChannel channel = UsageOf([&] { return PlaneChannelFrom(args.Value(kChannelOption)); });
  const int bit = UsageOf([&] { return PlaneBitFrom(args.Value(kBitOption)); });
  const std::string& file = args.arguments[0];
  // Has to come before the save, which would otherwise be free to overwrite the input.
  RefuseWrites({{"picture", file}}, {{"output", args.Value(kOutputOption)}});
  RunBitPlane({LoadPictureFile(file), channel, bit}).Plane.SaveToFile(args.Value(kOutputOption));
  return 0;
}

}  // namespace tessaly
