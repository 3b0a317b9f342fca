// The system object, lock objects, the lock fallback and the render lock.

#include "engine/core/memory/dx9_system.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>
#include <cstdlib>
#include <thread>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/render_lock.h"
#include "engine/core/memory/system_call_back.h"
#include "pf/os/time.h"
#include "tests/engine/core/memory/fake_file_device.h"
#include "tests/engine/core/memory/system_fixture.h"

namespace {

using hxgl::CDX9CriticalSection;
using hxgl::CDX9System;

// A system arena that the test drives itself, released at the end.
struct RawSystemArena {
  // The memory is zero-filled and nothing is built in it here, so each test calls CreateSystem
  // itself, picks the parameters and can watch it fail.
  RawSystemArena() : arena(std::calloc(1, kSystemArenaSize)) {}
  ~RawSystemArena() {
    // The system object lies inside the arena, so it has to go before the memory does; freed
    // first, the arena would leave the global pointer aimed at released memory. This also cleans
    // up after tests that never release their reference.
    ReleaseGlobalSystem();
    std::free(arena);
  }
  // A copy would hold the same pointer, and both destructors would free it.
  RawSystemArena(const RawSystemArena&) = delete;
  RawSystemArena& operator=(const RawSystemArena&) = delete;
  void* arena;
};

// The configuration asks for a device; the fake's entry points make it.
SystemParams Params(int32_t flags, int32_t fileRecords = 10) {
  SystemParams params;
  const FileDeviceConfig config{flags, fileRecords, 0, 1, 0, 0};
  CopySystemParams(&params, &config);
  // The entry points are kept apart from the configuration, so a test can set them back to null
  // and still ask for a device through the flags.
  params.fileDevice = FakeFileDevice::Hooks();
  return params;
}

// ------------------------------------------------------------- creation ---

TEST(SystemObject, SecondCreateReturnsTheSameObjectWithCountTwo) {
  RawSystemArena raw;
  const SystemParams params = Params(0);
  CDX9System* first = CreateSystem(&params, raw.arena);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetRefCount(), 1);
  EXPECT_EQ(hxgl::GetGlobalSystem(), first);
  // A further create takes a reference on the existing object instead of building another, so
  // every create needs its own Release. The count goes 2, 1, 0, and the global pointer is cleared
  // only at 0.
  CDX9System* second = CreateSystem(&params, raw.arena);
  EXPECT_EQ(second, first);
  EXPECT_EQ(first->GetRefCount(), 2);
  EXPECT_EQ(first->Release(), 1);
  EXPECT_EQ(hxgl::GetGlobalSystem(), first);
  EXPECT_EQ(first->Release(), 0);
  EXPECT_EQ(hxgl::GetGlobalSystem(), nullptr);
}

TEST(SystemObject, LivesAtTheTopOfItsArenaWithTheAllocatorBelow) {
  RawSystemArena raw;
  const SystemParams params = Params(0);
  CDX9System* system = CreateSystem(&params, raw.arena);
  ASSERT_NE(system, nullptr);
  auto* base = static_cast<uint8_t*>(raw.arena);
  auto* object = reinterpret_cast<uint8_t*>(system);
  // The object may end up to 64 bytes short of the arena's end, but the next check forbids it to
  // reach past it.
  EXPECT_GE(object, base + kSystemArenaSize - sizeof(CDX9System) - 64);
  EXPECT_LE(object + sizeof(CDX9System), base + kSystemArenaSize);
  hxgl::IMemoryAllocator* allocator = system->GetAllocator();
  EXPECT_EQ(allocator, system->GetEmbeddedAllocator());
  EXPECT_TRUE(allocator->IsThreadSafe());
  // The object and all bookkeeping together may cost the heap less than 4096 bytes of the arena.
  EXPECT_GT(allocator->GetHeapSize(), kSystemArenaSize - 4096);
  auto* p = static_cast<uint8_t*>(allocator->Alloc(1 << 20, kGameWorkTag));
  ASSERT_NE(p, nullptr);
  EXPECT_GE(p, base);
  // The block has to end at or below the object: a heap that overlapped it would let a client's
  // writes destroy the system, the embedded allocator included.
  EXPECT_LE(p + (1 << 20), object);
  allocator->Free(p);
}

TEST(SystemObject, NoArenaNoObject) {
  EXPECT_EQ(CreateSystem(nullptr, nullptr), nullptr);
  EXPECT_EQ(hxgl::GetGlobalSystem(), nullptr);
}

