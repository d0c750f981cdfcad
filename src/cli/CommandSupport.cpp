/*
 * Reads the robust mark's key and payload from the options, and draws the progress bar. The value
 * checks run through UsageOf, which turns a refusal into a wrong command line and lets other
 * exceptions pass. TTerminalProgress remembers the last status and counts and hands them to
 * TProgressLine, which decides whether to draw.
 */
#include "cli/CommandSupport.h"

#include <algorithm>
#include <ostream>

#include "cli/Command.h"
#include "pictures/PictureFile.h"
#include "platform/Error.h"
#include "robust/RobustMark.h"

namespace tessaly {

std::string RobustKeyOf(const TCliArgs& args) {
  if (args.Has(kKeyOption) && args.Has(kKeyFileOption)) throw EUsage{"give --key or --key-file, not both"};
  if (args.Has(kKeyOption)) return UsageOf([&] { return CheckedKey(args.Value(kKeyOption)); });
  if (!args.Has(kKeyFileOption)) return std::string(kRobustDefaultKey);
  return UsageOf([&] { return ReadKeyFile(args.Value(kKeyFileOption)); });
}

TRobustPayload RobustPayloadOf(const TCliArgs& args, const std::string& command) {
  // Equal means that both were given or neither.
  if (args.Has(kTextOption) == args.Has(kIdOption)) throw EUsage{command + " takes --text TEXT or --id N, one of them"};
  return UsageOf([&] {
    return args.Has(kTextOption) ? PayloadFromText(args.Value(kTextOption)) : PayloadFromId(args.Value(kIdOption));
  });
}

void TProgressLine::Show(std::size_t done, std::size_t all, const std::string& text, bool force) {
  if (!enabled_) return;
  const auto now = std::chrono::steady_clock::now();
  // The first drawing is never held back, since drawn_ is still false.
  if (!force && drawn_ && now - last_ < every_) return;
  last_ = now;
  constexpr std::size_t kCells = 20;
  // 3 of 12 fills 3 * 20 / 12 = 5 cells. done is capped at all, and a total of zero shows a full
  // bar.
  const std::size_t filled = all ? std::min(done, all) * kCells / all : kCells;
  err_ << "\r\033[K[" << std::string(filled, '#') << std::string(kCells - filled, ' ') << "] " << text << std::flush;
  drawn_ = true;
}

void TProgressLine::Clear() {
  if (enabled_ && drawn_) err_ << "\r\033[K" << std::flush;
  drawn_ = false;
}

void TTerminalProgress::Status(const std::string& text) {
  status_ = text;
  // Forced, so that a new stage shows at once.
  line_.Show(done_, all_, status_, true);
}

void TTerminalProgress::Progress(std::size_t done, std::size_t all) {
  done_ = done;
  all_ = all;
  if (counted_.empty())
    line_.Show(done, all, status_);
  else
    line_.Show(done, all, std::to_string(done) + "/" + std::to_string(all) + " " + counted_);
}

}  // namespace tessaly
