#pragma once
// PooledActorManagerTest: a fixture base that runs a real actor manager
// over its own program heap, with actor kinds the test chooses. The test's
// SetUp installs what else it needs in services_ and calls StartManager;
// TearDown destroys the actor system and resets it.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_services.h"

class PooledActorManagerTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 16 * 1024 * 1024;

  // The heap, the kinds (each pool block `kindSize` bytes, built by
  // `constructKind`) and a set-up manager in manager_.
  void StartManager(uint32_t (*kindSize)(int32_t), CActDataBase* (*constructKind)(int32_t, void*)) {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    services_->kindSize = kindSize;
    services_->constructKind = constructKind;
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
  }

  void TearDown() override {
    DestroyActorSystem();
    ResetActorSystem();
    ActorLog().clear();
  }

  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  ScopedServices<&GetActorServices, &InstallActorServices> services_;
  ActorManager* manager_ = nullptr;
};