TEST(SystemObject, DefaultParametersAskForTheStandardDevice) {
  SystemParams params;
  // A null configuration selects the defaults; their flags, 0x20007, are the value the device
  // tests below pass explicitly.
  CopySystemParams(&params, nullptr);
  EXPECT_EQ(params.config.flags, 0x20007);
  EXPECT_EQ(params.config.fileRecords, 5);
  EXPECT_EQ(params.config.mountEntries, 0);
  EXPECT_EQ(params.config.threadPriority, 1);
  EXPECT_EQ(params.shared, nullptr);
}

TEST(SystemObject, TimerFallsBackTo1000WithoutAHighResolutionCounter) {
  for (bool available : {false, true}) {
    SCOPED_TRACE(available);
    RawSystemArena raw;
    // The switch is global and has to be set before creation. It is put back right after, ahead of
    // the assertion, so a failed assertion can't leave it off for later tests. That the fallback
    // is still expected afterwards shows the choice is made once, at creation.
    pf::os::SetHighResolutionAvailable(available);
    const SystemParams params = Params(0);
    CDX9System* system = CreateSystem(&params, raw.arena);
    pf::os::SetHighResolutionAvailable(true);
    ASSERT_NE(system, nullptr);
    // Both the high-resolution counter and the processor's time stamp counter are needed. On a
    // machine without the latter, the pass with `available` true expects the fallback too.
    if (!available || !system->HasTimeStampCounter()) {
      EXPECT_FALSE(system->HasHighResolutionTimer());
      EXPECT_EQ(system->GetTimerFrequency(), kFallbackTimerFrequency);
    } else {
      EXPECT_TRUE(system->HasHighResolutionTimer());
      EXPECT_EQ(system->GetTimerFrequency(), pf::os::kQpcFrequency);
    }
  }
}

// ---------------------------------------------------------- file device ---

TEST(SystemObject, FlagsZeroMakeNoFileDevice) {
  RawSystemArena raw;
  // The fake is one object shared by all tests, so what an earlier test recorded has to be cleared
  // first.
  FakeFileDevice::Get().Reset();
  const SystemParams params = Params(0);
  CDX9System* system = CreateSystem(&params, raw.arena);
  ASSERT_NE(system, nullptr);
  EXPECT_EQ(system->GetFileDevice(), nullptr);
  // The entry points are installed here, so a null block shows that the zero flags alone kept the
  // device from being made.
  EXPECT_EQ(FakeFileDevice::Get().block, nullptr);
}

TEST(SystemObject, BuildsTheDeviceInItsOwnBlockAndShutsItDownOnDestroy) {
  RawSystemArena raw;
  FakeFileDevice& device = FakeFileDevice::Get();
  device.Reset();
  const SystemParams params = Params(0x20007);
  CDX9System* system = CreateSystem(&params, raw.arena);
  ASSERT_NE(system, nullptr);
  ASSERT_NE(system->GetFileDevice(), nullptr);
  EXPECT_EQ(device.createdSize, device.requiredSize + kFileDeviceExtraBytes);
  EXPECT_EQ(device.createdFlags, 0x20007);
  // The device's block is the only one under this tag: the system object itself sits above the
  // heap and is not counted, unlike in an outside allocator.
  EXPECT_EQ(system->GetAllocator()->GetUsedSizeByTag(ALLOC_KIND_SYSTEM),
            system->GetAllocator()->GetBlockSize(device.block));
  ASSERT_EQ(device.currentDirectories.size(), 1u);
  EXPECT_EQ(device.currentDirectories[0], "G:\\");
  // This drops the only reference and destroys the system, so what follows reads the fake's
  // counters and no longer touches `system`.
  system->Release();
  EXPECT_EQ(device.shutdowns, 2);
  EXPECT_EQ(device.lockDeletes, 1);
  EXPECT_EQ(hxgl::GetGlobalSystem(), nullptr);
}

TEST(SystemObject, SlashNamingPutsASlashBeforeTheDrive) {
  RawSystemArena raw;
  FakeFileDevice::Get().Reset();
  // Only bit 0x10000 differs from the 0x20007 of the previous test, and it turns "G:\" into "/G\".
  const SystemParams params = Params(0x30007);
  ASSERT_NE(CreateSystem(&params, raw.arena), nullptr);
  ASSERT_EQ(FakeFileDevice::Get().currentDirectories.size(), 1u);
  EXPECT_EQ(FakeFileDevice::Get().currentDirectories[0], "/G\\");
}

// Each case breaks one step of making the device: finding the entry points, getting memory, or the
// create call itself. The other values are harmless, so the failure comes from the step named.
struct DeviceFailureCase {
  const char* name;
  bool hooksInstalled;
  uint32_t requiredSize;
  int32_t createResult;
};

