// Every operation of Tessaly once, for every front end: one request, one
// result and one function each. The command line, the program and the
// Python module fill a request, call the function and show the result; what
// each needs besides (argument rules, failure texts, progress and cancel)
// is in Validation.h, Failure.h and Progress.h.
//
// Every function throws ERefused (engine/CryptEngine.h) for a request it
// cannot carry out as given, EPlatformError for a file or the system failing
// ("Out of memory" too), and ECancelled when the progress asks to stop; a
// caller turns any of them into the user's text with FailureText.
// Pictures are taken by value: a caller that no longer needs one moves it in.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/AttackBench.h"
#include "analysis/BitPlane.h"
#include "analysis/Figures.h"
#include "analysis/Histogram.h"
#include "analysis/StegoReport.h"
#include "analysis/Wholeness.h"
#include "engine/Marking.h"
#include "operations/Progress.h"
#include "pictures/Bitmap.h"
#include "pictures/PictureFile.h"
#include "records/RecordList.h"
#include "robust/RobustMark.h"

namespace tessaly {

// ---- Encrypt: hide a watermark in a source.
struct TEncryptRequest {
  TBitmap Source;
  TBitmap Watermark;  // at most 255 x 255, best an 8-bit grey picture
  // Rank every pixel and fill these; null: only the carriers are ranked
  // (MarkPicture), the pictures are the same either way.
  TPassLists* Lists = nullptr;
};
struct TEncryptResult {
  std::shared_ptr<const TBitmap> Source;     // at 24 bits, as the pass read it
  std::shared_ptr<const TBitmap> Watermark;  // as given
  std::shared_ptr<const TBitmap> Marked;
  bool WatermarkGrey = true;  // false: kNotGreyNote applies
};
TEncryptResult RunEncrypt(TEncryptRequest request, IProgress* progress = nullptr);

// ---- Decrypt: get the watermark back from a marked picture and its source.
struct TDecryptRequest {
  TBitmap Source;
  TBitmap Marked;
  TPassLists* Lists = nullptr;  // as for Encrypt
  bool CheckWhole = true;       // check that the marked picture is whole
};
struct TDecryptResult {
  std::shared_ptr<const TBitmap> Source;  // at 24 bits
  std::shared_ptr<const TBitmap> Marked;  // as given
  std::shared_ptr<const TBitmap> Watermark;
  // The wholeness check (CheckWhole): pixels changed beyond the hidden bits,
  // none when the check could not run; Warning is the sentence for the user
  // ("" when whole), also when the check itself could not run.
  std::optional<std::uint64_t> TamperedPixels;
  std::string Warning;
  std::exception_ptr CheckFailure;  // why the check could not run; null when it ran
};
TDecryptResult RunDecrypt(TDecryptRequest request, IProgress* progress = nullptr);

// ---- Encrypt of a picture file into a file, as a batch does each picture:
// the output refused when it would replace the source or the watermark's
// file, or is in a format not written; saved by SavePictureWatched.
struct TEncryptFileRequest {
  std::string Source;
  TBitmap Watermark;
  std::string Output;
};
TEncryptResult RunEncryptFile(const TEncryptFileRequest& request, IProgress* progress = nullptr);

// How an operation saves a picture when many may run at once: never more
// saves at once than the interrupt guard can watch, so that an interrupted
// save leaves no partial file behind.
void SavePictureWatched(const TBitmap& picture, const std::string& path);
// The same for a save the caller makes itself (a streamed pass).
void SaveWatched(const std::function<void()>& save);

// ---- Compare: how far picture B is from A.
struct TCompareRequest {
  TBitmap A, B;
};
struct TCompareResult {
  int WidthA = 0, HeightA = 0, WidthB = 0, HeightB = 0;
  bool SameSize = false;
  std::optional<TComparison> Figures;  // only when SameSize
};
TCompareResult RunCompare(const TCompareRequest& request);

// ---- Verify: is a marked picture whole?
struct TVerifyRequest {
  TBitmap Source, Marked;
  std::optional<TBitmap> Watermark;  // to check the carriers' hidden bits too
  bool Map = false;                  // make the tamper map
};
struct TVerifyResult {
  TWholeness Wholeness;
  std::optional<TBitmap> Map;  // when asked for and the sizes match
};
TVerifyResult RunVerify(const TVerifyRequest& request);

// ---- Analyze: the estimates of hidden bits per channel, and the histograms.
struct TAnalyzeRequest {
  TBitmap Picture;
};
using TAnalyzeResult = TPictureAnalysis;
TAnalyzeResult RunAnalyze(const TAnalyzeRequest& request);

// ---- Bit plane: one bit of one channel as a black and white picture.
struct TBitPlaneRequest {
  TBitmap Picture;
  TPlaneChannel Channel = TPlaneChannel::Grey;
  int Bit = 0;  // 0 to 7
};
struct TBitPlaneResult {
  TBitmap Plane;
};
TBitPlaneResult RunBitPlane(const TBitPlaneRequest& request);

// ---- Histogram: the count of each value of R, G, B and grey.
struct THistogramRequest {
  TBitmap Picture;
};
using THistogramResult = TChannelHistograms;
THistogramResult RunHistogram(const THistogramRequest& request);

// ---- Info: what a picture file is, without decoding its pixels.
struct TInfoRequest {
  std::string File;
};
using TInfoResult = TPictureInfo;
TInfoResult RunInfo(const TInfoRequest& request);

// ---- Convert: a picture file saved at 24 bits in the format of Output's name.
struct TConvertRequest {
  std::string Source, Output;
};
struct TConvertResult {
  TBitmap Picture;      // as saved
  std::string LeftOut;  // MetadataLeftOutNote: what the output's format could not keep ("" none)
};
TConvertResult RunConvert(const TConvertRequest& request);

// ---- The attack bench: a mark made on the source, put through attacks.
struct TAttackRequest {
  TMarkScheme Scheme = TMarkScheme::Hidden;
  TBitmap Source;
  // Hidden bits: the watermark, and the marked picture to attack instead of
  // the one Encrypt makes (checked first: a note when it is not whole).
  TBitmap Watermark;
  std::optional<TBitmap> Marked;
  // Robust mark: what is marked, with which key and strength.
  TRobustPayload Payload;
  std::string Key = std::string(kRobustDefaultKey);
  double Strength = kRobustDefaultStrength;
  // The attacks in order; empty: DefaultAttacks(Scheme).
  std::vector<TAttackSpec> Attacks;
  std::uint64_t Seed = 1;
  unsigned Jobs = 0;  // threads; 0: one per core
  // When given: each attacked picture saved as SaveDir/ATTACK-STRENGTH.png,
  // and the watermark rebuilt from it as ...-watermark.png; made when missing.
  std::string SaveDir;
  // Called as each attack is done, one call at a time, with its index in the
  // list and the attacked picture (valid during the call only).
  std::function<void(std::size_t, const TAttackOutcome&, const TAttackPicture&)> OnDone;
};
struct TAttackResult {
  std::vector<TAttackOutcome> Rows;  // in the order of the list
  // Stopped by the progress: Rows holds the attacks done before.
  bool Cancelled = false;
  std::size_t Attacks = 0;  // in the list
  // The marked picture given, checked against the source and watermark.
  std::optional<TWholeness> MarkedWholeness;
};
// What a check of a marked picture that failed found, as one sentence.
std::string NotWholeText(const TWholeness& w);
// Progress: attacks done of all; cancel: attacks not yet started are left out.
TAttackResult RunAttackBench(TAttackRequest request, IProgress* progress = nullptr);

// ---- Robust mark: a payload marked so that it survives sharing.
struct TRobustMarkRequest {
  TBitmap Source;
  TRobustPayload Payload;
  std::string Key = std::string(kRobustDefaultKey);
  double Strength = kRobustDefaultStrength;
};
struct TRobustMarkResult {
  TBitmap Marked;       // 24-bit; the source's metadata kept
  TComparison Figures;  // marked against source
};
TRobustMarkResult RunRobustMark(TRobustMarkRequest request, IProgress* progress = nullptr);

// ---- Robust read: the payload read blind with the key.
struct TRobustReadRequest {
  TBitmap Picture;
  std::string Key = std::string(kRobustDefaultKey);
};
using TRobustReadResult = TRobustReading;
TRobustReadResult RunRobustRead(const TRobustReadRequest& request, IProgress* progress = nullptr);

}  // namespace tessaly
