/*
 * Turns the key text into three 32-byte subkeys with libsodium's keyed BLAKE2b and uses them to
 * hash pictures, headers and blocks. TSealSecrets derives the subkeys once, in its constructor,
 * and its const methods then only read them, hashing numbers in a form that does not depend on the
 * machine's byte order. The free functions at the end move payload bits to and from the two lowest
 * bits of pixel bytes. SealBlockTag joins the two: it copies a block, clears the tag's own bits
 * and has Tag hash the copy with the header and the block's position.
 */
#include "seal/SealParts.h"

#include <sodium.h>

#include <cstring>
#include <mutex>
#include <stdexcept>
#include <string>

namespace tessaly {

namespace {

// The domain the key is hashed under: another use of the same key text
// elsewhere gives unrelated bytes. Changing it changes every seal.
constexpr std::string_view kDomain = "Tessaly seal, layout 1";

// sodium_init returns 1 when the library is already running, so only a negative value is a
// failure. If the lambda throws, call_once leaves the flag unset and the next TSealSecrets tries
// again.
void InitSodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  });
}

std::array<std::uint8_t, 32> Derive(const std::array<std::uint8_t, 32>& master, std::string_view label) {
  std::array<std::uint8_t, 32> out;
  crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(label.data()), label.size(),
                     master.data(), master.size());
  return out;
}

void PutU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

std::uint32_t GetU32(const unsigned char* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

}  // namespace

// Even k gives the low half, odd k the high half: Width 70000 is 0x11170, so Word(2) is 0x1170 and
// Word(3) is 1. FromWords has to undo exactly this order.
std::uint16_t TSealHeader::Word(int k) const {
  const std::uint32_t v = k < 2 ? Id : k < 4 ? Width : Height;
  return static_cast<std::uint16_t>(k % 2 ? v >> 16 : v);
}

TSealHeader TSealHeader::FromWords(const std::array<std::uint16_t, 6>& w) {
  TSealHeader h;
  h.Id = w[0] | std::uint32_t{w[1]} << 16;
  h.Width = w[2] | std::uint32_t{w[3]} << 16;
  h.Height = w[4] | std::uint32_t{w[5]} << 16;
  return h;
}

TSealSecrets::TSealSecrets(std::string_view key) {
  InitSodium();
  std::array<std::uint8_t, 32> master;
  // The domain text is the hash key and the caller's key the message, so the key text may have any
  // length, while kDomain must stay within libsodium's 16 to 64 bytes for a key.
  crypto_generichash(master.data(), master.size(), reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                     reinterpret_cast<const unsigned char*>(kDomain.data()), kDomain.size());
  tagKey_ = Derive(master, "tag");
  idKey_ = Derive(master, "identity");
  streamKey_ = Derive(master, "streams");
  sodium_memzero(master.data(), master.size());
}

// Only 3 * Width() bytes of each row are hashed, so padding after a row has no effect. The size
// goes in first, since a 2 x 6 and a 3 x 4 picture could hold the same bytes.
std::uint32_t TSealSecrets::PictureId(const TBitmap& picture, int blockSize) const {
  crypto_generichash_state state;
  crypto_generichash_init(&state, idKey_.data(), idKey_.size(), crypto_generichash_BYTES_MIN);
  std::uint8_t head[12];
  PutU32(head, static_cast<std::uint32_t>(picture.Width()));
  PutU32(head + 4, static_cast<std::uint32_t>(picture.Height()));
  PutU32(head + 8, static_cast<std::uint32_t>(blockSize));
  crypto_generichash_update(&state, head, sizeof head);
  for (int y = 0; y < picture.Height(); ++y)
    crypto_generichash_update(&state, picture.ScanLine(y), std::size_t{3} * picture.Width());
  unsigned char out[crypto_generichash_BYTES_MIN];
  crypto_generichash_final(&state, out, sizeof out);
  return GetU32(out);
}

