// Encrypt and Decrypt of picture files without the record lists, streamed a
// band of rows at a time (engine/StreamedPass.h) when the files allow it:
// memory stays the same whatever the source's size, and the files written
// are byte for byte what RunEncrypt and RunDecrypt with SaveToFile write.
// Each returns nothing, having read no pixels and written nothing, when the
// pair does not stream (another layout, an output format other than BMP, or
// a pair the in-memory passes refuse); the caller then runs those.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "analysis/Wholeness.h"
#include "pictures/Bitmap.h"

namespace tessaly {

struct TStreamedEncryptResult {
  bool WatermarkGrey = true;  // false: kNotGreyNote applies
};
std::optional<TStreamedEncryptResult> RunEncryptStreamed(const std::string& source, const TBitmap& watermark,
                                                         const std::string& output);

// As RunEncryptFile, for a batch: the output refused as it refuses it, and
// saved within SaveWatched.
std::optional<TStreamedEncryptResult> RunEncryptFileStreamed(const std::string& source, const TBitmap& watermark,
                                                             const std::string& output);

struct TStreamedDecryptResult {
  TBitmap Watermark;
  std::optional<std::uint64_t> TamperedPixels;  // as TDecryptResult's
  std::string Warning;                          // as TDecryptResult's
};
// The watermark is not saved: it is small, and the caller saves it as the
// in-memory path's.
std::optional<TStreamedDecryptResult> RunDecryptStreamed(const std::string& source, const std::string& marked,
                                                         bool checkWhole);

// Verify without a watermark or a tamper map: the wholeness of a marked
// picture, as RunVerify gives it.
std::optional<TWholeness> RunVerifyStreamed(const std::string& source, const std::string& marked);

}  // namespace tessaly
