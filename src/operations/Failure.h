// Any failure of an operation as the user reads it, the same in every front
// end: the command line, a batch line, the program's message and Python's
// exception all come from here.
#pragma once

#include <exception>
#include <string>

namespace tessaly {

struct TFailure {
  enum class TKind {
    Refused,      // the request cannot be carried out as given (ERefused)
    System,       // the system or a file failed (EPlatformError)
    OutOfMemory,  // memory ran out
    Cancelled,    // stopped on request (ECancelled)
    Internal,     // anything else: a fault of the program
  };
  TKind Kind = TKind::Internal;
  // What failed, as the error display shows it ("Cannot open file a.bmp.").
  std::string Message;
  // The system's word on it ("No such file or directory"), empty when none.
  std::string Reason;
  // The errno behind Reason, 0 when the failure was not the system's.
  int ErrorNumber = 0;

  // Message and Reason as one sentence: "Cannot open file a.bmp: No such
  // file or directory."
  std::string Sentence() const;
};

// The failure an exception stands for; never throws.
TFailure FailureOf(std::exception_ptr error) noexcept;
// FailureOf(error).Sentence().
std::string FailureText(std::exception_ptr error);

}  // namespace tessaly
