#include "robust/RobustKey.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace tessaly {

namespace {

// The domain the master key is hashed under: another use of the same key
// text elsewhere gives unrelated bytes. Changing it changes every mark.
constexpr std::string_view kDomain = "Tessaly robust mark, layout 1";

void InitSodium() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (sodium_init() < 0) throw std::runtime_error("libsodium cannot start");
  });
}

}  // namespace

TRobustKey::TRobustKey(std::string_view key) {
  InitSodium();
  static_assert(kDomain.size() >= crypto_generichash_KEYBYTES_MIN && kDomain.size() <= crypto_generichash_KEYBYTES_MAX);
  crypto_generichash(master_.data(), master_.size(), reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                     reinterpret_cast<const unsigned char*>(kDomain.data()), kDomain.size());
}

std::vector<std::uint8_t> TRobustKey::Stream(std::string_view label, std::size_t n) const {
  std::array<unsigned char, randombytes_SEEDBYTES> seed;
  crypto_generichash(seed.data(), seed.size(), reinterpret_cast<const unsigned char*>(label.data()), label.size(),
                     master_.data(), master_.size());
  std::vector<std::uint8_t> bytes(n);
  randombytes_buf_deterministic(bytes.data(), n, seed.data());
  return bytes;
}

std::uint32_t TRobustKey::Check(const std::uint8_t* message, std::size_t size) const {
  std::array<unsigned char, crypto_generichash_BYTES_MIN> hash;
  crypto_generichash(hash.data(), hash.size(), message, size, master_.data(), master_.size());
  return std::uint32_t{hash[0]} << 24 | std::uint32_t{hash[1]} << 16 | std::uint32_t{hash[2]} << 8 | hash[3];
}

TRobustDraws::TRobustDraws(const TRobustKey& key, std::string_view label, std::size_t words)
    : key_(key), label_(label), bytes_(key.Stream(label, 4 * (words + 16))) {}

std::uint32_t TRobustDraws::Next() {
  if (at_ + 4 > bytes_.size()) {
    // Rejections ran past the words asked for: a further stream of its own.
    bytes_ = key_.Stream(label_ + "/" + std::to_string(++refills_), bytes_.size());
    at_ = 0;
  }
  const std::uint8_t* b = bytes_.data() + at_;
  at_ += 4;
  return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

std::uint32_t TRobustDraws::Below(std::uint32_t n) {
  // The largest multiple of n that fits; draws at or above it are redrawn.
  const std::uint64_t limit = (std::uint64_t{1} << 32) / n * n;
  for (;;)
    if (const std::uint32_t v = Next(); v < limit) return v % n;
}

}  // namespace tessaly
