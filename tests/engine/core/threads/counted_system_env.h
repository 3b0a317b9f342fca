#pragma once
// CountedSystemEnv: the global system object standing on a TestAllocator,
// so that a thread test can see the tag and size of every engine object it
// makes and refuse one of the allocations to reach the failure paths.
//
// Thread objects go back to the allocator from the thread that ends them,
// so the allocator here is the locked one.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/dx9_system.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/support/locked_test_allocator.h"

class CountedSystemEnv : public ::testing::Test {
 protected:
  void SetUp() override {
    SystemParams params;
    FileDeviceConfig noDevice{};
    CopySystemParams(&params, &noDevice);
    system_ = CreateSystemInAllocator(&allocator_, &params);
    ASSERT_NE(system_, nullptr);
    ASSERT_EQ(hxgl::GetGlobalSystem(), system_);
  }
  void TearDown() override { ReleaseGlobalSystem(); }

  hxgl::CDX9System* system() const { return system_; }
  // Blocks in use, the system object's own among them.
  int32_t Blocks() { return allocator_.GetUsedBlockCount(); }

  LockedTestAllocator allocator_;

 private:
  hxgl::CDX9System* system_ = nullptr;
};
