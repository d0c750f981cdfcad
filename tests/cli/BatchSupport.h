// Reading the JSON lines of tessaly-cli batch in tests: a strict parser of
// the flat objects it writes (strings, numbers, true, false, null).
#pragma once

#include <cctype>
#include <map>
#include <sstream>
#include <string>

namespace tessaly::test {

// Each key with its value as written ("\"ok\"", "12", "null").
using JsonRecord = std::map<std::string, std::string>;

// A cursor moves once over the text: Object drives Take, String and Value, and each returns false
// at the first thing that does not fit. An instance parses one text, since the cursor is never set
// back.
class FlatJson {
 public:
  explicit FlatJson(const std::string& text) : s_(text) {}
  // At least one member is required, so {} is refused. A repeated key is refused too, because
  // emplace reports that it was already there.
  bool Object(JsonRecord& record) {
    if (!Take('{')) return false;
    do {
      std::string key, value;
      if (!String(key) || !Take(':') || !Value(value) || !record.emplace(Unescape(key), value).second) return false;
    } while (Take(','));
    return Take('}') && (Space(), i_ == s_.size());
  }
  static std::string Unescape(const std::string& quoted) {
    std::string text;
    for (std::size_t i = 1; i + 1 < quoted.size(); ++i) {
      if (quoted[i] != '\\') {
        text += quoted[i];
      } else if (quoted[++i] == 'u') {
        text += static_cast<char>(std::stoi(quoted.substr(i + 1, 4), nullptr, 16));
        i += 4;
      } else {
        text += quoted[i] == 'n' ? '\n' : quoted[i];
      }
    }
    return text;
  }

 private:
  void Space() {
    while (i_ < s_.size() && s_[i_] == ' ') ++i_;
  }
  // Moves on only when the character matches; the incremented index is never zero there, so it
  // counts as true.
  bool Take(char c) {
    Space();
    return i_ < s_.size() && s_[i_] == c && ++i_;
  }
  bool String(std::string& out) {
    Space();
    const std::size_t from = i_;
    if (i_ >= s_.size() || s_[i_++] != '"') return false;
    for (; i_ < s_.size() && s_[i_] != '"'; ++i_) {
      if (static_cast<unsigned char>(s_[i_]) < 0x20) return false;
      // Steps onto the escaped character, so that \" does not end the string.
      if (s_[i_] == '\\' && ++i_ < s_.size() && std::string("\"\\/bfnrtu").find(s_[i_]) == std::string::npos)
        return false;
    }
    if (i_++ >= s_.size()) return false;
    out = s_.substr(from, i_ - from);
    return true;
  }
  bool Value(std::string& out) {
    Space();
    if (i_ < s_.size() && s_[i_] == '"') return String(out);
    const std::size_t from = i_;
    while (i_ < s_.size() &&
           (std::isalnum(static_cast<unsigned char>(s_[i_])) || std::string("+-.").find(s_[i_]) != std::string::npos))
      ++i_;
    out = s_.substr(from, i_ - from);
    if (out == "true" || out == "false" || out == "null") return true;
    // A number must use up its whole token: 12 reaches the end, 12k does not. A nested object or
    // array leaves the token empty and is refused.
    std::istringstream number(out);
    double d;
    return !out.empty() && (number >> d) && number.eof();
  }

  // Only a reference: the text must outlive the parser.
  const std::string& s_;
  std::size_t i_ = 0;
};

inline bool ParseJsonObject(const std::string& line, JsonRecord& record) { return FlatJson(line).Object(record); }
inline std::string Unquoted(const std::string& value) { return FlatJson::Unescape(value); }

// The records of the lines, by their input; a line that does not parse is a failure.
inline std::map<std::string, JsonRecord> RecordsByInput(const std::string& lines) {
  std::map<std::string, JsonRecord> records;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) {
    JsonRecord record;
    EXPECT_TRUE(ParseJsonObject(line, record)) << line;
    // A later record for the same input replaces the earlier one, so the map's size counts
    // different inputs, not lines.
    if (record.count("input")) records[Unquoted(record["input"])] = record;
  }
  return records;
}

}  // namespace tessaly::test
