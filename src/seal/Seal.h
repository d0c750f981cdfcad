// The seal: a fragile mark, keyed and read without the original, that says
// whether a picture is whole, which of its blocks were changed, and rebuilds
// them (self-embedding: Fridrich and Goljan 1999; reference sharing, Zhang,
// Qian and Ren 2011; layered reference quality, Korus and Dziech 2013).
//
// The picture is cut into blocks of N x N pixels (the last column and row of
// blocks take the pixels left over, so a block is N to 2N - 1 wide or high).
// The two lowest bits of each channel of a block's top-left N x N pixels
// carry, in this order:
//   - a 32-bit tag: BLAKE2b, keyed with the key, over the picture's identity
//     (a 32-bit keyed hash of the sealed picture), its size, the block size,
//     the block's place and every bit of the block but the tag's own. A block
//     changed, moved to another place or taken from another picture sealed
//     with the same key fails (Holliman and Memon 2000: a tag that does not
//     bind the place and the picture lets blocks be shuffled);
//   - 16 bits of the picture's header (identity, width, height: six words,
//     the word by the block's column mod 3 and row mod 2), masked with a
//     keyed word that depends on N: read without knowing the block's place,
//     so that a crop can be placed again;
//   - reference symbols: the coarse content of every block (its DCT in Y,
//     Cb and Cr, mu-law quantised to fixed lengths) in three layers, each
//     coded with a systematic Reed-Solomon code over GF(256) (n <= 255)
//     and spread over all blocks by a keyed permutation.
//     Parity is 68 % of layer A's codewords (they decode with up to 68 % of
//     their symbols lost), 42 % of B's, 22 % of C's. A changed block is
//     rebuilt from the layers whose codewords covering it still decode: A
//     alone (about 60 bits an 8 x 8 block) up to about half of the picture
//     replaced, A and B (about 110) up to a quarter, all three (about 160)
//     up to a tenth.
//
// Restoration is certain whenever no codeword of layer A lost more symbols
// than its parity; TSealReport gives the share of blocks that can be replaced,
// anywhere, for which the keyed spreading keeps the chance of a codeword
// failing below 10^-6 (binomial tail, union bound over the codewords).
//
// Changing only the two lowest bits, to bits that look random, changes each
// channel by 2.5 in mean square: PSNR about 44 dB against the picture sealed
// (38.6 dB only if every channel changed by 3, which random bits do not). A
// robust mark made before reads through them; the hidden bits of Encrypt
// share them, so Encrypt after a seal breaks it.
//
// False seal reports: the reader accepts a seal only when, for one placing
// (block size, which it finds by trying each; grid phase; header; offset), a
// first tag holds and then at least 4 tags of the blocks wholly in the
// picture (so a crop must keep 4 blocks). It tries at most 2^22 + 232 first
// tags, each a 32-bit keyed hash that holds by chance with 2^-32, and a
// picture has at most 2^24 blocks, so a picture without a seal, or read with
// another key, reports one with a chance below
// 2^-10 * (2^24)^3 / 6 * 2^-96 < 10^-10.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "pictures/Bitmap.h"

namespace tessaly {

// A seal the caller asked for that cannot be made; the text says why.
class ESealRefusal : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

inline constexpr int kSealMinBlock = 4;
inline constexpr int kSealMaxBlock = 32;
inline constexpr int kSealDefaultBlock = 8;

struct TSealOptions {
  int BlockSize = kSealDefaultBlock;
};

// What a seal can do for the picture it was made on.
struct TSealReport {
  int BlockSize = 0;
  int Blocks = 0;  // blocks the picture was cut into
  // The largest share of blocks (0 to 1) that may be replaced, anywhere,
  // and still be rebuilt at the coarsest quality (layer A), and at the
  // finest (every layer); 0 when the picture is too small for the code to
  // count on.
  double RestorableShare = 0;
  double FullQualityShare = 0;
};

// Why a picture of this size cannot be sealed with blocks of blockSize ("" when
// it can): the block size outside [4, 32], or fewer than 3 x 2 blocks.
std::string SealSizeRefusal(int width, int height, int blockSize);

// Seals the picture in place; it becomes 24-bit and keeps its metadata.
// ESealRefusal as SealSizeRefusal says; "Out of memory" as the platform
// error.
TSealReport SealPicture(TBitmap& picture, std::string_view key, const TSealOptions& options = {});

// What checking a picture found.
struct TSealCheck {
  bool Sealed = false;  // a seal made with this key was found
  bool Whole = false;   // sealed, and no block of the part kept was changed
  int BlockSize = 0;
  // The picture sealed: its size and where this picture lies in it (a crop
  // starts at OffsetX, OffsetY of the sealed picture).
  int OriginalWidth = 0, OriginalHeight = 0;
  int OffsetX = 0, OffsetY = 0;
  bool Cropped = false;
  // The sealed picture's blocks, row by row (BlocksX x BlocksY): each
  // kSealIntact, kSealChanged or kSealMissing (not wholly in this picture).
  int BlocksX = 0, BlocksY = 0;
  std::vector<std::uint8_t> BlockMap;
  int KeptBlocks = 0;  // blocks wholly in this picture
  int ChangedBlocks = 0;
  double ChangedFraction = 0;  // of the kept blocks
  int RestoredBlocks = 0;      // changed blocks rebuilt
  int UnrestoredBlocks = 0;
  // This picture with every changed block that could be rebuilt rebuilt;
  // every other pixel as it was, bit for bit. Empty when no seal was found.
  TBitmap Restored;

  // Whether pixel (x, y) of the picture checked lies in a changed block.
  bool PixelChanged(int x, int y) const;
};

inline constexpr std::uint8_t kSealIntact = 0;
inline constexpr std::uint8_t kSealChanged = 1;
inline constexpr std::uint8_t kSealMissing = 2;

// Checks any picture; throws only for memory running out.
TSealCheck CheckSeal(const TBitmap& picture, std::string_view key);

// Whether the picture, uncropped, holds a seal made with the key: its header
// and one block's tag, without checking every block or looking for a crop; a
// few milliseconds where CheckSeal takes a pass over the whole picture.
bool HoldsSeal(const TBitmap& picture, std::string_view key);

}  // namespace tessaly
