// The reference data's erasure code: systematic Reed-Solomon codewords over
// GF(256), shortened to the slots there are, every symbol sent to
// a block chosen by a keyed permutation, so that a region changed, however
// large and wherever, costs each codeword about its share of symbols.
#include <sodium.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/Error.h"
#include "seal/SealParts.h"

namespace tessaly {

namespace {

// Uniform draws from a ChaCha20 stream, a block of words at a time.
class TSealDraws {
 public:
  explicit TSealDraws(const std::array<std::uint8_t, 32>& seed) : seed_(seed) {}
  std::uint32_t Below(std::uint32_t n) {
    // Multiply-shift: a bias below n / 2^32, far under anything a change
    // to the picture could use.
    return static_cast<std::uint32_t>((std::uint64_t{Next()} * n) >> 32);
  }

 private:
  std::uint32_t Next() {
    if (at_ == words_.size()) {
      std::array<unsigned char, crypto_stream_chacha20_ietf_NONCEBYTES> nonce{};
      std::fill(words_.begin(), words_.end(), 0u);
      crypto_stream_chacha20_ietf_xor_ic(reinterpret_cast<unsigned char*>(words_.data()),
                                         reinterpret_cast<const unsigned char*>(words_.data()), words_.size() * 4,
                                         nonce.data(), counter_, seed_.data());
      counter_ += static_cast<std::uint32_t>(words_.size() * 4 / 64);
      at_ = 0;
    }
    return words_[at_++];
  }
  std::array<std::uint8_t, 32> seed_;
  std::array<std::uint32_t, 4096> words_{};
  std::size_t at_ = 4096;
  std::uint32_t counter_ = 0;
};

// GF(256) under x^8 + x^4 + x^3 + x^2 + 1 (0x11d), alpha = 2.
struct TGf256 {
  std::array<std::uint8_t, 512> exp{};
  std::array<int, 256> log{};
  TGf256() {
    int v = 1;
    for (int i = 0; i < 255; ++i) {
      exp[i] = exp[i + 255] = static_cast<std::uint8_t>(v);
      log[v] = i;
      v <<= 1;
      if (v & 0x100) v ^= 0x11d;
    }
    exp[510] = exp[0];
    exp[511] = exp[1];
    for (int r = 0; r < 255; ++r)
      for (int x = 1; x < 256; ++x) times[r][x] = exp[log[x] + r];
  }
  // times[r][x] = alpha^r x: a syndrome's Horner step is one look-up.
  std::vector<std::array<std::uint8_t, 256>> times = std::vector<std::array<std::uint8_t, 256>>(255);
  std::uint8_t Mul(std::uint8_t a, std::uint8_t b) const { return a && b ? exp[log[a] + log[b]] : 0; }
  std::uint8_t Div(std::uint8_t a, std::uint8_t b) const { return a ? exp[log[a] + 255 - log[b]] : 0; }
};

const TGf256& Gf() {
  static const TGf256 gf;
  return gf;
}

// Fills the erased symbols of a codeword of length n (symbol i the
// coefficient of x^(n-1-i); roots alpha^1 to alpha^parity, as EncodeParity
// makes it) from the others, when
// there are at most parity erasures. Erasures alone need only as many
// syndromes as there are erasures and no search for their places, so this
// costs n e + e^2 products instead of a full decoder's n parity (Forney).
void FillErasures(std::uint8_t* word, int n, const int* erased, int e) {
  const TGf256& gf = Gf();
  for (int k = 0; k < e; ++k) word[erased[k]] = 0;
  std::vector<std::uint8_t> syndromes(e), locator(e + 1, 0), evaluator(e, 0);
  // Four syndromes at once: each Horner step waits for the one before, so
  // independent chains keep the processor busy.
  for (int j = 0; j < e; j += 4) {
    const auto& t0 = gf.times[(j + 1) % 255];
    const auto& t1 = gf.times[(j + 2) % 255];
    const auto& t2 = gf.times[(j + 3) % 255];
    const auto& t3 = gf.times[(j + 4) % 255];
    std::uint8_t s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    for (int i = 0; i < n; ++i) {
      const std::uint8_t w = word[i];
      s0 = t0[s0] ^ w;
      s1 = t1[s1] ^ w;
      s2 = t2[s2] ^ w;
      s3 = t3[s3] ^ w;
    }
    const std::uint8_t got[4] = {s0, s1, s2, s3};
    for (int k = 0; k < 4 && j + k < e; ++k) syndromes[j + k] = got[k];
  }
  // The erasures' locator: the product of (1 + X_k x), X_k = alpha^(n-1-p_k).
  locator[0] = 1;
  for (int k = 0; k < e; ++k) {
    const std::uint8_t x = gf.exp[n - 1 - erased[k]];
    for (int m = k + 1; m > 0; --m) locator[m] ^= gf.Mul(locator[m - 1], x);
  }
  // The evaluator: syndromes times locator, mod x^e.
  for (int a = 0; a < e; ++a)
    for (int b = 0; a + b < e; ++b) evaluator[a + b] ^= gf.Mul(syndromes[a], locator[b]);
  for (int k = 0; k < e; ++k) {
    const int inverse = (255 - (n - 1 - erased[k])) % 255;  // log of X_k^-1
    std::uint8_t omega = 0, derivative = 0;
    for (int a = 0, power = 0; a < e; ++a, power = (power + inverse) % 255) {
      if (evaluator[a]) omega ^= gf.exp[gf.log[evaluator[a]] + power];
      if (a % 2 == 0 && locator[a + 1]) derivative ^= gf.exp[gf.log[locator[a + 1]] + power];
    }
    word[erased[k]] = gf.Div(omega, derivative);
  }
}

// The generator of the code with parity roots alpha^1 to alpha^parity:
// its coefficients from x^(parity-1) down to x^0; x^parity's is 1.
std::vector<std::uint8_t> GeneratorOf(int parity) {
  const TGf256& gf = Gf();
  std::vector<std::uint8_t> g(parity + 1, 0);  // g[m]: coefficient of x^m
  g[0] = 1;
  for (int j = 1; j <= parity; ++j) {
    // times (x + alpha^j)
    for (int m = j; m > 0; --m) g[m] = g[m - 1] ^ gf.Mul(g[m], gf.exp[j]);
    g[0] = gf.Mul(g[0], gf.exp[j]);
  }
  return std::vector<std::uint8_t>(g.rbegin() + 1, g.rend());
}

// The parity of k data symbols: the remainder of data x^parity by the
// generator, highest power first (a shift register).
void EncodeParity(const std::uint8_t* data, int k, const std::vector<std::uint8_t>& generator, std::uint8_t* parity) {
  const TGf256& gf = Gf();
  const int p = static_cast<int>(generator.size());
  std::fill(parity, parity + p, 0);
  for (int i = 0; i < k; ++i) {
    const std::uint8_t feedback = data[i] ^ parity[0];
    // feedback times each coefficient: one row of the table.
    const std::array<std::uint8_t, 256>& times = gf.times[feedback ? gf.log[feedback] : 0];
    const std::uint8_t on = feedback ? 0xFF : 0;
    for (int j = 0; j + 1 < p; ++j) parity[j] = parity[j + 1] ^ (times[generator[j]] & on);
    parity[p - 1] = times[generator[p - 1]] & on;
  }
}

// log P(X > limit) for X binomial (n, p), 0 < p < 1.
double LogTail(int n, int limit, double p) {
  double best = -std::numeric_limits<double>::infinity(), sum = 0;
  std::vector<double> terms;
  for (int k = limit + 1; k <= n; ++k) {
    const double t = std::lgamma(n + 1.0) - std::lgamma(k + 1.0) - std::lgamma(n - k + 1.0) + k * std::log(p) +
                     (n - k) * std::log1p(-p);
    terms.push_back(t);
    best = std::max(best, t);
  }
  if (terms.empty()) return -std::numeric_limits<double>::infinity();
  for (double t : terms) sum += std::exp(t - best);
  return best + std::log(sum);
}

}  // namespace

TSealLayerCode::TSealLayerCode(int blocks, int symbolsPerBlock, double parity, const std::array<std::uint8_t, 32>& seed)
    : blocks_(blocks), perBlock_(symbolsPerBlock) {
  const std::size_t slots = std::size_t(blocks) * symbolsPerBlock;
  if (slots == 0) return;
  const std::size_t words = (slots + 254) / 255;
  std::size_t start = 0;
  for (std::size_t j = 0; j < words; ++j) {
    const int n = static_cast<int>(slots / words + (j < slots % words ? 1 : 0));
    const int p = std::clamp(static_cast<int>(std::lround(n * parity)), 0, n - 1);
    words_.push_back({start, dataBytes_, n, p});
    start += n;
    dataBytes_ += n - p;
  }
  try {
    slot_.resize(slots);
  } catch (const std::bad_alloc&) {
    throw EPlatformError(msg::kOutOfMemory);
  }
  for (std::size_t i = 0; i < slots; ++i) slot_[i] = static_cast<std::uint32_t>(i);
  TSealDraws draws(seed);
  for (std::size_t i = slots - 1; i > 0; --i)
    std::swap(slot_[i], slot_[draws.Below(static_cast<std::uint32_t>(i + 1))]);
}

const std::vector<std::uint8_t>& TSealLayerCode::Generator(int parity) const {
  for (const auto& [p, g] : generators_)
    if (p == parity) return g;
  generators_.push_back({parity, GeneratorOf(parity)});
  return generators_.back().second;
}

int TSealLayerCode::BitsPerBlock() const {
  return blocks_ ? static_cast<int>(dataBytes_ * 8 / std::size_t(blocks_)) : 0;
}

std::vector<std::uint8_t> TSealLayerCode::Encode(const std::vector<std::uint8_t>& data) const {
  std::vector<std::uint8_t> symbols(slot_.size(), 0);
  std::vector<std::uint8_t> word(255);
  for (const TWord& w : words_) {
    const int k = w.n - w.parity;
    std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(w.dataFrom), k, word.begin());
    if (w.parity) EncodeParity(word.data(), k, Generator(w.parity), word.data() + k);
    for (int i = 0; i < w.n; ++i) symbols[slot_[w.start + i]] = word[i];
  }
  return symbols;
}

