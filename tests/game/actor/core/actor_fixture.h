#pragma once
// A program heap over the test's own arena, the fake actor kinds installed,
// and a created and set-up actor manager; the manager is destroyed after
// each test and the actor system's globals reset.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_services.h"

class ActorCoreTest : public ::testing::Test {
 protected:
  // The manager's pools take most of it; the rest is room for the tables
  // a test adds (the officer table among them), kept wide so that
  // a record growing by a few bytes does not push a test out of memory.
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;

  void SetUp() override {
    ASSERT_TRUE(Heap().Init(Arena(), kArenaBytes));
    UseFakeActorKinds(&*services_);
    emptyHeap_ = Heap().GetFreeBytes();
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    createdHeap_ = Heap().GetFreeBytes();
    ASSERT_TRUE(SetUpActorManager(manager_));
    ActorLog().clear();
  }

  void TearDown() override {
    DestroyActorSystem();
    ResetActorSystem();  // the globals back to their start values
    ActorLog().clear();
    // A later test finds no heap rather than this fixture's.
    Heap().Init(nullptr, 0);
  }

  static CBlockHeap& Heap() { return GetProgramHeap().heap; }
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  ScopedServices<&GetActorServices, &InstallActorServices> services_;
  ActorManager* manager_ = nullptr;
  uint32_t emptyHeap_ = 0;
  uint32_t createdHeap_ = 0;
};
