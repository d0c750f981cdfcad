/*
 * Holds the table of attack families and turns the user's text into attack specs and back into
 * names. A list is split at commas, each item at '+' into the steps of a chain, and each step is
 * looked up in the table and its strength checked against the family's range. ParseAttackList then
 * sorts the specs into bench order and drops repeats by name. The name is therefore more than a
 * label: it also feeds the seed of each attack. The table is constant, so the functions share no
 * changing state.
 */
#include "analysis/Attacks.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

namespace tessaly {

namespace {

using K = TAttackKind;

// Memory for scale:S grows with S^2: 4 keeps the largest pictures in reach.
constexpr double kMostScale = 4;
// A height past this many lines is refused before any memory is taken.
constexpr double kMostHeight = 16384;

// The rows must stand in the order of TAttackKind, because FamilyOf uses the kind as an index and
// BenchOrder compares kinds as numbers. A kind added to the enum needs its row at the same place.
// After the strengths come Seeded, Min, Max, MinOpen, Integer, Odd and Standard.
const std::vector<TAttackFamily> kFamilies = {
    {K::Resave, "resave", {}, false, 0, 0, false, false, false, true},
    {K::Jpeg, "jpeg", {100, 95, 90, 80, 70, 50, 30, 10}, false, 1, 100, false, true, false, true},
    {K::Noise, "noise", {0.5, 1, 2, 5, 10}, true, 0, 255, true, false, false, true},
    {K::SaltPepper, "saltpepper", {0.001, 0.01, 0.05}, true, 0, 1, true, false, false, true},
    {K::Median, "median", {3, 5}, false, 1, 255, false, true, true, true},
    {K::Blur, "blur", {3, 5}, false, 1, 255, false, true, true, true},
    {K::Sharpen, "sharpen", {}, false, 0, 0, false, false, false, true},
    {K::Brightness, "brightness", {-5, -1, 1, 5}, false, -255, 255, false, true, false, true},
    {K::Contrast, "contrast", {0.9, 1.1}, false, 0, 100, false, false, false, true},
    {K::Gamma, "gamma", {0.8, 1.2}, false, 0, 100, true, false, false, true},
    {K::LowBits, "lowbits", {1, 2}, false, 0, 8, false, true, false, true},
    {K::Scale, "scale", {0.5, 0.75, 0.9, 1.1, 1.5, 2}, false, 0, kMostScale, true, false, false, true},
    {K::Rotate, "rotate", {0.25, 0.5, 1, 2, 5, 90}, false, -360, 360, false, false, false, true},
    {K::Crop, "crop", {1, 5, 10, 25}, false, 0, 100, false, false, false, true},
    {K::Erase, "erase", {1, 5, 25}, false, 0, 100, false, false, false, true},
    {K::Flip, "flip", {}, false, 0, 0, false, false, false, true},
    {K::Cut, "cut", {50, 60, 80}, false, 0, 100, true, false, false, false},
    {K::Resize, "resize", {0.5, 0.75, 0.9, 1.1, 1.5, 2}, false, 0, kMostScale, true, false, false, false},
    {K::Height, "height", {1080}, false, 1, kMostHeight, false, true, false, false},
    {K::Turn, "turn", {0.5, 1, -2, 5, -5}, false, -360, 360, false, false, false, false},
    {K::Webp, "webp", {75}, false, 0, 100, false, true, false, false},
    {K::Grey, "grey", {}, false, 0, 0, false, false, false, false},
};

// The sharing set, in its own order: single attacks, then the chains people
// go through most (made smaller and compressed, cut and compressed, turned,
// made smaller and compressed).
constexpr std::string_view kSharing =
    "jpeg:90,jpeg:75,jpeg:50,jpeg:30,webp,resize,height,cut,turn,brightness:20,brightness:-20,contrast:0.8,"
    "contrast:1.2,gamma:0.8,gamma:1.25,grey,noise:10,blur:5,median:3,sharpen,resize:0.75+jpeg:75,cut:60+jpeg:75,"
    "turn:1+resize:0.9+jpeg:80,resize:0.5+jpeg:75";

// The shortest exact text of a double needs at most 24 characters, so the buffer cannot run out.
// to_chars writes no closing zero, hence the string is built from the two ends. The text does not
// depend on the locale.
std::string NumberText(double v) {
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// Strips spaces and tabs only. The result points into the caller's text and must not outlive it.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

const TAttackFamily* FindFamily(std::string_view name) {
  for (const auto& f : kFamilies)
    if (name == f.Name) return &f;
  return nullptr;
}

// A family without strengths still gives one spec, with no strength; the loop then adds nothing.
void AddFamily(const TAttackFamily& f, std::vector<TAttackSpec>& out) {
  if (f.Strengths.empty()) out.push_back({f.Kind, std::nullopt, {}});
  for (const double s : f.Strengths) out.push_back({f.Kind, s, {}});
}

// A family name, or a name and a strength.
void ParseSingle(std::string_view item, std::vector<TAttackSpec>& out) {
  const std::size_t colon = item.find(':');
  // Without a colon, find gives npos and substr takes the whole item as the name.
  const std::string_view name = Trim(item.substr(0, colon));
  const TAttackFamily* f = FindFamily(name);
  if (!f) throw EBadAttackList("unknown attack '" + std::string(name) + "'");
  if (colon == std::string_view::npos) return AddFamily(*f, out);
  const std::string_view text = Trim(item.substr(colon + 1));
  if (f->Strengths.empty()) throw EBadAttackList(std::string(f->Name) + " takes no strength");
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // The number must use up the whole text, so "50x" is refused, as is an empty text after the
  // colon. from_chars also reads "inf" and "nan"; Takes turns those away.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !f->Takes(v))
    throw EBadAttackList("bad strength '" + std::string(text) + "' of " + f->Name + ": it takes " + f->TakesText());
  out.push_back({f->Kind, v + 0.0, {}});  // -0 names the same attack as 0
}

// One item of the list: a single attack, or a chain of them joined by '+'.
void ParseItem(std::string_view item, std::vector<TAttackSpec>& out) {
  if (item.find('+') == std::string_view::npos) return ParseSingle(item, out);
  TAttackSpec chain;
  // The bound is <= so that a '+' at the end still yields a last, empty part, which is refused:
  // for "jpeg:75+" from becomes 8, the item's size. After a part with no '+' behind it, from is
  // size + 1 and the loop ends.
  for (std::size_t from = 0, n = 0; from <= item.size(); ++n) {
    const std::size_t plus = std::min(item.find('+', from), item.size());
    const std::string_view part = Trim(item.substr(from, plus - from));
    std::vector<TAttackSpec> one;
    if (!part.empty()) ParseSingle(part, one);
    // A bare name would stand for all its listed strengths, so a chain takes one only from a
    // family without any, as in "grey+jpeg:75". The second test catches families with a single
    // listed strength: "height" gives one spec, yet is refused without its ":1080".
    if (one.size() != 1 || (one[0].Strength && part.find(':') == std::string_view::npos))
      throw EBadAttackList("'" + std::string(part) + "' in the chain '" + std::string(item) +
                           "' is not one attack with its strength");
    if (n == 0)
      chain = one[0];
    else
      chain.Then.push_back(one[0]);
    from = plus + 1;
  }
  out.push_back(std::move(chain));
}

// The items of a comma-separated list in the list's order; sets as their attacks.
std::vector<TAttackSpec> ParseItems(std::string_view text) {
  std::vector<TAttackSpec> out;
  // As with chains, <= lets a trailing comma or an empty text come out as an empty item and be
  // refused.
  for (std::size_t from = 0; from <= text.size();) {
    const std::size_t comma = std::min(text.find(',', from), text.size());
    const std::string_view item = Trim(text.substr(from, comma - from));
    if (item.empty()) throw EBadAttackList("an empty attack in the list '" + std::string(text) + "'");
    if (item == "standard" || item == "all" || item == "sharing") {
      // SharingAttacks comes back into this function with kSharing, so that text must not name
      // "sharing" itself, or the calls would not end.
      const auto set = item == "sharing" ? SharingAttacks() : StandardAttacks();
      out.insert(out.end(), set.begin(), set.end());
    } else {
      ParseItem(item, out);
    }
    from = comma + 1;
  }
  return out;
}

// Families as listed; within one, the listed strengths in their order, then
// others rising; chains after every single attack.
bool BenchOrder(const TAttackSpec& a, const TAttackSpec& b) {
  if (a.Then.empty() != b.Then.empty()) return a.Then.empty();
  // Two chains count as equal, and the stable sort keeps them as the user wrote them.
  if (!a.Then.empty()) return false;
  if (a.Kind != b.Kind) return a.Kind < b.Kind;
  const auto& listed = FamilyOf(a.Kind).Strengths;
  // An unlisted strength gets the index past the end, so it follows the listed ones and its value
  // decides. For jpeg, 85, 20 and 50 rank as (8, 85), (8, 20) and (5, 50), giving 50, 20, 85.
  // Families without strengths rank (0, 0) and tie.
  const auto rank = [&](const TAttackSpec& s) {
    const auto it = std::find(listed.begin(), listed.end(), s.Strength.value_or(0));
    return std::pair(it - listed.begin(), s.Strength.value_or(0));
  };
  return rank(a) < rank(b);
}

// Each attack once, where it first comes.
std::vector<TAttackSpec> Once(std::vector<TAttackSpec> attacks) {
  // Specs are compared by name, which is taken before the spec is moved out.
  std::set<std::string> seen;
  std::vector<TAttackSpec> out;
  for (TAttackSpec& a : attacks)
    if (seen.insert(a.Name()).second) out.push_back(std::move(a));
  return out;
}

}  // namespace

bool TAttackFamily::Takes(double s) const {
  // The finite test comes first, since a NaN would pass every comparison after it. MinOpen shuts
  // out Min itself: noise 0 is refused, jpeg 1 is taken.
  if (!std::isfinite(s) || s > Max || s < Min || (MinOpen && s == Min)) return false;
  if (Integer && s != std::floor(s)) return false;
  // fmod leaves 1 for 3, 0 for 4 and 1.5 for 3.5, so this also refuses fractions. A negative odd
  // number would leave -1 and fail; the odd families start at 1.
  return !Odd || std::fmod(s, 2) == 1;
}

std::string TAttackFamily::TakesText() const {
  // Odd is asked before Integer because median and blur set both. The texts read "an odd whole
  // number from 1 to 255" or "a number above 0 up to 4".
  const std::string kind = Odd ? "an odd whole number" : Integer ? "a whole number" : "a number";
  return kind + (MinOpen ? " above " : " from ") + NumberText(Min) + (MinOpen ? " up to " : " to ") + NumberText(Max);
}

const std::vector<TAttackFamily>& AttackFamilies() { return kFamilies; }

const TAttackFamily& FamilyOf(TAttackKind kind) { return kFamilies[static_cast<std::size_t>(kind)]; }

// Once tells attacks apart by this text and AttackSeed hashes it, so a change in its form also
// changes the noise of seeded attacks.
std::string TAttackSpec::Name() const {
  const std::string name = FamilyOf(Kind).Name;
  std::string text = Strength ? name + ":" + NumberText(*Strength) : name;
  for (const TAttackSpec& next : Then) text += "+" + next.Name();
  return text;
}

// A hyphen replaces the colon, which Windows does not allow in file names. A negative strength
// keeps its sign: turn:-2 becomes "turn--2".
std::string TAttackSpec::FileStem() const {
  const std::string name = FamilyOf(Kind).Name;
  std::string text = Strength ? name + "-" + NumberText(*Strength) : name;
  for (const TAttackSpec& next : Then) text += "+" + next.FileStem();
  return text;
}

std::vector<TAttackSpec> StandardAttacks() {
  std::vector<TAttackSpec> out;
  for (const auto& f : kFamilies)
    if (f.Standard) AddFamily(f, out);
  return out;
}

std::vector<TAttackSpec> SharingAttacks() { return ParseItems(kSharing); }

std::vector<TAttackSpec> ParseAttackList(std::string_view text) {
  const std::string_view whole = Trim(text);
  // A set alone returns here, neither sorted nor cleared of repeats. Within a longer list it is
  // mixed in: "standard,jpeg:50" has jpeg:50 twice until Once drops the second.
  if (whole == "standard" || whole == "all") return StandardAttacks();
  if (whole == "sharing") return SharingAttacks();
  std::vector<TAttackSpec> out = ParseItems(text);
  std::stable_sort(out.begin(), out.end(), BenchOrder);
  return Once(std::move(out));
}

std::uint64_t AttackSeed(const TAttackSpec& attack, std::uint64_t seed) {
  std::uint64_t hash = 14695981039346656037ull;
  for (const char c : attack.Name()) {
    // The cast keeps a negative char from spreading its sign over the upper bits. The product
    // wraps modulo 2^64, as the hash needs.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return seed ^ hash;
}

// Halves go up for negative numbers too: 2.5 gives 3 and -2.5 gives -2, where std::round would
// give -3.
long long RoundHalfUp(double x) { return static_cast<long long>(std::floor(x + 0.5)); }

}  // namespace tessaly
