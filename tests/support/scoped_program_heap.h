#pragma once
// The program heap pointed at a zeroed arena of the test's own size for one
// fixture's life; a fixture checks ok() in SetUp. Whatever still holds
// program heap blocks (the game state, a member declared after this one)
// must give them back before the arena goes at the end of the fixture.

#include <cstdint>
#include <cstdlib>

#include "engine/core/memory/program_heap.h"

class ScopedProgramHeap {
 public:
  explicit ScopedProgramHeap(uint32_t bytes)
      : arena_(std::calloc(1, bytes)), ok_(arena_ != nullptr && GetProgramHeap().heap.Init(arena_, bytes, true)) {}
  // The heap lets go of the arena first: nothing after the fixture may
  // allocate into freed memory.
  ~ScopedProgramHeap() {
    if (ok_) GetProgramHeap().heap.Init(nullptr, 0);
    std::free(arena_);
  }
  ScopedProgramHeap(const ScopedProgramHeap&) = delete;
  ScopedProgramHeap& operator=(const ScopedProgramHeap&) = delete;

  bool ok() const { return ok_; }

 private:
  void* arena_;
  bool ok_;
};
