#pragma once
// A program heap over the test's own arena with the game collision world
// made on it; the world goes after each test, and every byte of the heap
// must be back by then.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/actor/collision/collision_world_context.h"

class CollisionWorldTest : public ::testing::Test {
 protected:
  // Room for the world's 5 MB arena and the physics bodies' 2 MB one.
  static constexpr uint32_t kHeapBytes = 12u << 20;
  void SetUp() override {
    alignas(16) static uint8_t arena[kHeapBytes];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, kHeapBytes));
    freeBefore_ = GetProgramHeap().heap.GetFreeBytes();
    CreateCollisionWorldContext();
    ASSERT_NE(GetCollisionWorld(), nullptr);
  }
  void TearDown() override {
    DestroyCollisionWorldContext();
    EXPECT_EQ(GetProgramHeap().heap.GetFreeBytes(), freeBefore_) << "every byte back after the world goes";
  }

  uint32_t freeBefore_ = 0;
};
