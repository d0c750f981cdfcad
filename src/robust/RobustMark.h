// The robust mark: 64 bits hidden in the picture's luminance so that they
// survive what people do to shared pictures (JPEG and WebP compression,
// resizing, cropping, small rotations, tone changes, noise, blur), read back
// blind, without the original, with the key they were written with.
//
// Unlike Encrypt's hidden bits, which any change destroys on purpose, this
// mark is spread over the whole picture: a keyed tile of 128 x 128 (times the
// picture's grid factor, about one per 1024 pixels of its smaller side)
// repeats over its luminance, its amplitude shaped by the local texture. The
// tile's spectrum on a band of low and middle frequencies carries a
// synchronisation pattern and 324 coded bits (the 64 bits of payload, the
// grid factor and a 32-bit keyed check under a rate 1/3, K = 9 convolutional
// code). The reader finds the tile's lattice (scale and rotation) from the
// lines the repeats leave in the picture's spectrum, folds the picture onto
// one tile, finds the tile's offset by correlating with the synchronisation
// pattern, corrects the lattice by how that offset drifts across the picture,
// decodes with soft Viterbi and keeps the result only when the keyed check
// holds: exact 64 bits, or nothing.
//
// Marking first and Encrypt after keeps both: Encrypt changes only the
// hidden bits of its carriers, which the robust mark reads through; the
// other order rewrites every carrier and destroys Encrypt's bits.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Error.h"

namespace tessaly {

class TBitmap;

// The 64 bits a mark carries: a short text (1 to 8 bytes of UTF-8,
// zero-padded) or a number, the same 8 bytes either way, the number's most
// significant byte first.
struct TRobustPayload {
  std::array<std::uint8_t, 8> Bytes{};

  // ERefused for an empty text, more than 8 bytes, bytes that are not
  // UTF-8, or a control character.
  static TRobustPayload FromText(std::string_view text);
  // A decimal number or 0x and hexadecimal digits, below 2^64;
  // ERefused otherwise.
  static TRobustPayload FromId(std::string_view number);
  static TRobustPayload FromNumber(std::uint64_t number);

  std::uint64_t Id() const;
  std::string IdText() const;  // "0x" and 16 hexadecimal digits
  // The bytes before the first zero, when there is at least one, every byte
  // after it is zero, and they are UTF-8 without control characters.
  std::optional<std::string> Text() const;

  friend bool operator==(const TRobustPayload&, const TRobustPayload&) = default;
};

// The key used when none is given. It is public: anyone can read, and write,
// a mark made with it; a mark meant to prove something needs a key of one's
// own.
inline constexpr std::string_view kRobustDefaultKey = "tessaly-public-robust-mark";

// Strength 1 keeps the marked picture within 40 dB PSNR of the source on any
// picture (the mark's amplitude is at most 2.5 grey levels, less on flat
// areas); the amplitude grows in proportion, so PSNR falls by 6 dB for each
// doubling.
inline constexpr double kRobustDefaultStrength = 1;
inline constexpr double kRobustMinStrength = 0.25;
inline constexpr double kRobustMaxStrength = 4;

// A picture must hold two tiles each way.
inline constexpr int kRobustMinSide = 256;

// The reader decodes at most this many candidates (lattices times offsets),
// each accepted only when its 32-bit keyed check holds: a picture without
// the mark, or read with another key, gives a payload with a probability of
// at most kRobustMaxCandidates x 2^-32, below 10^-8.
inline constexpr int kRobustMaxCandidates = 24;

// Why a picture of this size cannot be marked ("" when it can).
std::string RobustSizeRefusal(int width, int height);

// Marks the picture in place; it becomes 24-bit (a grey picture stays grey:
// the three channels change alike) and keeps its metadata. ERefused for
// a picture smaller than kRobustMinSide either way or a strength outside
// [kRobustMinStrength, kRobustMaxStrength]; "Out of memory" as the platform
// error.
void RobustMark(TBitmap& picture, const TRobustPayload& payload, std::string_view key,
                double strength = kRobustDefaultStrength);

struct TRobustReading {
  bool Found = false;
  TRobustPayload Payload;
  // How clearly the bits were read: the correlation of the soft bits with
  // the codeword decoded, from 0 (noise) to 1 (every bit clean).
  double Confidence = 0;
  double Scale = 0;     // the picture's size over the marked picture's
  double Rotation = 0;  // degrees, counter-clockwise as seen, as OpenCV rotates
  // Where the marked picture's origin lies in this picture, in its pixels.
  // Known up to a whole tile: of the places a tile apart, the one nearest
  // this picture's origin.
  double OffsetX = 0, OffsetY = 0;
  // The tile's side in the marked picture's pixels (128 times its grid
  // factor); here it is Scale times as long, turned by Rotation.
  int TilePeriod = 0;
  int Candidates = 0;  // decoded before the answer
  // The coded bits as read, each 0 or 1, before decoding: the candidate
  // decoded, or when none was, the one whose synchronisation stood out
  // most. Empty when no candidate was tried (a picture too small).
  std::vector<std::uint8_t> RawBits;
};

// Reads the mark, if any, of any picture. Throws only for memory running out.
TRobustReading RobustRead(const TBitmap& picture, std::string_view key);

// The share of a reading's raw bits that differ from the coded bits of the
// mark of payload, made with key on a picture of width x height (the
// marked picture's): 0 when every one came through, about 1/2 for a picture
// without that mark. None when the reading has no raw bits.
std::optional<double> RobustRawBitErrorRate(const TRobustReading& reading, const TRobustPayload& payload,
                                            std::string_view key, int width, int height);

}  // namespace tessaly
