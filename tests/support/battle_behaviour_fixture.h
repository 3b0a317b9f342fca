#pragma once
// A simulation block, a battle data block and the character table for one
// behaviour test, with unit 5 of group 7 of army 3 ready in the behaviour
// context; the program heap is this fixture's own, and everything made
// on it is released at the end.

#include <gtest/gtest.h>

#include "engine/core/memory/program_heap.h"
#include "game/battle/behaviour/behaviour_kinds.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/data/state/character_record.h"
#include "tests/support/scoped_battle_data.h"

class BehaviourTest : public ::testing::Test {
 protected:
  static constexpr int32_t kUnit = 5;
  static constexpr int32_t kTargetUnit = 9;
  static constexpr int32_t kMasterRow = 120;

  void SetUp() override {
    ASSERT_TRUE(GetProgramHeap().heap.Init(Arena(), kArenaBytes));
    ASSERT_NE(AllocSimBlock(), nullptr);
    InitSimBlock();
    block_ = GetBattleSimBlock();
    ASSERT_EQ(GetCharacterTable(), nullptr);
    ASSERT_TRUE(AllocateCharacterTable());
    army_ = &block_->armies[3];
    group_ = &block_->groups[7];
    group_->army = army_;
    unit_ = &block_->units[kUnit];
    unit_->flags = kUnitRuntimeActive;
    unit_->controller = 1;
    unit_->group = group_;
    unit_->kind = 0;
    target_ = &block_->units[kTargetUnit];
    target_->flags = kUnitRuntimeActive;
    context_ = &block_->behaviour;
    context_->current = unit_;
    data_->units[kUnit].masterRow = kMasterRow;
  }

  void TearDown() override {
    GetGameModeState()->flagsA.store(0);
    GetGameModeState()->flagsB.store(0);
    ReleaseCharacterTable();
    FreeSimBlock();
    // A later test finds no heap rather than this fixture's.
    GetProgramHeap().heap.Init(nullptr, 0);
  }

  static constexpr uint32_t kArenaBytes = 8u << 20;
  static uint8_t* Arena() {
    alignas(16) static uint8_t arena[kArenaBytes];
    return arena;
  }

  static CharacterRecord* Row() { return GetCharacterRecord(GetCharacterTable(), kMasterRow); }

  void SetKind(BehaviourKind kind) { unit_->kind = ToKind(kind); }
  void SetDone(bool done) {
    if (done) {
      unit_->flags |= kBehaviourDone;
    } else {
      unit_->flags &= ~kBehaviourDone;
    }
  }
  void SetLiveTarget(bool live) { unit_->target = live ? target_ : nullptr; }

  ScopedBattleData data_;
  BattleSimBlock* block_ = nullptr;
  ArmyAiRecord* army_ = nullptr;
  GroupAiRecord* group_ = nullptr;
  UnitRuntimeRecord* unit_ = nullptr;
  UnitRuntimeRecord* target_ = nullptr;
  BehaviourContext* context_ = nullptr;
};
