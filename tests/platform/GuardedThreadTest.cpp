#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>

#include "platform/Error.h"
#include "platform/GuardedThread.h"

using namespace tessaly;

// What a worker throws reaches the thread that waits for it, never
// std::terminate; memory running out there is "Out of memory".
TEST(GuardedThread, WhatTheBodyThrowsIsThrownByJoin) {
  const struct {
    const char* what;
    std::function<void()> body;
    std::string message;  // of the EPlatformError Join throws; "" for none
  } cases[] = {
      {"nothing", [] {}, ""},
      {"memory running out", [] { throw std::bad_alloc(); }, msg::kOutOfMemory},
      {"a platform error", [] { throw EPlatformError("Cannot create file x", "No space left on device"); },
       "Cannot create file x"},
  };
  for (const auto& c : cases) {
    TGuardedThread thread(c.body);
    std::string message = "";
    try {
      thread.Join();
    } catch (const EPlatformError& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, c.message) << c.what;
  }
  TGuardedThread other([] { throw std::logic_error("a bug"); });
  EXPECT_THROW(other.Join(), std::logic_error);
}

TEST(GuardedThread, AnErrorNotWaitedForIsDropped) {
  TGuardedThread thread([] { throw std::bad_alloc(); });
}