TEST(SystemObject, ADeviceThatCannotBeMadeFailsTheWholeCreation) {
  const DeviceFailureCase cases[] = {
      {"no file device linked in", false, 1000, 0},
      {"no memory for the device", true, 0xFFFFF000u, 0},
      {"device creation fails", true, 1000, -17},
  };
  for (const DeviceFailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    RawSystemArena raw;
    FakeFileDevice& device = FakeFileDevice::Get();
    device.Reset();
    device.requiredSize = c.requiredSize;
    device.createResult = c.createResult;
    SystemParams params = Params(0x20007);
    if (!c.hooksInstalled) params.fileDevice = nullptr;
    EXPECT_EQ(CreateSystem(&params, raw.arena), nullptr);
    EXPECT_EQ(hxgl::GetGlobalSystem(), nullptr);
    // A device that never came into being must not be shut down, not even when its create call ran
    // and returned -17.
    EXPECT_EQ(device.shutdowns, 0);
  }
}

// ---------------------------------------------------- outside allocator ---

TEST(SystemObject, OutsideAllocatorMustBeThreadSafe) {
  void* arena = std::calloc(1, 1 << 20);
  hxgl::CMemoryAllocator plain;
  ASSERT_TRUE(plain.InitOver(arena, 1 << 20));
  const SystemParams params = Params(0);
  EXPECT_EQ(CreateSystemInAllocator(&plain, &params), nullptr);
  EXPECT_EQ(hxgl::GetGlobalSystem(), nullptr);
  // The refusal leaves no block behind in the rejected allocator.
  EXPECT_EQ(plain.GetUsedBlockCount(), 0);
  EXPECT_EQ(CreateSystemInAllocator(nullptr, &params), nullptr);

  {
    // Without a system there is no lock object yet: the allocator is
    // serialised by the global resource lock's stand-in.
    hxgl::CExclusiveSafeMemoryAllocator safe(nullptr);
    // The same arena can be laid out afresh because `plain` holds no blocks in it. The enclosing
    // scope ends this allocator before the arena is freed.
    ASSERT_TRUE(safe.InitOver(arena, 1 << 20));
    CDX9System* system = CreateSystemInAllocator(&safe, &params);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->GetAllocator(), &safe);
    // Here the system object is itself a block of the outside allocator, so its size counts under
    // the system tag.
    EXPECT_GE(safe.GetUsedSizeByTag(ALLOC_KIND_SYSTEM), sizeof(CDX9System));
    EXPECT_EQ(system->GetEmbeddedAllocator()->GetHeapSize(), 0u);  // not set up
    // Lock objects now come from the outside allocator.
    CDX9CriticalSection* lock = CDX9CriticalSection::Create(system);
    ASSERT_NE(lock, nullptr);
    // One block is the system object and the other the lock; flags of 0 mean there is no device
    // block.
    EXPECT_EQ(safe.GetUsedBlockCount(), 2);
    lock->Release();
    EXPECT_EQ(CreateSystemInAllocator(&safe, &params), system);  // shares
    EXPECT_EQ(system->GetRefCount(), 2);
    system->Release();
    // The second release balances the shared create above; it destroys the system and returns its
    // block, which leaves the count at 0.
    system->Release();
    EXPECT_EQ(hxgl::GetGlobalSystem(), nullptr);
    EXPECT_EQ(safe.GetUsedBlockCount(), 0);
  }
  std::free(arena);
}

// ---------------------------------------------------------- lock objects ---

// ------------------------------------------------------------ callbacks ---

// Logs its name; optionally unregisters another callback when it runs.
class LoggingCallBack : public hxgl::CSystemCallBack {
 public:
  LoggingCallBack(char name, std::string* log) : name_(name), log_(log) {}
  // The names appended to the shared string record the order of the calls. Dropping goes through
  // the global pointer, so that pointer must still be set while callbacks run, even during the
  // last Release.
  void OnRelease() override {
    *log_ += name_;
    if (drop != nullptr) hxgl::GetGlobalSystem()->UnregisterCallBack(drop);
  }
  hxgl::CSystemCallBack* drop = nullptr;

 private:
  char name_;
  std::string* log_;
};

