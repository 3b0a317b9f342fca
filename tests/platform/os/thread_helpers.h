#pragma once
// Helpers for the thread, wait and sync tests: run a lambda on a CThread,
// wait for a condition with a bound that only turns a hang into a failure,
// and keep the clock real for tests whose waits have finite time-outs.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "pf/os/thread.h"
#include "pf/os/time.h"
#include "platform/os/internal.h"

namespace pf::os::test {

// Long enough never to end a correct wait, short enough that a lost wake-up
// fails the test instead of hanging it.
inline constexpr uint32_t kHangMs = 30'000;

// Polls `done` until it holds or kHangMs of host time have passed.
template <typename Pred>
bool SpinUntil(Pred done) {
  const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(kHangMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > limit) return false;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

// A CThread running `body`. The body object lives in the Runner, which must
// outlive the thread (Join does that).
class Runner {
 public:
  explicit Runner(std::function<uint32_t()> body, bool suspended = false,
                  uint32_t stackBytes = 0x20000)
      : body_(std::move(body)) {
    thread_ = CThread::Create(&Runner::Entry, this, stackBytes, suspended);
  }
  ~Runner() {
    if (thread_) {
      Join();
      thread_->Release();
    }
  }
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  CThread* Thread() const { return thread_; }
  // True when the thread ended within kHangMs.
  bool Join() { return thread_ && thread_->Wait(kHangMs) == kWaitObject0; }

 private:
  static uint32_t Entry(void* self) { return static_cast<Runner*>(self)->body_(); }
  std::function<uint32_t()> body_;
  CThread* thread_ = nullptr;
};

// Tests of blocking calls run on the real clock with every switch off,
// whatever an earlier test left behind.
class RealClockTest : public ::testing::Test {
 protected:
  void SetUp() override { internal::ResetClock(ClockMode::kReal); }
  void TearDown() override { internal::ResetClock(ClockMode::kReal); }
};

}  // namespace pf::os::test
