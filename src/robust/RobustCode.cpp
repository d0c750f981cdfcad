/*
 * Turns a message into coded bits and soft symbols back into a message. Encoding packs payload,
 * grid factor and keyed check into bytes and convolves them; decoding runs the Viterbi decoder,
 * unpacks the same bit positions and accepts the result only if the check computed anew agrees.
 * Both directions must therefore keep the same bit order and the same checked bytes.
 */
#include "robust/RobustCode.h"

#include <array>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "robust/RobustKey.h"

extern "C" {
#include <fec.h>
}

namespace tessaly {

namespace {

// 100 bits take 13 bytes; the low four bits of the last stay zero.
constexpr int kMessageBytes = (kRobustMessageBits + 7) / 8;

// The checked bytes: the payload, then the grid factor.
std::array<std::uint8_t, 9> Checked(const TRobustMessage& m) {
  std::array<std::uint8_t, 9> b{};
  for (int i = 0; i < 8; ++i) b[i] = m.Payload.Bytes[i];
  // Factors 1 to 16 are kept as 0 to 15, which fit four bits.
  b[8] = static_cast<std::uint8_t>(m.Grid - 1);
  return b;
}

// The message bits, most significant first: payload, grid - 1, check.
std::array<std::uint8_t, kMessageBytes> Pack(const TRobustMessage& m, const TRobustKey& key) {
  const auto checked = Checked(m);
  const std::uint32_t check = key.Check(checked.data(), checked.size());
  std::array<std::uint8_t, kMessageBytes> bytes{};
  int at = 0;
  const auto put = [&](std::uint64_t v, int bits) {
    // A grid factor of 5 is put as 0100 at bits 64 to 67, the upper half of byte 8; the check
    // begins in its lower half.
    for (int i = bits - 1; i >= 0; --i, ++at)
      if ((v >> i) & 1) bytes[at / 8] |= static_cast<std::uint8_t>(0x80 >> (at % 8));
  };
  put(m.Payload.Id(), 64);
  put(static_cast<std::uint64_t>(m.Grid - 1), kRobustGridBits);
  put(check, kRobustCheckBits);
  return bytes;
}

int Bit(const std::uint8_t* bytes, int i) { return (bytes[i / 8] >> (7 - i % 8)) & 1; }

// libfec fills its tables (the branch metrics of the default polynomials,
// the parity table) on first use, without a lock: done once here, before any
// thread decodes.
void InitFec() {
  static std::once_flag once;
  std::call_once(once, [] {
    delete_viterbi39(create_viterbi39(8));
    (void)parityb(0);
  });
}

std::vector<std::uint8_t> Convolve(const std::uint8_t* bytes) {
  std::vector<std::uint8_t> coded;
  coded.reserve(kRobustCodedBits);
  int state = 0;
  for (int i = 0; i < kRobustMessageBits + kRobustTailBits; ++i) {
    const int bit = i < kRobustMessageBits ? Bit(bytes, i) : 0;
    // Nine bits remain: the current one and the eight before it. The eight zero tail bits flush
    // the last message bit out, so the encoder ends in state 0. In all 3 * 108 = 324 bits come
    // out.
    state = ((state << 1) | bit) & 0x1FF;
    for (const int poly : {V39POLYA, V39POLYB, V39POLYC})
      coded.push_back(static_cast<std::uint8_t>(parity(state & poly)));
  }
  return coded;
}

}  // namespace

std::vector<std::uint8_t> RobustEncode(const TRobustMessage& message, const TRobustKey& key) {
  // A larger factor would lose its high bits in the four-bit field.
  if (message.Grid < 1 || message.Grid > kRobustMaxGrid) throw std::invalid_argument("grid factor out of range");
  InitFec();
  return Convolve(Pack(message, key).data());
}

std::optional<TRobustMessage> RobustDecode(const std::vector<std::uint8_t>& symbols, const TRobustKey& key,
                                           std::vector<std::uint8_t>* codeword) {
  if (symbols.size() != static_cast<std::size_t>(kRobustCodedBits)) return std::nullopt;
  InitFec();
  const std::unique_ptr<void, void (*)(void*)> decoder(create_viterbi39(kRobustMessageBits + kRobustTailBits),
                                                       delete_viterbi39);
  if (!decoder) throw std::bad_alloc();
  std::vector<unsigned char> in(symbols.begin(), symbols.end());
  // Starting state 0 here and end state 0 in the chainback match Convolve, which starts from zero
  // and ends with the tail.
  init_viterbi39(decoder.get(), 0);
  update_viterbi39_blk(decoder.get(), in.data(), kRobustMessageBits + kRobustTailBits);
  std::array<std::uint8_t, kMessageBytes> bytes{};
  chainback_viterbi39(decoder.get(), bytes.data(), kRobustMessageBits, 0);

  TRobustMessage m;
  std::uint64_t id = 0, grid = 0, check = 0;
  for (int i = 0; i < 64; ++i) id = (id << 1) | static_cast<std::uint64_t>(Bit(bytes.data(), i));
  for (int i = 64; i < 64 + kRobustGridBits; ++i) grid = (grid << 1) | static_cast<std::uint64_t>(Bit(bytes.data(), i));
  for (int i = 64 + kRobustGridBits; i < kRobustMessageBits; ++i)
    check = (check << 1) | static_cast<std::uint64_t>(Bit(bytes.data(), i));
  m.Payload = TRobustPayload::FromNumber(id);
  m.Grid = static_cast<int>(grid) + 1;
  const auto checked = Checked(m);
  // The decoder yields some path even for pure noise, so this comparison alone tells a message
  // from none; codeword stays untouched when it fails.
  if (key.Check(checked.data(), checked.size()) != check) return std::nullopt;
  if (codeword) *codeword = Convolve(bytes.data());
  return m;
}

}  // namespace tessaly