std::vector<bool> TSealLayerCode::Decode(const std::vector<std::uint8_t>& symbols, const std::vector<bool>& lost,
                                         const std::vector<bool>& needed, std::vector<std::uint8_t>& data) const {
  std::vector<bool> good(words_.size(), false);
  data.assign(dataBytes_, 0);
  std::vector<std::uint8_t> word(255);
  std::vector<int> erasures(255);
  for (std::size_t c = 0; c < words_.size(); ++c) {
    if (!needed[c]) continue;
    const TWord& w = words_[c];
    const int k = w.n - w.parity;
    int count = 0;
    bool dataLost = false;
    for (int i = 0; i < w.n; ++i) {
      const std::uint32_t s = slot_[w.start + i];
      word[i] = symbols[s];
      if (lost[s / perBlock_]) {
        erasures[count++] = i;
        dataLost = dataLost || i < k;
      }
    }
    if (dataLost) {
      if (count > w.parity) continue;
      FillErasures(word.data(), w.n, erasures.data(), count);
    }
    std::copy_n(word.begin(), k, data.begin() + static_cast<std::ptrdiff_t>(w.dataFrom));
    good[c] = true;
  }
  return good;
}

std::size_t TSealLayerCode::CodewordOf(std::size_t dataByte) const {
  const auto it = std::upper_bound(words_.begin(), words_.end(), dataByte,
                                   [](std::size_t b, const TWord& w) { return b < w.dataFrom; });
  return static_cast<std::size_t>(it - words_.begin()) - 1;
}

double TSealLayerCode::SafeShare() const {
  if (words_.empty()) return 0;
  // At most two lengths: count the codewords of each.
  std::vector<std::pair<std::pair<int, int>, double>> kinds;
  for (const TWord& w : words_) {
    auto it = std::find_if(kinds.begin(), kinds.end(),
                           [&](const auto& k) { return k.first == std::make_pair(w.n, w.parity); });
    if (it == kinds.end())
      kinds.push_back({{w.n, w.parity}, 1.0});
    else
      it->second += 1;
  }
  double share = 0;
  for (int step = 1; step < 1000; ++step) {
    const double s = step / 1000.0;
    double failing = 0;
    for (const auto& [k, count] : kinds) failing += count * std::exp(LogTail(k.first, k.second, s));
    if (failing > 1e-6) break;
    share = s;
  }
  return share;
}

}  // namespace tessaly
