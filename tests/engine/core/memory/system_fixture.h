#pragma once
// SystemArena: a system object over a freshly mapped system arena, with no
// file device, for tests that need locks or the system allocator. It drops
// every reference left at the end so the next test starts without one.

#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/memory/dx9_system.h"

// Drops every reference left on the global system object, so that the next
// test starts without one.
inline void ReleaseGlobalSystem() {
  while (hxgl::GetGlobalSystem() != nullptr) hxgl::GetGlobalSystem()->Release();
}

class SystemArena {
 public:
  SystemArena() : arena_(std::calloc(1, kSystemArenaSize)) {
    SystemParams params;
    FileDeviceConfig noDevice{};
    CopySystemParams(&params, &noDevice);
    system_ = CreateSystem(&params, arena_);
    EXPECT_NE(system_, nullptr);
  }
  ~SystemArena() {
    ReleaseGlobalSystem();
    std::free(arena_);
  }
  SystemArena(const SystemArena&) = delete;
  SystemArena& operator=(const SystemArena&) = delete;

  hxgl::CDX9System* system() const { return system_; }
  void* arena() const { return arena_; }

 private:
  void* arena_;
  hxgl::CDX9System* system_;
};
