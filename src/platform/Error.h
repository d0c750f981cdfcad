// The platform's one error type and the texts it carries.
#pragma once

#include <cstdint>
#include <exception>
#include <new>
#include <string>

namespace tessaly {

// An error raised by the platform services (bitmaps, record lists). It ends the
// running command; the shell shows Message() through DisplayText(). Reason()
// is the system's own word on a failed file operation ("No space left on
// device"), empty when there is none; a caller may show it on a second line.
// ErrorNumber() is the errno behind that word, 0 when the failure was not the
// system's (a script's caller tells a missing file from a damaged one by it).
class EPlatformError : public std::exception {
 public:
  explicit EPlatformError(std::string message, std::string reason = {}, int errorNumber = 0)
      : message_(std::move(message)), reason_(std::move(reason)), errorNumber_(errorNumber) {}
  const std::string& Message() const noexcept { return message_; }
  const std::string& Reason() const noexcept { return reason_; }
  int ErrorNumber() const noexcept { return errorNumber_; }
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
  std::string reason_;
  int errorNumber_ = 0;
};

// A request that cannot be carried out on what it was given (a command on
// these pictures, a mark with this payload or strength), refused before any
// work; its text is for the user.
class ERefused : public std::exception {
 public:
  explicit ERefused(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

// The message texts, exactly as the user sees them (before DisplayText).
namespace msg {
std::string CannotOpenFile(const std::string& fileName);    // "Cannot open file %s"
std::string CannotCreateFile(const std::string& fileName);  // "Cannot create file %s"
std::string ListIndexOutOfBounds(std::int64_t index);       // "List index out of bounds (%d)"
std::string InvalidInteger(const std::string& text);        // "'%s' is not a valid integer value"
extern const char* const kBitmapInvalid;                    // "Bitmap image is not valid"
extern const char* const kStreamRead;                       // "Stream read error"
extern const char* const kUnableToInsert;                   // "Unable to insert a line"
extern const char* const kOutOfMemory;                      // "Out of memory"
extern const char* const kInternalError;                    // "Internal error"
}  // namespace msg

// A fault of the program itself, neither the input's nor the system's:
// "Internal error", with what went wrong as the reason.
inline EPlatformError InternalError(std::string what) { return EPlatformError(msg::kInternalError, std::move(what)); }

// Runs f, turning memory running out into the platform error "Out of memory".
template <class F>
decltype(auto) GuardMemory(F&& f) {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    throw EPlatformError(msg::kOutOfMemory);
  }
}

// The error display's rule: the message with "." appended when its last
// character comes after "." in character order.
std::string DisplayText(const std::string& message);
// A failure as one sentence on one line: the message (as the error carries
// it, before DisplayText), then the system's or the library's word on it
// after a colon, ended as DisplayText ends it ("Cannot create file a.png:
// Permission denied.", "Stream read error: end of stream."). The message
// alone as DisplayText gives it when there is no reason.
std::string DisplayText(const std::string& message, const std::string& reason);

// The system's text for an errno value, e.g. "No space left on device".
std::string SystemReason(int errorNumber);

}  // namespace tessaly
