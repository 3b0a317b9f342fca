#pragma once
// The action library's fixture: a program heap over the test's arena, an
// actor manager whose added-state pool is sized for the action's records,
// and actors of one test class (a motion-node action with chosen
// conditions and recording modules) placed in it and wired.

#include <gtest/gtest.h>

#include <cstdint>
#include <new>

#include "engine/core/memory/program_heap.h"
#include "game/actor/action/act_add_state.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "tests/support/action_fakes.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_services.h"

// A model whose spare id, load and draw answers and node-1 height a test
// sets.
class AnswerModel : public FakeModel {
 public:
  int32_t GetSpareId() override { return spareId; }
  bool IsLoaded() override { return loaded; }
  bool IsDrawRequested() override { return drawRequested; }
  float GetViewDistance(int32_t view) override { return view == 0 || view == 1 ? viewDistance[view] : 15000.0f; }
  const hxgl::S_MATRIX44* GetNodeMatrix(int32_t node) override {
    if (!ownMatrix) return FakeModel::GetNodeMatrix(node);
    matrix = *FakeModel::GetNodeMatrix(node);
    matrix.m[3][1] = nodeHeight;
    return &matrix;
  }
  int32_t spareId = -1;
  bool loaded = false;
  bool drawRequested = false;
  bool ownMatrix = false;
  float nodeHeight = 0.0f;
  float viewDistance[2] = {15000.0f, 15000.0f};
  hxgl::S_MATRIX44 matrix{};
};

// A node's attribute record of the flag words and class a test names.
inline MotNodeAttributes NodeAttributes(uint32_t lo, uint32_t hi = 0, uint32_t lo2 = 0, int8_t nodeClass = 0) {
  MotNodeAttributes attributes;
  attributes.nodeFlagsLo = lo;
  attributes.nodeFlagsHi = hi;
  attributes.nodeFlags2Lo = lo2;
  attributes.nodeClass = nodeClass;
  return attributes;
}

using ActionTestActor = CActDataTmpl<ChosenConditionAction, FakeCollision, RecordingInput, AnswerModel,
                                     RecordingMotion, FakePosition, FakeEffect, RecordingBehavior, AnswerStatus>;

// The program heap's arena of the action fixtures, one for every actor
// class.
inline uint8_t* ActionTestArena() {
  alignas(16) static uint8_t arena[12 * 1024 * 1024];
  return arena;
}

// The fixture over any actor class of the action tests' shape (a
// motion-node action and the nine modules the wiring names).
template <typename Actor>
class BasicActionTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 12 * 1024 * 1024;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    services_->kindSize = [](int32_t) -> uint32_t { return sizeof(Actor); };
    services_->constructKind = [](int32_t, void* block) -> CActDataBase* { return new (block) Actor(); };
    services_->addedStateSize = [] { return AddedStateBlockSize(); };
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
  }

  void TearDown() override {
    DestroyActorSystem();
    ResetActorSystem();
    ActorLog().clear();
  }

  static uint8_t* Arena() { return ActionTestArena(); }

  // An actor of the kind at the index, its action wired to its modules.
  Actor* Place(int32_t kind, int32_t index) {
    CActDataBase* placed = PlaceTestActor(manager_, kind, index);
    if (placed == nullptr) return nullptr;
    auto* actor = static_cast<Actor*>(placed);
    actor->action.status = &actor->status;
    actor->action.input = &actor->input;
    actor->action.position = &actor->position;
    actor->action.model = &actor->model;
    actor->action.behavior = &actor->behaviour;
    return actor;
  }

  // Free blocks of the added-state pool.
  int32_t FreeAddStateBlocks() const {
    int32_t count = 0;
    for (void* block = manager_->addedStatePool.head; block != nullptr; block = *static_cast<void**>(block)) ++count;
    return count;
  }

  ScopedServices<&GetActorServices, &InstallActorServices> services_;
  ActorManager* manager_ = nullptr;
};

using ActionTest = BasicActionTest<ActionTestActor>;

// One actor of kind 0 at index 5, its action set up (the controllers typed
// as the set-up types them), and the node graph a test builds for it.
class NodeGraphTest : public ActionTest {
 protected:
  void SetUp() override {
    ActionTest::SetUp();
    actor_ = Place(0, 5);
    ASSERT_NE(actor_, nullptr);
    action_ = &actor_->action;
    action_->Setup();
  }

  // Installs the graph and puts the action into `id` with a clean slate.
  void Start(int32_t id) {
    graph_.Install(action_);
    action_->EnterNode(id);
    action_->actionFlags = 0;
    action_->actionTime = 0.0f;
    action_->frameStep = 1.0f;
  }

  ActionTestActor* actor_ = nullptr;
  ChosenConditionAction* action_ = nullptr;
  NodeGraphBuilder graph_;
};
