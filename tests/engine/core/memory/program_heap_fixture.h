#pragma once
// ProgramHeapArenas: the program heap and its work allocator over fresh
// arenas, so that what a test builds on them starts from a known state; at
// the end the heap forgets the arenas before they go. It makes no system
// object: a test that needs one holds a SystemArena (system_fixture.h) or
// a fixture that already does.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "engine/core/memory/exclusive_safe_memory_allocator.h"
#include "engine/core/memory/heap_arenas.h"
#include "engine/core/memory/program_heap.h"

class ProgramHeapArenas {
 public:
  static constexpr uint32_t kBlockArenaBytes = 16u << 20;

  ProgramHeapArenas()
      : blockArena_(std::calloc(1, kBlockArenaBytes)), workArena_(std::calloc(1, kWorkArenaSize)) {
    EXPECT_TRUE(Heap().Init(blockArena_, kBlockArenaBytes, true));
    EXPECT_TRUE(GetProgramHeap().slot.Setup(workArena_, &Heap()));
  }
  ~ProgramHeapArenas() {
    GetProgramHeap().slot.Release();
    Heap().Init(nullptr, 0);
    std::free(workArena_);
    std::free(blockArena_);
  }
  ProgramHeapArenas(const ProgramHeapArenas&) = delete;
  ProgramHeapArenas& operator=(const ProgramHeapArenas&) = delete;

  static CBlockHeap& Heap() { return GetProgramHeap().heap; }
  static hxgl::IMemoryAllocator* Work() { return GetProgramHeap().slot.allocator; }

 private:
  void* blockArena_;
  void* workArena_;
};
