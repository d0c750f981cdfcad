/*
 * Turns values into JSON text and joins them into an object's members. JsonString copies
 * well-formed text and asks Utf8Length about everything but quotes, backslashes and control
 * characters; TJsonMembers::Add runs keys through it but takes values as finished JSON.
 */
#include "analysis/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tessaly {

std::string JsonNumber(double v) {
  if (!std::isfinite(v)) return "null";
  if (v == 0) return "0";  // -0 too
  char buf[32];
  // to_chars writes no terminating zero, so its end pointer sets the length. The longest results,
  // such as -2.2250738585072014e-308, have 24 characters and fit.
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string JsonNumber(const std::optional<double>& v) { return v ? JsonNumber(*v) : "null"; }
std::string JsonNumber(std::int64_t v) { return std::to_string(v); }
std::string JsonNumber(std::uint64_t v) { return std::to_string(v); }
std::string JsonBool(bool v) { return v ? "true" : "false"; }

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (Unicode's table
// 3-7: no overlong forms, no surrogates, nothing past U+10FFFF), or 0 with
// `bad` set to the bytes of its longest valid beginning (at least 1), which
// one U+FFFD replaces.
std::size_t Utf8Length(std::string_view text, std::size_t i, std::size_t& bad) {
  const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = at(i);
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  // A byte that cannot lead a sequence, such as 0xFF, is replaced alone. E2 82 at the end of the
  // text leaves bad at 2, so both bytes become one U+FFFD.
  bad = 1;
  if (length == 0) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if (i + k >= text.size()) return 0;
    const unsigned char c = at(i + k);
    if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF)) return 0;
    bad = k + 1;
  }
  return length;
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
      ++i;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
      ++i;
    } else if (std::size_t bad = 0, n = Utf8Length(text, i, bad); n > 0) {
      out.append(text.substr(i, n));
      i += n;
    } else {
      out += "\xEF\xBF\xBD";  // U+FFFD
      // bad is at least 1 here, so the loop moves on.
      i += bad;
    }
  }
  return out + "\"";
}

// json is pasted unescaped, so a plain string must go through JsonString first. A repeated key is
// kept twice.
TJsonMembers& TJsonMembers::Add(std::string_view key, std::string_view json) {
  if (!text_.empty()) text_ += ", ";
  text_ += JsonString(key);
  text_ += ": ";
  text_ += json;
  return *this;
}

TJsonMembers& TJsonMembers::Add(const TJsonMembers& more) {
  // Without this an empty list would leave a trailing comma.
  if (more.text_.empty()) return *this;
  if (!text_.empty()) text_ += ", ";
  text_ += more.text_;
  return *this;
}

}  // namespace tessaly
