#pragma once
// A battle whose units are bound to actors, for the main-thread simulation
// step: a program heap over the test's arena with an actor manager whose
// actors record what their Input module is given and answer the action
// events a test grants them; a constructed battle data block; a
// simulation block on the program heap; the game-mode flags cleared for
// the test and put back after it; and the simulation's services with the
// players' units a test gives them.
//
// Units are made by Unit(): unit u is actor u, bound to group g of army a
// (battle records and AI records both set up), active, with a controller.
// Include only from tests that link game_battle_behaviour.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "game/actor/core/act_data.h"
#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "tests/support/actor_fakes.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_services.h"

// An Input module that keeps what it is given, in order.
class BehaviourTestInput : public FakeInput {
 public:
  void SetDirection(float direction, uint32_t count) override {
    calls.push_back("direction");
    this->direction = direction;
    this->count = count;
  }
  void SetInputWord(uint64_t word) override {
    calls.push_back("word");
    this->word = word;
  }
  void SetSubDirection(float direction, uint32_t count) override {
    calls.push_back("subdirection");
    subDirection = direction;
    this->count = count;
  }
  // Names, not literal pointers: equal literals of two files need not share
  // one address.
  std::vector<std::string> calls;
  float direction = -1.0f;
  uint32_t count = 0;
  uint64_t word = 0;
  float subDirection = -1.0f;
};

// An Action module that accepts the events whose bits a test sets.
class BehaviourTestAction : public FakeAction {
 public:
  bool TestActionState(int32_t code) override { return code >= 0 && code < 64 && ((events >> code) & 1u) != 0; }
  uint64_t events = 0;
};

using BehaviourTestActor = CActDataTmpl<BehaviourTestAction, FakeCollision, BehaviourTestInput, FakeModel, FakeMotion,
                                        FakePosition, FakeEffect, FakeBehavior, FakeStatus>;

class BattleBehaviourTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kArenaBytes = 24 * 1024 * 1024;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    UseFakeActorKinds(&*actorServices_);
    actorServices_->kindSize = [](int32_t) -> uint32_t { return sizeof(BehaviourTestActor); };
    actorServices_->constructKind = [](int32_t, void* block) -> CActDataBase* {
      return new (block) BehaviourTestActor();
    };
    manager_ = CreateActorManager();
    ASSERT_NE(manager_, nullptr);
    ASSERT_TRUE(SetUpActorManager(manager_));
    block_ = AllocSimBlock();
    ASSERT_NE(block_, nullptr);
    savedA_ = GetGameModeState()->flagsA.exchange(0);
    savedB_ = GetGameModeState()->flagsB.exchange(0);
    PlayerUnits() = {150, 150};
    simServices_->playerUnit = [](int32_t player) {
      return player == 0 || player == 1 ? PlayerUnits()[player] : 150;
    };
  }

  void TearDown() override {
    GetGameModeState()->flagsA.store(savedA_);
    GetGameModeState()->flagsB.store(savedB_);
    FreeSimBlock();
    DestroyActorSystem();
    ResetActorSystem();
    ActorLog().clear();
    // A later test finds no heap rather than this fixture's.
    GetProgramHeap().heap.Init(nullptr, 0);
  }

  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }
  static std::array<int32_t, 2>& PlayerUnits() {
    static std::array<int32_t, 2> units{150, 150};
    return units;
  }

  // Army `army` on `side` with group `group` as its only, current group
  // at (x, z) on route node `node`; both AI records tied to it and active.
  GroupAiRecord& Group(int32_t army, int32_t group, int32_t side = 0, float x = 10500.0f, float z = 10500.0f,
                       int32_t node = 3) {
    BattleArmyRecord& battleArmy = data_->armies[army];
    battleArmy.index = army;
    battleArmy.side = side;
    battleArmy.flags = 0;
    battleArmy.groupList[0] = group;
    battleArmy.groupCount = 1;
    battleArmy.groupPosition = 0;
    BattleGroupRecord& battleGroup = data_->groups[group];
    battleGroup.index = group;
    battleGroup.army = army;
    battleGroup.flags = 0;
    battleGroup.position[0] = x;
    battleGroup.position[2] = z;
    battleGroup.node = node;
    GroupAiRecord& ai = block_->groups[group];
    ai.army = &block_->armies[army];
    ai.flags |= kGroupAiActive;
    block_->armies[army].flags |= kArmyAiActive;
    return ai;
  }

  // Unit `unit` (and its actor) of group `group` at (x, z), active, with
  // `controller`; its battle record on the group's army's side with
  // strength 100.
  UnitRuntimeRecord& Unit(int32_t unit, int32_t group, int32_t controller, float x = 10500.0f,
                          float z = 10500.0f) {
    CActDataBase* actor = UnitActor(unit);
    if (actor == nullptr) actor = PlaceTestActor(manager_, 0, unit);
    EXPECT_NE(actor, nullptr);
    if (actor != nullptr) actor->GetPosition()->Position = hxgl::S_VECTOR4{x, 0.0f, z, 1.0f};
    BattleUnitRecord& battleUnit = data_->units[unit];
    battleUnit.index = unit;
    battleUnit.group = group;
    const int32_t army = data_->groups[group].army;
    battleUnit.side = army >= 0 && army < kBattleArmies ? data_->armies[army].side : 2;
    battleUnit.strength = 100.0f;
    battleUnit.maximumStrength = 100.0f;
    UnitRuntimeRecord& record = block_->units[unit];
    record.flags |= kUnitRuntimeActive;
    record.controller = controller;
    record.group = &block_->groups[group];
    record.position = hxgl::S_VECTOR4{x, 0.0f, z, 1.0f};
    return record;
  }

  CActDataBase* UnitActor(int32_t unit) const { return manager_->actors[unit]; }
  BehaviourTestInput& Input(int32_t unit) const {
    return *static_cast<BehaviourTestInput*>(UnitActor(unit)->GetInput());
  }
  BehaviourTestAction& Action(int32_t unit) const {
    return *static_cast<BehaviourTestAction*>(UnitActor(unit)->GetAction());
  }
  void Accept(int32_t unit, int32_t event) const { Action(unit).events |= uint64_t{1} << event; }
  void SetPlayers(int32_t first, int32_t second = 150) { PlayerUnits() = {first, second}; }
  static void SetModeFlags(uint32_t a, uint32_t b) {
    GetGameModeState()->flagsA.store(a);
    GetGameModeState()->flagsB.store(b);
  }

  ScopedServices<&GetActorServices, &InstallActorServices> actorServices_;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> simServices_;
  ScopedBattleData data_;
  ActorManager* manager_ = nullptr;
  BattleSimBlock* block_ = nullptr;
  uint32_t savedA_ = 0;
  uint32_t savedB_ = 0;
};