TEST(SystemCallBacks, RegisteredOnceAndCalledLastFirstOnDestroy) {
  RawSystemArena raw;
  const SystemParams params = Params(0);
  CDX9System* system = CreateSystem(&params, raw.arena);
  ASSERT_NE(system, nullptr);
  std::string log;
  LoggingCallBack a('a', &log), b('b', &log), c('c', &log);
  EXPECT_FALSE(system->RegisterCallBack(nullptr));
  EXPECT_TRUE(system->RegisterCallBack(&a));
  EXPECT_FALSE(system->RegisterCallBack(&a));  // once only
  EXPECT_TRUE(system->RegisterCallBack(&b));
  EXPECT_TRUE(system->RegisterCallBack(&c));
  EXPECT_TRUE(system->UnregisterCallBack(&b));
  EXPECT_FALSE(system->UnregisterCallBack(&b));
  EXPECT_EQ(system->GetCallBackCount(), 2u);
  // Running the callbacks does not unregister them. With b gone the list is a, c, and going
  // backwards gives "ca".
  system->RunReleaseCallBacks();
  EXPECT_EQ(log, "ca");
  // A callback that drops a later one in the order keeps it from running.
  c.drop = &a;
  // c runs first and removes a before its turn, so this pass adds only "c" to "ca". The list is
  // then just c; b is registered after it and so runs before it in the final "bc".
  system->RunReleaseCallBacks();
  EXPECT_EQ(log, "cac");
  EXPECT_TRUE(system->RegisterCallBack(&b));
  log.clear();
  system->Release();  // the last reference: callbacks run before tear-down
  EXPECT_EQ(log, "bc");
}

TEST(SystemCallBacks, AFullListRefusesMore) {
  SystemArena arena;
  std::string log;
  std::vector<std::unique_ptr<LoggingCallBack>> all;
  // The loop makes one callback more than the list holds: all but the last are accepted, and the
  // last is refused.
  for (uint32_t i = 0; i <= CDX9System::kMaxCallBacks; ++i) {
    all.push_back(std::make_unique<LoggingCallBack>('x', &log));
    EXPECT_EQ(arena.system()->RegisterCallBack(all.back().get()), i < CDX9System::kMaxCallBacks);
  }
  // The callbacks and the log are destroyed before `arena`, which was declared first. Left
  // registered, they would be called after their end when the system is torn down. Unregistering
  // the refused one changes nothing.
  for (auto& callback : all) arena.system()->UnregisterCallBack(callback.get());
  EXPECT_EQ(arena.system()->GetCallBackCount(), 0u);
}

TEST(LockObjects, CreatedWithOneReferenceFromTheSystemAllocator) {
  SystemArena system;
  hxgl::IMemoryAllocator* allocator = system.system()->GetAllocator();
  // The fixture's system may already hold blocks under this tag, so the test compares with a
  // starting value rather than with 0.
  const uint32_t before = allocator->GetUsedSizeByTag(ALLOC_KIND_SYSTEM);
  CDX9CriticalSection* lock = CDX9CriticalSection::Create(system.system());
  ASSERT_NE(lock, nullptr);
  EXPECT_TRUE(lock->IsSafe());
  EXPECT_EQ(lock->GetRefCount(), 1);
  EXPECT_GT(allocator->GetUsedSizeByTag(ALLOC_KIND_SYSTEM), before);
  lock->Enter();
  // Each Enter needs its own Leave; a lock that was not recursive would hang the test here.
  lock->Enter();  // recursive
  lock->Leave();
  lock->Leave();
  EXPECT_EQ(lock->AddRef(), 2);
  EXPECT_EQ(lock->Release(), 1);
  EXPECT_EQ(lock->Release(), 0);
  EXPECT_EQ(allocator->GetUsedSizeByTag(ALLOC_KIND_SYSTEM), before);
  EXPECT_EQ(CDX9CriticalSection::Create(nullptr), nullptr);
}

TEST(LockObjects, EnsureLockCreatesOnceAndReleaseAndClearDropsIt) {
  SystemArena system;
  CDX9CriticalSection* lock = nullptr;
  ASSERT_TRUE(EnsureLock(&lock));
  CDX9CriticalSection* first = lock;
  ASSERT_TRUE(EnsureLock(&lock));
  EXPECT_EQ(lock, first);
  // The second EnsureLock found the pointer set and took no reference, so a single ReleaseAndClear
  // is enough to destroy the lock.
  EXPECT_EQ(lock->GetRefCount(), 1);
  ReleaseAndClear(&lock);
  EXPECT_EQ(lock, nullptr);
  ReleaseAndClear(&lock);  // already clear
}

