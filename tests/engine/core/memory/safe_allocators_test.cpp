// The thread-safe allocators and reference counts under contention.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "engine/core/memory/dx9_critical_section.h"
#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/memory_allocator.h"
#include "engine/core/memory/safe_memory_allocator.h"
#include "tests/engine/core/memory/system_fixture.h"

namespace {

// Several threads run random allocate, resize and free calls against one allocator, and each
// thread's own fill byte shows whether two blocks ever overlapped. RunContention starts the
// threads, joins them and expects the used size and block count back at zero, so the allocator
// handed to it must have nothing outstanding. The tests run it on the system allocator, on one
// that shares the system's allocator lock and on one given its own lock; the last test does the
// same for a reference count.
constexpr int kThreads = 4;
constexpr int kRounds = 4000;

// Each thread keeps a few blocks filled with its own byte and checks them
// before freeing: two threads handed the same bytes would see each
// other's fill.
void Hammer(hxgl::IMemoryAllocator* allocator, int seed, std::atomic<int>* faults) {
  std::mt19937 rng(static_cast<uint32_t>(seed));
  struct Block {
    uint8_t* p;
    uint32_t size;
  };
  std::vector<Block> mine;
  // The fill starts at 1, not 0, so memory that is still zeroed cannot pass for thread 0's own
  // bytes.
  const auto fill = static_cast<uint8_t>(seed + 1);
  for (int round = 0; round < kRounds; ++round) {
    // Rolls 0 to 3 allocate, 0 with 128-byte alignment; 4 and 5 resize; 6 and 7 check and free.
    // With 16 blocks held, 0 to 3 resize too, and with none held 4 to 7 do nothing.
    const uint32_t roll = static_cast<uint32_t>(rng() % 8);
    if (mine.size() < 16 && roll < 4) {
      const uint32_t size = 1 + static_cast<uint32_t>(rng() % 700);
      void* p = roll == 0 ? allocator->AllocAligned(size, 128, AllocTag{static_cast<uint32_t>(seed), 0})
                          : allocator->Alloc(size, AllocTag{static_cast<uint32_t>(seed), 0});
      if (p == nullptr) continue;
      std::memset(p, fill, size);
      mine.push_back({static_cast<uint8_t*>(p), size});
    } else if (!mine.empty() && roll < 6) {
      Block& b = mine[rng() % mine.size()];
      const uint32_t size = 1 + static_cast<uint32_t>(rng() % 900);
      void* p = allocator->Realloc(b.p, size, AllocTag{static_cast<uint32_t>(seed), 0});
      // A failed resize keeps the old pointer and size, so the old block is still checked and
      // freed later.
      if (p == nullptr) continue;
      b.p = static_cast<uint8_t*>(p);
      b.size = size;
      std::memset(p, fill, size);
    } else if (!mine.empty()) {
      const Block b = mine.back();
      mine.pop_back();
      for (uint32_t i = 0; i < b.size; ++i) {
        if (b.p[i] != fill) {
          ++*faults;
          break;
        }
      }
      allocator->Free(b.p);
    }
  }
  for (const Block& b : mine) allocator->Free(b.p);
}

void RunContention(hxgl::IMemoryAllocator* allocator) {
  std::atomic<int> faults{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) threads.emplace_back(Hammer, allocator, t, &faults);
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(allocator->GetUsedSize(), 0u);
  EXPECT_EQ(allocator->GetUsedBlockCount(), 0);
  // The counts and Verify are read after the joins, because the inner allocator has no locking of
  // its own.
  auto* inner = static_cast<hxgl::CMemoryAllocator*>(allocator->GetBaseAllocator());
  EXPECT_TRUE(inner->Verify());
  EXPECT_FALSE(inner->IsThreadSafe());
}

TEST(SafeAllocators, SystemAllocatorServesManyThreads) {
  SystemArena system;
  hxgl::IMemoryAllocator* allocator = system.system()->GetAllocator();
  EXPECT_TRUE(allocator->IsThreadSafe());
  RunContention(allocator);
}

TEST(SafeAllocators, SecondSafeAllocatorSharesTheAllocatorLock) {
  SystemArena system;
  void* arena = std::calloc(1, 4 << 20);
  hxgl::CSafeMemoryAllocator pictures;
  EXPECT_EQ(pictures.Alloc(16, kGameWorkTag), nullptr);  // not set up yet
  ASSERT_TRUE(pictures.InitOver(arena, 4 << 20));
  // Holding the system's allocator lock keeps every safe allocator out.
  system.system()->GetAllocatorLock().Enter();
  std::atomic<bool> done{false};
  std::thread other([&] {
    void* p = pictures.Alloc(64, kGameWorkTag);
    pictures.Free(p);
    done = true;
  });
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  EXPECT_FALSE(done.load());
  // The lock has to be left before the join: the other thread is waiting for it in Alloc and could
  // never finish.
  system.system()->GetAllocatorLock().Leave();
  other.join();
  EXPECT_TRUE(done.load());
  RunContention(&pictures);
  pictures.Detach();
  EXPECT_EQ(pictures.Alloc(16, kGameWorkTag), nullptr);
  std::free(arena);
}

TEST(SafeAllocators, ExclusiveAllocatorHoldsAReferenceOnItsLock) {
  SystemArena system;
  hxgl::CDX9CriticalSection* lock = hxgl::CDX9CriticalSection::Create(system.system());
  ASSERT_NE(lock, nullptr);
  void* arena = std::calloc(1, 4 << 20);
  {
    // The inner scope ends the allocator's life, and with it the second reference, before the
    // count is read again.
    hxgl::CExclusiveSafeMemoryAllocator allocator(lock);
    EXPECT_EQ(lock->GetRefCount(), 2);
    EXPECT_EQ(allocator.GetLock(), lock);
    ASSERT_TRUE(allocator.InitOver(arena, 4 << 20));
    RunContention(&allocator);
    allocator.Detach();
  }
  EXPECT_EQ(lock->GetRefCount(), 1);
  lock->Release();
  std::free(arena);
}

// A resource that counts its destructions.
class CountedResource : public hxgl::CSafeResource {
 public:
  // The test's own reference keeps the count at 1 or more while the threads run, so a Destroy
  // before the last Release means an update was lost.
  CountedResource() { SetRefCount(1); }
  // Only counts, since the resource lives on the test's stack and must not be freed.
  void Destroy() override { ++destroyed; }
  std::atomic<int> destroyed{0};
};

TEST(SafeResourceCounts, HoldUnderContentionAndDestroyOnceAtZero) {
  SystemArena system;
  CountedResource resource;
  EXPECT_TRUE(resource.IsSafe());
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&resource] {
      for (int i = 0; i < 20000; ++i) {
        resource.AddRef();
        resource.AddRef();
        resource.Release();
        resource.Release();
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(resource.GetRefCount(), 1);
  EXPECT_EQ(resource.destroyed.load(), 0);
  EXPECT_EQ(resource.Release(), 0);
  EXPECT_EQ(resource.destroyed.load(), 1);
}

}  // namespace
