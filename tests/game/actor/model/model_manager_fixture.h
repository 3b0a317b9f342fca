#pragma once
// ModelManagerTest: a fixture base for the model module tests that need the
// actor manager's tables (frame parameters, pose slots): a program heap over
// the fixture's own arena and a created actor manager in manager_. A derived
// SetUp calls this one first and stops on its fatal failure; a derived
// TearDown lets go of what it holds and then calls this one, which destroys
// the actor system and resets it.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_manager.h"

class ModelManagerTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
  }
  void TearDown() override {
    DestroyActorSystem();
    ResetActorSystem();
  }
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  ActorManager* manager_ = nullptr;
};
