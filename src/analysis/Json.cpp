#include "analysis/Json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace tessaly {

std::string JsonNumber(double v) {
  if (!std::isfinite(v)) return "null";
  if (v == 0) return "0";  // -0 too
  char buf[32];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

std::string JsonNumber(const std::optional<double>& v) { return v ? JsonNumber(*v) : "null"; }
std::string JsonNumber(std::int64_t v) { return std::to_string(v); }
std::string JsonNumber(std::uint64_t v) { return std::to_string(v); }
std::string JsonBool(bool v) { return v ? "true" : "false"; }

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

TJsonMembers& TJsonMembers::Add(std::string_view key, std::string_view json) {
  if (!text_.empty()) text_ += ", ";
  text_ += JsonString(key);
  text_ += ": ";
  text_ += json;
  return *this;
}

TJsonMembers& TJsonMembers::Add(const TJsonMembers& more) {
  if (more.text_.empty()) return *this;
  if (!text_.empty()) text_ += ", ";
  text_ += more.text_;
  return *this;
}

}  // namespace tessaly
