/*
 * Formats doubles and strings as JSON text, with null for a missing or non-finite number and
 * strings escaped one byte at a time.
 */
#include "analysis/JsonText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tessaly {

std::string JsonNumber(double v) {
  if (!std::isfinite(v)) return "null";
  // -0 compares equal to 0 and becomes it: a reader may take "-0" for text.
  if (v == 0) v = 0;
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string JsonNumber(const std::optional<double>& v) { return v ? JsonNumber(*v) : "null"; }

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned>(c));
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

}  // namespace tessaly
