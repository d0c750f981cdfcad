// The robust mark's code at its limit: the rate 1/3, K = 9 convolutional code
// under libfec's Viterbi decoder corrects scattered errors and erasures;
// beyond what it corrects, the keyed check turns the decoder's guess into
// "nothing", never into another payload.
#include <gtest/gtest.h>

#include <random>

#include "robust/RobustCode.h"
#include "robust/RobustKey.h"

using namespace tessaly;

namespace {

const TRobustMessage kMessage{TRobustPayload::FromId("0x0123456789abcdef"), 3};

// Hard symbols for the coded bits: 0 for a 0, 255 for a 1.
std::vector<std::uint8_t> Hard(const std::vector<std::uint8_t>& coded) {
  std::vector<std::uint8_t> s;
  for (const std::uint8_t b : coded) s.push_back(b ? 255 : 0);
  return s;
}

struct TDamage {
  const char* name;
  int every;    // one coded bit in every so many is damaged (from the first)
  int burst;    // that many bits in a row
  bool erased;  // set to 128 (nothing known) instead of flipped
  bool decoded;
};

void PrintTo(const TDamage& d, std::ostream* out) { *out << d.name; }

const TDamage kDamage[] = {
    {"clean", 0, 0, false, true},
    {"one_flip_in_12", 12, 1, false, true},
    {"two_flips_in_24", 24, 2, false, true},
    {"one_flip_in_4", 4, 1, false, false},
    {"half_erased", 2, 1, true, true},
    {"three_in_four_erased", 4, 3, true, false},
    {"bursts_of_8_flips", 32, 8, false, false},
};

class RobustCode : public ::testing::TestWithParam<TDamage> {};

TEST_P(RobustCode, CorrectsUpToItsLimitAndNeverGivesAnotherPayload) {
  const TRobustKey key("code key");
  const std::vector<std::uint8_t> coded = RobustEncode(kMessage, key);
  ASSERT_EQ(coded.size(), static_cast<std::size_t>(kRobustCodedBits));
  std::vector<std::uint8_t> symbols = Hard(coded);
  const TDamage& d = GetParam();
  for (int i = 0; d.every > 0 && i < kRobustCodedBits; i += d.every)
    for (int k = i; k < i + d.burst && k < kRobustCodedBits; ++k) symbols[k] = d.erased ? 128 : 255 - symbols[k];
  std::vector<std::uint8_t> codeword;
  const auto m = RobustDecode(symbols, key, &codeword);
  ASSERT_EQ(m.has_value(), d.decoded);
  if (!m) return;
  EXPECT_EQ(m->Payload, kMessage.Payload);
  EXPECT_EQ(m->Grid, kMessage.Grid);
  EXPECT_EQ(codeword, coded);
}

INSTANTIATE_TEST_SUITE_P(Damage, RobustCode, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RobustCode, RefusesACodewordMadeWithAnotherKey) {
  const auto m = RobustDecode(Hard(RobustEncode(kMessage, TRobustKey("code key"))), TRobustKey("another key"));
  EXPECT_FALSE(m);
}

TEST(RobustCode, FindsNothingInNoise) {
  const TRobustKey key("code key");
  std::mt19937 rng(3);
  int found = 0;
  for (int n = 0; n < 2000; ++n) {
    std::vector<std::uint8_t> symbols(kRobustCodedBits);
    for (auto& s : symbols) s = static_cast<std::uint8_t>(rng());
    found += RobustDecode(symbols, key).has_value();
  }
  EXPECT_EQ(found, 0);
}

}  // namespace
