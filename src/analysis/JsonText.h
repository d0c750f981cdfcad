// JSON values as every report of the command line writes them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tessaly {

// The shortest text that reads back as the same double, 0 for -0; null for
// NaN and infinities, which JSON cannot carry.
std::string JsonNumber(double v);
std::string JsonNumber(const std::optional<double>& v);
// text in double quotes, with ", \ and control characters escaped; bytes from
// 0x80 up are passed as they are.
std::string JsonString(std::string_view text);

}  // namespace tessaly
