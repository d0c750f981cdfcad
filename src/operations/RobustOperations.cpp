/*
 * Runs the robust mark and its blind reading as single engine calls, turning a refused mark into
 * ERefused. Cancel is polled only before and after the main call, so a stop waits for it to
 * finish.
 */
#include <stdexcept>

#include "engine/CryptEngine.h"
#include "operations/Operations.h"

namespace tessaly {

TRobustMarkResult RunRobustMark(TRobustMarkRequest request, IProgress* progress) {
  StopIfCancelled(progress);
  // At 24 bits once: the mark is made on, and measured against, this picture.
  TBitmap& source = request.Source;
  if (source.PixelFormat() != TPixelFormat::pf24bit) source.SetPixelFormat(TPixelFormat::pf24bit);
  // Marked starts as a copy that RobustMark changes in place; source stays unmarked for Compare
  // below.
  TRobustMarkResult r{source, {}};
  try {
    RobustMark(r.Marked, request.Payload, request.Key, request.Strength);
  } catch (const std::invalid_argument& e) {  // ERobustRefusal
    throw ERefused(e.what());
  }
  StopIfCancelled(progress);
  r.Figures = Compare(source, r.Marked);
  return r;
}

TRobustReadResult RunRobustRead(const TRobustReadRequest& request, IProgress* progress) {
  StopIfCancelled(progress);
  TRobustReading reading = RobustRead(request.Picture, request.Key);
  StopIfCancelled(progress);
  return reading;
}

}  // namespace tessaly
