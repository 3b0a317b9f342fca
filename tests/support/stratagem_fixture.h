#pragma once
// A battle for the stratagem tests: a constructed battle data block, a
// simulation block and an event system on a program heap of their own, the
// stratagem table, an empty board, the game-mode flags and frame counter
// cleared, one tick a frame. Armies, bases and rows are set by the test.
// Include only from tests that link game_battle_stratagem.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/shared_random.h"
#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_lists.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/data/state/stratagem_effect_record.h"
#include "tests/support/queued_events.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

class StratagemFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kStratagemHeapBytes = 16u << 20;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(AllocSimBlock(), nullptr);
    InitSimBlock();
    ASSERT_NE(AllocBattleEventSystem(), nullptr);
    ASSERT_TRUE(AllocateStratagemEffectTable());
    // Every row empty: no effects, fire at once, no notice.
    for (StratagemEffectRecord& row : GetStratagemEffectTable()->records) std::memset(&row, 0, sizeof row);
    for (int32_t id = 0; id < kStratagemEffectCount; ++id) Row(id, 36, -1);
    ConstructStratagemInstanceSet(&board_);
    GameModeState* mode = InitGameModeState();
    flagsA_ = mode->flagsA.exchange(0);
    flagsB_ = mode->flagsB.exchange(0);
    mode->frameCounter.store(0);
    ticks_ = GetCurrentTicksPerFrame();
    SetCurrentFrameRate(1);
    seed_ = GetRandomSeed();
  }
  void TearDown() override {
    SetRandomSeed(seed_);
    if (ticks_ > 0) SetCurrentFrameRate(ticks_);
    GameModeState* mode = GetGameModeState();
    mode->flagsA.store(flagsA_);
    mode->flagsB.store(flagsB_);
    mode->frameCounter.store(0);
    ReleaseStratagemEffectTable();
    ReleaseBattleEventSystem();
    FreeSimBlock();
  }

  // The 16-bit word at byte `offset` of row `id`.
  static void Row(int32_t id, int32_t offset, int16_t value) {
    auto* bytes = reinterpret_cast<uint8_t*>(GetStratagemEffectRecord(GetStratagemEffectTable(), id));
    std::memcpy(bytes + offset, &value, sizeof value);
  }
  // Effect entry `entry` of row `id`.
  static void Effect(int32_t id, int32_t entry, int16_t kind, int16_t p1 = 0, int16_t p2 = 0, int16_t p3 = 0) {
    const int32_t at = 6 + 8 * entry;
    Row(id, at, kind);
    Row(id, at + 2, p1);
    Row(id, at + 4, p2);
    Row(id, at + 6, p3);
  }
  static void SetNow(uint32_t frame) { GetGameModeState()->frameCounter.store(frame); }

  // Army `army` of `side` on the field at (x, z), on its side's officer
  // list, with an officer and one group `group` (which stands on `node`).
  void FieldArmy(int32_t army, int32_t side, float x, float z, int32_t group = -1, int32_t node = 128) {
    BattleArmyRecord& record = data_->armies[army];
    record.index = army;
    record.side = side;
    record.flags = 0;
    record.flagsB |= 0x1u;
    record.masterRow = army;
    record.officer = army;
    record.position[0] = x;
    record.position[2] = z;
    if (group >= 0) {
      record.groupList[0] = group;
      record.groupCount = 1;
      record.groupPosition = 0;
      data_->groups[group].army = army;
      data_->groups[group].node = node;
      data_->groups[group].leaderFactor = 1000;
    }
    data_->sides[side].regularArmies.Add(army);
  }
  // Base `b` of `owner` in the battle world at (x, z).
  void PlaceBase(int32_t b, int32_t owner, float x, float z) {
    BattleBaseRecord& base = data_->bases[b];
    base.position[0] = x;
    base.position[1] = 0.0f;
    base.position[2] = z;
    base.owner = owner;
    base.state = 2;
    base.kind = 0;
  }
  // The ids of the events queued where `id` goes, front first.
  std::vector<int32_t> QueuedIds(int32_t id) { return QueuedEventIds(GetBattleEventSystem(), id); }
  // The command words (header left out) of every event queued for `id`,
  // front first.
  std::vector<std::vector<int32_t>> EventWords(int32_t id) { return QueuedEventCommands(GetBattleEventSystem(), id); }

  ScopedProgramHeap heap_{kStratagemHeapBytes};
  ScopedBattleData data_;
  StratagemBoard board_{};
  uint32_t flagsA_ = 0;
  uint32_t flagsB_ = 0;
  int32_t ticks_ = 0;
  uint32_t seed_ = 0;
};