TEST(LockObjects, WithoutALockObjectTheGlobalResourceLockIsTaken) {
  SystemArena system;
  CDX9CriticalSection* own = CDX9CriticalSection::Create(system.system());
  ASSERT_NE(own, nullptr);
  struct Case {
    CDX9CriticalSection* lock;
    bool globalHeld;
  };
  for (const Case& c : {Case{nullptr, true}, Case{own, false}}) {
    EnterLockOrGlobal(c.lock);
    std::atomic<bool> globalFree{false};
    // The probe needs a thread of its own, because a critical section lets its owner in again and
    // would look free from here. TryEnter keeps it from blocking while the lock is held, and
    // whatever it takes it leaves on the same thread.
    std::thread probe([&] {
      pf::os::CCriticalSection& global = hxgl::GetGlobalResourceLock();
      globalFree = global.TryEnter();
      if (globalFree) global.Leave();
    });
    probe.join();
    EXPECT_EQ(globalFree.load(), !c.globalHeld);
    LeaveLockOrGlobal(c.lock);
  }
  // The lock's memory comes from the system's allocator, so it is released while the fixture still
  // stands.
  own->Release();
}

TEST(LockObjects, ScopedGuardHoldsTheChosenLockOnlyForItsScope) {
  SystemArena system;
  CDX9CriticalSection* own = CDX9CriticalSection::Create(system.system());
  ASSERT_NE(own, nullptr);
  // Whether another thread can take `lock` (the global resource lock for
  // null) at this moment.
  const auto freeElsewhere = [](CDX9CriticalSection* lock) {
    std::atomic<bool> free{false};
    std::thread probe([&] {
      if (lock != nullptr) {
        free = lock->TryEnter();
        if (free) lock->Leave();
      } else {
        pf::os::CCriticalSection& global = hxgl::GetGlobalResourceLock();
        free = global.TryEnter();
        if (free) global.Leave();
      }
    });
    probe.join();
    return free.load();
  };
  // The cast gives both list elements the same pointer type, which the braced list needs for its
  // type to be deduced.
  for (CDX9CriticalSection* lock : {static_cast<CDX9CriticalSection*>(nullptr), own}) {
    {
      LockOrGlobalScope hold(lock);
      EXPECT_FALSE(freeElsewhere(lock)) << (lock == nullptr ? "global" : "own");
      // For null the scope holds the global lock, so false is expected on both sides; for `own`
      // the global lock must stay free, so both are true.
      EXPECT_EQ(freeElsewhere(nullptr), lock != nullptr) << "the other lock stays free";
    }
    EXPECT_TRUE(freeElsewhere(lock)) << "left at the end of the scope";
  }
  own->Release();
}

// ----------------------------------------------------------- render lock ---

TEST(RenderLock, DoesNothingWhileItDoesNotExist) {
  // With no render lock made yet, both calls must simply return.
  LockRender();
  UnlockRender();
  {
    SystemArena system;
    ASSERT_TRUE(CreateRenderLock());
    LockRender();
    std::atomic<bool> taken{false};
    std::thread drawer([&] {
      LockRender();
      taken = true;
      UnlockRender();
    });
    // The other thread cannot get past LockRender until it is left.
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    // The yields only give the drawer time to reach the lock. If it is slow to start, the check
    // passes without proving much, but it can't fail wrongly.
    EXPECT_FALSE(taken.load());
    // The lock has to be left before the join, or the two threads would wait for each other
    // forever.
    UnlockRender();
    drawer.join();
    EXPECT_TRUE(taken.load());
    // The render lock is made from the system object, so it goes before the fixture does;
    // afterwards the calls do nothing again.
    DestroyRenderLock();
    LockRender();
    UnlockRender();
  }
  EXPECT_FALSE(CreateRenderLock());  // no system object: nothing to make it from
  LockRender();
  UnlockRender();
}

TEST(RenderLock, AScopeHoldsItUntilTheScopeEnds) {
  SystemArena system;
  ASSERT_TRUE(CreateRenderLock());
  std::atomic<bool> left{false};
  std::atomic<bool> sawLeft{false};
  // The thread is declared outside the scope so that it can be joined after the lock is left;
  // joining inside would deadlock.
  std::thread drawer;
  {
    const RenderLockScope scope;
    // The drawer starts only once the scope holds the lock, so it can't get in first. It reads
    // `left` under the lock: true means it waited for the scope's end, false that the lock was not
    // held that long.
    drawer = std::thread([&] {
      LockRender();
      sawLeft = left.load();
      UnlockRender();
    });
    for (int i = 0; i < 1000; ++i) std::this_thread::yield();
    left = true;
  }
  drawer.join();
  EXPECT_TRUE(sawLeft.load());
  DestroyRenderLock();
}

}  // namespace