// Takes no header, so the mask can be computed before any header word has been read.
std::uint16_t TSealSecrets::HeaderMask(int blockSize) const {
  const std::string label = "header mask " + std::to_string(blockSize);
  unsigned char out[crypto_generichash_BYTES_MIN];
  crypto_generichash(out, sizeof out, reinterpret_cast<const unsigned char*>(label.data()), label.size(),
                     streamKey_.data(), streamKey_.size());
  return static_cast<std::uint16_t>(out[0] | out[1] << 8);
}

std::array<std::uint8_t, 32> TSealSecrets::Seed(std::string_view label, const TSealHeader& header,
                                                int blockSize) const {
  std::string message(label);
  std::uint8_t h[16];
  PutU32(h, header.Id);
  PutU32(h + 4, header.Width);
  PutU32(h + 8, header.Height);
  PutU32(h + 12, static_cast<std::uint32_t>(blockSize));
  message.append(reinterpret_cast<const char*>(h), sizeof h);
  std::array<std::uint8_t, 32> out;
  crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                     streamKey_.data(), streamKey_.size());
  return out;
}

std::uint32_t TSealSecrets::Tag(const TSealHeader& header, int blockSize, int bx, int by, const std::uint8_t* message,
                                std::size_t size) const {
  crypto_generichash_state state;
  crypto_generichash_init(&state, tagKey_.data(), tagKey_.size(), crypto_generichash_BYTES_MIN);
  std::uint8_t head[24];
  PutU32(head, header.Id);
  PutU32(head + 4, header.Width);
  PutU32(head + 8, header.Height);
  PutU32(head + 12, static_cast<std::uint32_t>(blockSize));
  PutU32(head + 16, static_cast<std::uint32_t>(bx));
  PutU32(head + 20, static_cast<std::uint32_t>(by));
  crypto_generichash_update(&state, head, sizeof head);
  crypto_generichash_update(&state, message, size);
  unsigned char out[crypto_generichash_BYTES_MIN];
  crypto_generichash_final(&state, out, sizeof out);
  return GetU32(out);
}

// first and count must be even, as bits move in pairs, and count at most 64. With n = 8 a row
// holds 24 bytes: bit 32 is in byte 16 of the top row, bit 48 in byte 0 of the next.
std::uint64_t SealReadBits(const TBitmap& picture, int x, int y, int n, int first, int count) {
  std::uint64_t bits = 0;
  const int rowBytes = 3 * n;
  for (int i = 0; i < count; i += 2) {
    const int j = (first + i) / 2;
    const std::uint8_t b = picture.ScanLine(y + j / rowBytes)[3 * x + j % rowBytes];
    bits |= std::uint64_t{b & 3u} << i;
  }
  return bits;
}

void SealWriteBits(TBitmap& picture, int x, int y, int n, int first, int count, std::uint64_t bits) {
  const int rowBytes = 3 * n;
  for (int i = 0; i < count; i += 2) {
    const int j = (first + i) / 2;
    std::uint8_t& b = picture.ScanLine(y + j / rowBytes)[3 * x + j % rowBytes];
    b = static_cast<std::uint8_t>((b & 0xFC) | ((bits >> i) & 3));
  }
}

std::uint32_t SealBlockTag(const TSealSecrets& secrets, const TSealHeader& header, const TBitmap& picture, int x, int y,
                           int w, int h, int n, int bx, int by, std::vector<std::uint8_t>& scratch) {
  // rowBytes follows the block's real width w, but the tag's bytes wrap at 3n: with n = 4 they are
  // 12 bytes of the first row and 4 of the second.
  const std::size_t rowBytes = std::size_t{3} * w;
  scratch.resize(rowBytes * h);
  for (int r = 0; r < h; ++r) std::memcpy(scratch.data() + r * rowBytes, picture.ScanLine(y + r) + 3 * x, rowBytes);
  // The tag's bits are the first 16 bytes of the N x N corner.
  for (int j = 0; j < kSealTagBits / 2; ++j) scratch[(j / (3 * n)) * rowBytes + j % (3 * n)] &= 0xFC;
  return secrets.Tag(header, n, bx, by, scratch.data(), scratch.size());
}

}  // namespace tessaly
