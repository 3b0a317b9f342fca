#pragma once
// A graphics device on request and the program heap over the test's own
// arena, with the actor mode flags cleared, for the resource manager tests.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_manager.h"
#include "tests/engine/gfx/gfx_device_fixture.h"

class RscDeviceTest : public hxgl::test::GfxDeviceTest {
 protected:
  static constexpr uint32_t kArenaBytes = 8 * 1024 * 1024;
  void SetUp() override {
    GfxDeviceTest::SetUp();
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    baseline_ = GetProgramHeap().heap.GetFreeBytes();
    ClearActorFlags(~0u);
    BeginActorFrame();
  }
  void TearDown() override {
    ClearActorFlags(~0u);
    BeginActorFrame();
    GfxDeviceTest::TearDown();
  }
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  uint32_t baseline_ = 0;
};
