/*
 * Carries an exception from the new thread to the joining one through error_, which needs no lock
 * because it is read only after the join.
 */
#include "platform/GuardedThread.h"

#include <new>
#include <system_error>
#include <utility>

#include "platform/Error.h"

namespace tessaly {

TGuardedThread::TGuardedThread(std::function<void()> body) : body_(std::move(body)) {
  try {
    thread_ = std::thread([this] {
      try {
        body_();
      } catch (...) {
        error_ = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    throw EPlatformError(msg::kOutOfMemory);
  } catch (const std::bad_alloc&) {
    throw EPlatformError(msg::kOutOfMemory);
  }
}

TGuardedThread::~TGuardedThread() {
  // Destroying a std::thread that is still joinable calls std::terminate; after Join() there is
  // nothing left to wait for.
  if (thread_.joinable()) thread_.join();
}

void TGuardedThread::Join() {
  if (thread_.joinable()) thread_.join();
  if (!error_) return;
  // Emptied before the throw, so a second Join() returns quietly.
  const std::exception_ptr error = std::exchange(error_, nullptr);
  GuardMemory([&] { std::rethrow_exception(error); });
}

}  // namespace tessaly
