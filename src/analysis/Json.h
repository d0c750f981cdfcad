// JSON values as every report writes them: the command line, batch lines and
// the Python module read the same text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// The shortest text that reads back as the same double; null for NaN and
// infinities, which JSON cannot carry, and 0 for -0.
std::string JsonNumber(double v);
std::string JsonNumber(const std::optional<double>& v);
std::string JsonNumber(std::int64_t v);
std::string JsonNumber(std::uint64_t v);
inline std::string JsonNumber(int v) { return JsonNumber(std::int64_t{v}); }
std::string JsonBool(bool v);
// text in double quotes, with ", \ and control characters escaped; UTF-8 is
// passed as it is, and each stretch of bytes that is not (a file name's byte
// 0xFF) becomes U+FFFD, so that the JSON is always valid UTF-8.
std::string JsonString(std::string_view text);

// The members of one JSON object, in the order added, each value already
// JSON text (from the functions above, or a nested Object()).
class TJsonMembers {
 public:
  TJsonMembers& Add(std::string_view key, std::string_view json);
  TJsonMembers& Add(const TJsonMembers& more);
  bool Empty() const { return text_.empty(); }
  // "\"a\": 1, \"b\": 2", on one line.
  const std::string& Text() const { return text_; }
  // {"a": 1, "b": 2}
  std::string Object() const { return "{" + text_ + "}"; }

 private:
  std::string text_;
};

}  // namespace tessaly
