#include <charconv>

#include "analysis/BitPlane.h"
#include "cli/AnalysisRun.h"
#include "cli/CommandSupport.h"
#include "cli/CommandTable.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"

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

int BitOf(const std::string& text) {
  int bit = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bit);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || bit < 0 || bit > 7)
    throw EUsage{"--bit takes a number from 0 to 7, not " + text};
  return bit;
}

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

int TBitplaneCommand::Run(const TCliArgs& args, const TCliIo& io) const {
  const auto channel = ParsePlaneChannel(args.Value(kChannelOption));
  if (!channel) throw EUsage{"--channel takes r, g, b or grey, not " + args.Value(kChannelOption)};
  const int bit = BitOf(args.Value(kBitOption));
  const std::string& file = args.arguments[0];
  if (const int refused = RefuseWrites(io, {{"picture", file}}, {{"output", args.Value(kOutputOption)}}))
    return refused;
  try {
    BitPlane(LoadPictureFile(file), *channel, bit).SaveToFile(args.Value(kOutputOption));
  } catch (const EPlatformError& e) {
    return io.Fail(e);
  }
  return 0;
}

}  // namespace tessaly
