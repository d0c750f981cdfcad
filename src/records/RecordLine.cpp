#include "records/RecordLine.h"

#include <cstring>

namespace tessaly {

namespace {

// "000" to "255" and "00" to "99", so that a field takes a few copies
// instead of a division per digit.
struct DigitTables {
  char Three[256][4];
  char Two[100][2];
  constexpr DigitTables() : Three{}, Two{} {
    for (int v = 0; v < 256; ++v) {
      Three[v][0] = static_cast<char>('0' + v / 100);
      Three[v][1] = static_cast<char>('0' + v / 10 % 10);
      Three[v][2] = static_cast<char>('0' + v % 10);
    }
    for (int v = 0; v < 100; ++v) {
      Two[v][0] = static_cast<char>('0' + v / 10);
      Two[v][1] = static_cast<char>('0' + v % 10);
    }
  }
};
constexpr DigitTables kDigits;

inline void PutTen(std::uint32_t v, char* out) {
  for (int i = 8; i >= 0; i -= 2) {
    std::memcpy(out + i, kDigits.Two[v % 100], 2);
    v /= 100;
  }
}

template <const TLineLayout& L>
inline std::size_t Format(std::uint64_t key, char* out) {
  for (int f = 0; f < L.Count; ++f) {
    const TLineField& d = L.Fields[f];
    if (d.Digits == 3)
      std::memcpy(out + d.Column, kDigits.Three[FieldOf(L, key, f)], 3);
    else
      PutTen(FieldOf(L, key, f), out + d.Column);
    if (f + 1 < L.Count) out[d.Column + d.Digits] = ' ';
  }
  return L.Length;
}

// The number in [from, from + n) when every character there is a digit.
std::optional<std::uint64_t> Number(std::string_view s, std::size_t from, std::size_t n) {
  std::uint64_t v = 0;
  for (std::size_t i = from; i < from + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return std::nullopt;
    v = v * 10 + static_cast<std::uint64_t>(s[i] - '0');
  }
  return v;
}

}  // namespace

std::size_t FormatLine(TLineKind kind, std::uint64_t key, char* out) {
  switch (kind) {
    case TLineKind::kValueFirst:
      return Format<kValueFirstLayout>(key, out);
    case TLineKind::kIndexFirst:
      return Format<kIndexFirstLayout>(key, out);
    case TLineKind::kPayload:
      break;
  }
  return Format<kPayloadLayout>(key, out);
}

std::string FormatLine(TLineKind kind, std::uint64_t key) {
  char buf[kRecordLineLength];
  return std::string(buf, FormatLine(kind, key, buf));
}

std::optional<std::uint64_t> ParseLine(TLineKind kind, std::string_view line) {
  const TLineLayout& l = LayoutOf(kind);
  if (line.size() != l.Length) return std::nullopt;
  std::uint64_t key = 0;
  for (int f = 0; f < l.Count; ++f) {
    const TLineField& d = l.Fields[f];
    const auto v = Number(line, d.Column, d.Digits);
    if (!v || *v > FieldMask(d)) return std::nullopt;
    if (f + 1 < l.Count && line[d.Column + d.Digits] != ' ') return std::nullopt;
    key |= *v << d.Shift;
  }
  return key;
}

std::uint64_t ReadKey(TLineKind kind, std::string_view line) {
  const TLineLayout& l = LayoutOf(kind);
  std::uint64_t key = 0;
  for (int f = 0; f < l.Count; ++f) {
    const TLineField& d = l.Fields[f];
    const auto v = static_cast<std::uint64_t>(ReadField(line, d.Column + 1u, d.Column + d.Digits));
    key |= (v & FieldMask(d)) << d.Shift;
  }
  return key;
}

std::int64_t ReadField(std::string_view line, std::size_t from, std::size_t to) {
  std::int64_t v = 0;
  for (std::size_t i = from; i <= to && i <= line.size(); ++i) {
    const char c = line[i - 1];
    if (c >= '0' && c <= '9') v = v * 10 + (c - '0');
  }
  return v;
}

}  // namespace tessaly
