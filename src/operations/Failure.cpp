/*
 * Sorts a caught exception into a kind, a message and the system's reason, and joins these into
 * one sentence. FailureOf rethrows the exception to find its type, and FailureText passes the
 * outcome on to Sentence.
 */
#include "operations/Failure.h"

#include <new>
#include <stdexcept>

#include "engine/CryptEngine.h"
#include "operations/Progress.h"
#include "platform/Error.h"

namespace tessaly {

std::string TFailure::Sentence() const {
  if (Reason.empty()) return Message;
  // The message's own full stop gives way to the reason's.
  std::string text = Message;
  // "Cannot open file a.bmp." loses its stop here, so that ": " and the reason can follow.
  if (!text.empty() && text.back() == '.') text.pop_back();
  text += ": " + Reason;
  return DisplayText(text);
}

TFailure FailureOf(std::exception_ptr error) noexcept {
  using K = TFailure::TKind;
  TFailure f;
  try {
    try {
      // error must not be null, which rethrow_exception does not allow. The handlers copy text and
      // may themselves throw; the outer try catches that and so keeps the noexcept promise.
      std::rethrow_exception(error);
    } catch (const EPlatformError& e) {
      f.Kind = e.Message() == msg::kOutOfMemory ? K::OutOfMemory : K::System;
      f.Message = DisplayText(e.Message());
      f.Reason = e.Reason();
      f.ErrorNumber = e.ErrorNumber();
    } catch (const ERefused& e) {
      f.Kind = K::Refused;
      f.Message = e.Message();
    } catch (const ECancelled& e) {
      f.Kind = K::Cancelled;
      f.Message = e.what();
    } catch (const std::bad_alloc&) {
      f.Kind = K::OutOfMemory;
      f.Message = DisplayText(msg::kOutOfMemory);
    } catch (const std::exception& e) {
      // Kind keeps its default, Internal.
      f.Message = e.what();
    } catch (...) {
      f.Message = DisplayText(msg::kInternalError);
    }
  } catch (...) {
    // Memory ran out while the text was copied: the shortest text there is.
    f = TFailure();
    f.Kind = K::OutOfMemory;
  }
  return f;
}

std::string FailureText(std::exception_ptr error) { return FailureOf(error).Sentence(); }

}  // namespace tessaly
