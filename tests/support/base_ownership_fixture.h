#pragma once
// A small battlefield of bases for the ownership, capture and battle-end
// tests: a constructed battle data block with a simulation block on a
// program heap of its own, the battle set-up record, the player block
// (no players taking part), an event system to post into, and the
// game-mode flags cleared. Bases are placed in the battle world, linkable
// and in the ordinary state; the test links and owns them. Include only
// from tests that link game_battle_scene, game_battle_sim and data_writers.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/battle/event/battle_event_system.h"
#include "game/battle/event/event_lists.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/queued_events.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"

class BaseOwnershipFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kOwnershipHeapBytes = 16u << 20;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(AllocSimBlock(), nullptr);
    InitSimBlock();
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
    GetBattleSetup()->params.battleType = 0;
    players_ = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players_, false);
    GameModeState* mode = GetGameModeState();
    mode->frameCounter.store(0);
    mode->setRequestA.store(0);
    mode->setRequestB.store(0);
  }
  void TearDown() override {
    ResetBattlePlayerRecords(players_, false);
    ClearCurrentBattlePlayerBlock();
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    FreeSimBlock();
  }

  // Base b in play in the battle world at cell (b, b), linkable, ordinary,
  // held by `owner`.
  void PlaceBase(int32_t b, int32_t owner, uint32_t flags = 0x1u) {
    BattleBaseRecord& base = data_->bases[b];
    base.position[0] = 1000.0f * float(b) + 500.0f;
    base.position[1] = 0.0f;
    base.position[2] = 1000.0f * float(b) + 500.0f;
    base.owner = owner;
    base.baseFlags = flags;
    base.state = 2;
    base.kind = 0;
  }
  // A neighbour link both ways (each base's first free slot).
  void LinkBases(int32_t a, int32_t b) {
    AddNeighbour(a, b);
    AddNeighbour(b, a);
  }
  void AddNeighbour(int32_t a, int32_t b) {
    for (uint8_t& slot : data_->bases[a].neighbours) {
      if (slot >= kBattleBases) {
        slot = static_cast<uint8_t>(b);
        return;
      }
    }
  }
  // Route node `node` belongs to base `base`; group `group` stands on it.
  void StandOnBase(int32_t group, int32_t node, int32_t base) {
    data_->routeNodes[node].base = static_cast<uint8_t>(base);
    data_->groups[group].node = node;
  }
  // Army `army` of `side` in play, its one group `group` current.
  void FieldArmy(int32_t army, int32_t side, int32_t group) {
    BattleArmyRecord& record = data_->armies[army];
    record.index = army;
    record.side = side;
    record.flags = 0;
    record.groupList[0] = group;
    record.groupCount = 1;
    record.groupPosition = 0;
    data_->groups[group].army = army;
  }
  // The event ids queued for `id`'s queue, front first, and the command
  // words (header left out) of the first event of `id`.
  std::vector<int32_t> QueuedIds(int32_t id) { return events_.QueueIds(int32_t(EventQueueOfId(uint32_t(id)))); }
  std::vector<int32_t> FirstEventWords(int32_t id) {
    std::vector<std::vector<int32_t>> events = QueuedEventCommands(events_.system(), id);
    return events.empty() ? std::vector<int32_t>{} : events.front();
  }

  ScopedProgramHeap heap_{kOwnershipHeapBytes};
  ScopedBattleData data_;
  BattleEventFixture events_;
  BattlePlayerBlock* players_ = nullptr;
};
