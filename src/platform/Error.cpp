#include "platform/Error.h"

#include <system_error>

namespace tessaly {
namespace msg {

const char* const kBitmapInvalid = "Bitmap image is not valid";
const char* const kStreamRead = "Stream read error";
const char* const kUnableToInsert = "Unable to insert a line";
const char* const kOutOfMemory = "Out of memory";
const char* const kInternalError = "Internal error";

std::string CannotOpenFile(const std::string& fileName) { return "Cannot open file " + fileName; }
std::string CannotCreateFile(const std::string& fileName) { return "Cannot create file " + fileName; }
std::string ListIndexOutOfBounds(std::int64_t index) {
  return "List index out of bounds (" + std::to_string(index) + ")";
}
std::string InvalidInteger(const std::string& text) { return "'" + text + "' is not a valid integer value"; }

}  // namespace msg

std::string DisplayText(const std::string& message) {
  // Compare as unsigned bytes so that a name ending in a non-ASCII character
  // (UTF-8 bytes above 0x7F) also gets its full stop.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > static_cast<unsigned char>('.'))
    return message + ".";
  return message;
}

std::string DisplayText(const std::string& message, const std::string& reason) {
  return DisplayText(reason.empty() ? message : message + ": " + reason);
}

std::string SystemReason(int errorNumber) { return std::generic_category().message(errorNumber); }

}  // namespace tessaly
