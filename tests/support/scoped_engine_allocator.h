#pragma once
// A TestAllocator installed as the current engine allocator for one
// scope; the allocator that was current comes back at its end. The
// allocator counts its live blocks, so a test can show that what it set up
// was all given back.

#include "engine/core/memory/release_buffer.h"
#include "tests/support/test_allocator.h"

class ScopedEngineAllocator {
 public:
  ScopedEngineAllocator() : before_(hxgl::GetCurrentAllocator()) { hxgl::SetCurrentAllocator(&allocator_); }
  ~ScopedEngineAllocator() { hxgl::SetCurrentAllocator(before_); }
  ScopedEngineAllocator(const ScopedEngineAllocator&) = delete;
  ScopedEngineAllocator& operator=(const ScopedEngineAllocator&) = delete;

  TestAllocator& get() { return allocator_; }
  TestAllocator* operator->() { return &allocator_; }

 private:
  TestAllocator allocator_;
  hxgl::IMemoryAllocator* before_;
};
