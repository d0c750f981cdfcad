// Everything the robust mark takes from its key, through libsodium: a master
// key (BLAKE2b of the key's text under a fixed domain), keyed deterministic
// streams (randombytes_buf_deterministic, ChaCha20) for the layout, and the
// keyed check over the message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaly {

class TRobustKey {
 public:
  explicit TRobustKey(std::string_view key);

  // n bytes of the stream named label: the same for the same key and label,
  // unrelated for any other.
  std::vector<std::uint8_t> Stream(std::string_view label, std::size_t n) const;
  // 32 bits of BLAKE2b over the message, keyed with the master key.
  std::uint32_t Check(const std::uint8_t* message, std::size_t size) const;

 private:
  std::array<std::uint8_t, 32> master_{};
};

// Uniform draws from a keyed stream, a 32-bit word at a time.
class TRobustDraws {
 public:
  TRobustDraws(const TRobustKey& key, std::string_view label, std::size_t words);
  std::uint32_t Next();
  // Uniform in [0, n), by rejection: no bias for any n.
  std::uint32_t Below(std::uint32_t n);

 private:
  const TRobustKey& key_;
  std::string label_;
  std::vector<std::uint8_t> bytes_;
  std::size_t at_ = 0;
  unsigned refills_ = 0;
};

}  // namespace tessaly
