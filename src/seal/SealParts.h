// The seal's parts, shared by sealing and checking: the secrets taken from the
// key, the block grid, where a block's bits lie, the reference coder and the
// layered erasure code.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "pictures/Bitmap.h"

namespace tessaly {

// What a seal's header says: the sealed picture's identity and size.
struct TSealHeader {
  std::uint32_t Id = 0;
  std::uint32_t Width = 0, Height = 0;
  // Word k (0 to 5) of the six a block may carry.
  std::uint16_t Word(int k) const;
  static TSealHeader FromWords(const std::array<std::uint16_t, 6>& words);
};

// Which header word a block at (bx, by) of the sealed grid carries.
inline int SealHeaderSlot(int bx, int by) { return bx % 3 + 3 * (by % 2); }

// Everything taken from the key, through libsodium.
class TSealSecrets {
 public:
  explicit TSealSecrets(std::string_view key);
  // The keyed identity of a sealed picture: its pixels, size and block size.
  std::uint32_t PictureId(const TBitmap& picture, int blockSize) const;
  // The mask over a block's header word, for blocks of this size.
  std::uint16_t HeaderMask(int blockSize) const;
  // 32 bytes of seed for the stream named label.
  std::array<std::uint8_t, 32> Seed(std::string_view label, const TSealHeader& header, int blockSize) const;
  // The tag of a block: message is the block's bytes with the tag's bits 0.
  std::uint32_t Tag(const TSealHeader& header, int blockSize, int bx, int by, const std::uint8_t* message,
                    std::size_t size) const;

 private:
  std::array<std::uint8_t, 32> tagKey_{}, idKey_{}, streamKey_{};
};

// The block grid of the sealed picture, and where each block lies in a
// picture holding it at (originX, originY) (negative for a crop).
struct TSealGrid {
  int Width = 0, Height = 0, N = 0;
  int BlocksX = 0, BlocksY = 0;
  TSealGrid() = default;
  TSealGrid(int width, int height, int n)
      : Width(width), Height(height), N(n), BlocksX(width / n), BlocksY(height / n) {}
  int Count() const { return BlocksX * BlocksY; }
  int BlockWidth(int bx) const { return bx == BlocksX - 1 ? Width - bx * N : N; }
  int BlockHeight(int by) const { return by == BlocksY - 1 ? Height - by * N : N; }
  // Bits the top-left N x N carry, and the reference symbols among them.
  int PayloadBits() const { return 6 * N * N; }
  int Symbols() const { return (PayloadBits() - 48) / 8; }
};

inline constexpr int kSealTagBits = 32;
inline constexpr int kSealWordBits = 16;

// Reads and writes the payload bits of a block whose top-left pixel is at
// (x, y) of a 24-bit picture: bit i is bit (i mod 2) of byte i / 2 of the
// N x N corner, in rows of 3N bytes from the top.
std::uint64_t SealReadBits(const TBitmap& picture, int x, int y, int n, int first, int count);
void SealWriteBits(TBitmap& picture, int x, int y, int n, int first, int count, std::uint64_t bits);

// The block's tag as the picture holds it now: bytes of its w x h pixels,
// the tag's own bits cleared, hashed.
std::uint32_t SealBlockTag(const TSealSecrets& secrets, const TSealHeader& header, const TBitmap& picture, int x, int y,
                           int w, int h, int n, int bx, int by, std::vector<std::uint8_t>& scratch);

// The reference coder: the coarse content of a block as bits, in layers.
class TSealReferenceCoder {
 public:
  // For blocks of n (n to 2n - 1 wide and high), with this many bits a block
  // in each layer.
  TSealReferenceCoder(int n, const std::array<int, 3>& layerBits);
  // Writes the block's layer bits into out[layer] at bit offsets[layer].
  void Encode(const TBitmap& picture, int x, int y, int w, int h, std::array<std::uint8_t*, 3> out,
              const std::array<std::size_t, 3>& offsets) const;
  // Writes the block rebuilt from the layers given (null: lost; layer A
  // must be there) into the picture.
  void Decode(std::array<const std::uint8_t*, 3> in, const std::array<std::size_t, 3>& offsets, TBitmap& picture, int x,
              int y, int w, int h) const;

 private:
  struct TItem {
    int channel, u, v, bits, layer;
    double centre, range, knee;
    std::vector<double> bounds;  // |offset| at which level q + 1 begins
  };
  int n_;
  std::vector<TItem> items_;
};

// One layer of reference data under its erasure code: data bytes, codewords
// of at most 255 symbols spread over the blocks by a keyed permutation.
class TSealLayerCode {
 public:
  // blocks x symbolsPerBlock symbols, parity the share of each codeword.
  TSealLayerCode(int blocks, int symbolsPerBlock, double parity, const std::array<std::uint8_t, 32>& seed);

  std::size_t DataBytes() const { return dataBytes_; }
  int BitsPerBlock() const;  // the reference bits each block gets
  // The symbols each block carries (blocks x symbolsPerBlock), from data.
  std::vector<std::uint8_t> Encode(const std::vector<std::uint8_t>& data) const;
  // Rebuilds data from the symbols read; lost[b] marks blocks whose symbols
  // are not to be trusted. needed[c]: codeword c must be decoded. Returns
  // for each codeword whether its data is right.
  std::vector<bool> Decode(const std::vector<std::uint8_t>& symbols, const std::vector<bool>& lost,
                           const std::vector<bool>& needed, std::vector<std::uint8_t>& data) const;
  // The codeword holding data byte i.
  std::size_t CodewordOf(std::size_t dataByte) const;
  std::size_t Codewords() const { return words_.size(); }
  // The largest share of blocks that may be lost with every codeword
  // decoding but for a chance below 10^-6.
  double SafeShare() const;

 private:
  struct TWord {
    std::size_t start;     // first slot in the permuted order
    std::size_t dataFrom;  // first data byte
    int n, parity;
  };
  // The generator's coefficients for codewords of this parity.
  const std::vector<std::uint8_t>& Generator(int parity) const;
  int blocks_, perBlock_;
  std::vector<TWord> words_;
  std::size_t dataBytes_ = 0;
  std::vector<std::uint32_t> slot_;  // permuted order -> block * perBlock + symbol
  mutable std::vector<std::pair<int, std::vector<std::uint8_t>>> generators_;
};

// The three layers' parity shares and shares of a block's symbols.
inline constexpr std::array<double, 3> kSealLayerParity = {0.68, 0.42, 0.22};
inline constexpr std::array<double, 3> kSealLayerShare = {0.56, 0.24, 0.2};

}  // namespace tessaly
