// The operations on one or two pictures that need no pass of the engine.
#include <semaphore>
#include <stdexcept>

#include "engine/CryptEngine.h"
#include "operations/Operations.h"
#include "operations/Validation.h"
#include "platform/Error.h"
#include "platform/InterruptGuard.h"

namespace tessaly {

namespace {

// Each save in progress takes a watch place of the interrupt guard, and a
// save without one could leave its temporary file behind when interrupted.
std::counting_semaphore<> gSaves(kInterruptWatchPlaces);

}  // namespace

void SavePictureWatched(const TBitmap& picture, const std::string& path) {
  SaveWatched([&] { picture.SaveToFile(path); });
}

void SaveWatched(const std::function<void()>& save) {
  gSaves.acquire();
  try {
    save();
  } catch (...) {
    gSaves.release();
    throw;
  }
  gSaves.release();
}

TCompareResult RunCompare(const TCompareRequest& request) {
  const TBitmap &a = request.A, &b = request.B;
  TCompareResult r{a.Width(), a.Height(), b.Width(), b.Height(), false, std::nullopt};
  r.SameSize = r.WidthA == r.WidthB && r.HeightA == r.HeightB;
  if (r.SameSize) {
    TBitmap copyA, copyB;
    r.Figures = Compare(As24Bit(a, copyA), As24Bit(b, copyB));
  }
  return r;
}

TVerifyResult RunVerify(const TVerifyRequest& request) {
  TVerifyResult r;
  TBitmap map;
  try {
    r.Wholeness = CheckWholeness(request.Source, request.Marked, request.Watermark ? &*request.Watermark : nullptr,
                                 request.Map ? &map : nullptr);
  } catch (const std::invalid_argument& e) {
    throw ERefused(e.what());
  }
  if (request.Map && r.Wholeness.SameSize) r.Map = std::move(map);
  return r;
}

TAnalyzeResult RunAnalyze(const TAnalyzeRequest& request) { return AnalyzePicture(request.Picture); }

TBitPlaneResult RunBitPlane(const TBitPlaneRequest& request) {
  if (request.Bit < 0 || request.Bit > 7)
    throw ERefused("--bit takes a number from 0 to 7, not " + std::to_string(request.Bit));
  return {BitPlane(request.Picture, request.Channel, request.Bit)};
}

THistogramResult RunHistogram(const THistogramRequest& request) { return CountChannelValues(request.Picture); }

TInfoResult RunInfo(const TInfoRequest& request) { return DescribePictureFile(request.File, TEmptyFile::Refused); }

TConvertResult RunConvert(const TConvertRequest& request) {
  RefuseWrites({{"source", request.Source}}, {{"output", request.Output}});
  TConvertResult r{LoadPictureFile(request.Source), {}};
  // The input's fault, not the output's: named as such.
  if (std::optional<EPlatformError> refused = WhyPictureNotWritable(r.Picture, request.Output, request.Source))
    throw *refused;
  r.Picture.SetPixelFormat(TPixelFormat::pf24bit);
  r.Picture.SaveToFile(request.Output);
  r.LeftOut = MetadataLeftOutNote(r.Picture, request.Output);
  return r;
}

}  // namespace tessaly
