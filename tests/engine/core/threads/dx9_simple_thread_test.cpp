/*
 * These tests check a reference-counted thread object that is created waiting and calls its
 * callback only once its start event is set. The creator and the running thread each hold a
 * reference, so either may let go first and the last one frees the block. Most tests keep their
 * reference, set the event, wait on the thread handle and then release. Block counts show that
 * neither a finished thread nor a refused creation leaves memory behind.
 */
#include "engine/core/threads/dx9_simple_thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "engine/core/memory/i_memory_allocator.h"
#include "pf/os/sync.h"
#include "pf/os/thread.h"
#include "pf/os/wait.h"
#include "tests/engine/core/threads/counted_system_env.h"
#include "tests/engine/core/threads/thread_test_env.h"

namespace {

using hxgl::CDX9SimpleThread;

// What the callback saw, written on the new thread and read after it ended.
struct Seen {
  std::atomic<int32_t> calls{0};
  CDX9SimpleThread* thread = nullptr;
  std::string threadName;
};

uint32_t Record(CDX9SimpleThread* thread, void* userData) {
  Seen* seen = static_cast<Seen*>(userData);
  seen->thread = thread;
  seen->threadName = pf::os::CurrentThreadName();
  // The count goes up last, so whoever sees the new value also sees the thread pointer and name
  // written before it.
  seen->calls.fetch_add(1);
  // The callback's return value becomes the exit code of the thread, which a test reads back from
  // the handle.
  return 0x1234;
}

class SimpleThreadTest : public ThreadTestEnv {
 protected:
  // Lets the thread run and waits for it to end.
  static void RunToEnd(CDX9SimpleThread* thread) {
    // The caller must still hold its reference here, since the event and the handle are reached
    // through the thread object.
    thread->GetStartEvent()->Set();
    ASSERT_EQ(pf::os::WaitOne(thread->GetHandle(), pf::os::kInfinite), pf::os::kWaitObject0);
  }
};

TEST_F(SimpleThreadTest, RunsTheCallbackOnlyAfterTheStartEvent) {
  const int32_t before = SystemBlocks();
  Seen seen;
  CDX9SimpleThread* thread = CDX9SimpleThread::Create(3, system(), &Record, &seen, 0x8000, "Worker");
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(thread->GetUserData(), &seen);
  EXPECT_NE(thread->GetThreadId(), 0u);
  // The handle is signalled only when the thread ends, so a timeout shows that it is still waiting
  // for its start event.
  EXPECT_EQ(thread->GetHandle()->Wait(20), pf::os::kWaitTimeout);
  EXPECT_EQ(seen.calls.load(), 0);

  RunToEnd(thread);
  EXPECT_EQ(seen.calls.load(), 1);
  EXPECT_EQ(seen.thread, thread);
  EXPECT_EQ(thread->GetHandle()->ExitCode(), 0x1234u);
  // The running thread has dropped its reference; ours is the last.
  EXPECT_EQ(thread->GetRefCount(), 1);
  EXPECT_EQ(thread->Release(), 0);
  EXPECT_EQ(SystemBlocks(), before);
}

TEST_F(SimpleThreadTest, PriorityIndexesMapToThePlatformPriorities) {
  // Index 3 is normal priority and its neighbours go in steps of one, but the two ends jump to -15
  // and 15, the idle and time-critical levels of Win32.
  static constexpr int kExpected[CDX9SimpleThread::kPriorityIndexCount] = {-15, -2, -1, 0, 1, 2, 15};
  for (int32_t index = 0; index < CDX9SimpleThread::kPriorityIndexCount; ++index) {
    SCOPED_TRACE(index);
    Seen seen;
    CDX9SimpleThread* thread = CDX9SimpleThread::Create(index, system(), &Record, &seen, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->GetHandle()->Priority(), kExpected[index]);
    // The thread must end within the pass because it writes to seen, which is local to it.
    RunToEnd(thread);
    thread->Release();
  }
}

TEST_F(SimpleThreadTest, NamesAreStoredWholeAfterTheObject) {
  struct Case {
    const char* name;
    const char* stored;
    uint64_t extraBytes;
  };
  // The name is stored with its terminator, so 16 characters need 17 bytes and 31 need 32. Without
  // a name no bytes are added, yet GetName still returns an empty string and not null.
  static constexpr Case kCases[] = {
      {"WORKTHREADMGR::5", "WORKTHREADMGR::5", 17},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", "ABCDEFGHIJKLMNOPQRSTUVWXYZabcde", 32},  // 31 characters
      {nullptr, "", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(CDX9SimpleThread::ObjectSize(c.name), sizeof(CDX9SimpleThread) + c.extraBytes);
    Seen seen;
    CDX9SimpleThread* thread = CDX9SimpleThread::Create(3, system(), &Record, &seen, 0, c.name);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(thread->IsNamed(), c.name != nullptr);
    EXPECT_STREQ(thread->GetName(), c.stored);
    EXPECT_GE(system()->GetAllocator()->GetBlockSize(thread), sizeof(CDX9SimpleThread) + c.extraBytes);
    RunToEnd(thread);
    // The thread carries its name before the callback runs.
    EXPECT_EQ(seen.threadName, c.stored);
    thread->Release();
  }
}

// Each row has one bad argument. Seven priority indexes exist, 0 to 6, so 7 and -1 are the nearest
// values outside the range.
TEST_F(SimpleThreadTest, RefusesBadArgumentsLeavingNothingBehind) {
  struct Case {
    const char* what;
    int32_t priorityIndex;
    bool withSystem;
    CDX9SimpleThread::Callback callback;
  };
  static constexpr Case kCases[] = {
      {"priority index 7", 7, true, &Record},
      {"priority index -1", -1, true, &Record},
      {"no callback", 3, true, nullptr},
      {"no system", 3, false, &Record},
  };
  const int32_t before = SystemBlocks();
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Seen seen;
    EXPECT_EQ(CDX9SimpleThread::Create(c.priorityIndex, c.withSystem ? system() : nullptr, c.callback,
                                       &seen, 0, "Refused"),
              nullptr);
    EXPECT_EQ(SystemBlocks(), before);
  }
}

// A creator that drops its reference at once must not pull the object from
// under the thread that is about to run.
TEST_F(SimpleThreadTest, CallerMayReleaseBeforeTheThreadRuns) {
  const int32_t before = SystemBlocks();
  Seen seen;
  for (int32_t round = 0; round < 300; ++round) {
    CDX9SimpleThread* thread = CDX9SimpleThread::Create(3, system(), &Record, &seen, 0, "Early");
    ASSERT_NE(thread, nullptr);
    // Fetched before the release, because afterwards the test has no reference of its own through
    // which to use the thread object.
    pf::os::CEvent* start = thread->GetStartEvent();
    // The 1 left over is the reference of the waiting thread, which keeps the object and its start
    // event alive for the Set below.
    EXPECT_EQ(thread->Release(), 1);
    start->Set();
    // With its reference gone the test cannot wait on the handle, so it polls until the block
    // count shows that the thread has ended and freed its object.
    ASSERT_TRUE(WaitUntil([&] { return SystemBlocks() == before; })) << "round " << round;
    EXPECT_EQ(seen.calls.load(), round + 1);
  }
}

// The thread object is one block of the system allocator, tagged as a system
// object and sized for its inline name; without room for it nothing is made.
class SimpleThreadAllocationTest : public CountedSystemEnv {};

TEST_F(SimpleThreadAllocationTest, TakesOneTaggedBlockAndNothingWhenRefused) {
  const int32_t before = Blocks();
  Seen seen;
  // Makes the allocator turn down the next request. The second creation succeeds without a reset,
  // so the refusal covers just that one.
  allocator_.Refuse(1);
  EXPECT_EQ(CDX9SimpleThread::Create(3, system(), &Record, &seen, 0, "NoRoom"), nullptr);
  EXPECT_EQ(Blocks(), before);
  EXPECT_EQ(seen.calls.load(), 0);

  CDX9SimpleThread* thread = CDX9SimpleThread::Create(3, system(), &Record, &seen, 0, "Tagged");
  ASSERT_NE(thread, nullptr);
  EXPECT_EQ(Blocks(), before + 1);
  const AllocTag tag = allocator_.LastTag();
  EXPECT_EQ(tag.kind, 2u);
  EXPECT_EQ(tag.detail, 0u);
  // The size is exact here: the object plus 7 bytes, six letters and the terminator.
  EXPECT_EQ(allocator_.GetBlockSize(thread), CDX9SimpleThread::ObjectSize("Tagged"));
  thread->GetStartEvent()->Set();
  ASSERT_EQ(pf::os::WaitOne(thread->GetHandle(), pf::os::kInfinite), pf::os::kWaitObject0);
  EXPECT_EQ(seen.calls.load(), 1);
  // The thread has already ended and dropped its reference, so this release frees the block at
  // once and the count can be checked without polling.
  EXPECT_EQ(thread->Release(), 0);
  EXPECT_EQ(Blocks(), before);
}

}  // namespace
