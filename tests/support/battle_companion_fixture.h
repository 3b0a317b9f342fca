#pragma once
// A battle in miniature for the per-frame steps of the battle scene: a
// program heap, a constructed battle data block, a simulation block and
// the static player block, the game-mode flags and frame counter cleared,
// the shared generator at a known seed. Include only from tests that link
// game_battle_scene.

#include <gtest/gtest.h>

#include "engine/core/frame_timer.h"
#include "engine/core/shared_random.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/sim/battle_sim_block.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

class BattleCompanionFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kCompanionHeapBytes = 8u << 20;
  static constexpr uint32_t kCompanionSeed = 12345u;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(AllocSimBlock(), nullptr);
    ClearCompanionModeState();
    players_ = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players_, false);
    SetRandomSeed(kCompanionSeed);
    SetFrameRate(1);
  }
  void TearDown() override {
    ClearCurrentBattlePlayerBlock();
    FreeSimBlock();
    ClearCompanionModeState();
    SetFrameRate(1);
  }

  static void ClearCompanionModeState() {
    GameModeState* s = GetGameModeState();
    for (auto* word : {&s->flagsA, &s->flagsB, &s->setRequestA, &s->setRequestB, &s->clearRequestA,
                       &s->clearRequestB, &s->frameCounter, &s->frameMark}) {
      word->store(0);
    }
    s->markBits.store(0);
    for (SideCueRecord& cue : s->sideCue) {
      cue.state.store(0);
      cue.counter.store(0);
    }
  }

  // Unit `u` of `side` in group `group`, at (x, z) on the AI's record.
  BattleUnitRecord& PlaceCompanionUnit(int32_t u, int32_t side, float x, float z, int32_t group = 3) {
    BattleUnitRecord& unit = battle_->units[u];
    unit.index = u;
    unit.side = side;
    unit.group = group;
    unit.strength = 1000.0f;
    unit.maximumStrength = 1000.0f;
    UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(u);
    runtime->position = hxgl::S_VECTOR4{x, 0.0f, z, 1.0f};
    return unit;
  }

  // Steps of the shared generator between the seed `before` and now (at
  // most `limit`; limit + 1 when the current seed is not reached).
  static int32_t DrawsSince(uint32_t before, int32_t limit = 64) {
    const uint32_t now = GetRandomSeed();
    uint32_t seed = before;
    for (int32_t n = 0; n <= limit; ++n) {
      if (seed == now) return n;
      seed = seed * 1103515245u + 12345u;
    }
    return limit + 1;
  }

  ScopedProgramHeap heap_{kCompanionHeapBytes};
  ScopedBattleData battle_;
  BattlePlayerBlock* players_ = nullptr;
};
