#pragma once
// The army AI in miniature: a program heap with an initialised simulation
// block, a constructed battle data block, complete route tables whose
// costs the test writes, the players' armies and groups the test names, and
// the game-mode flags and frame counter cleared. Include only from tests
// that link game_battle_ai.

#include <gtest/gtest.h>

#include <cstdint>

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/battle_sim_services.h"
#include "game/battle/sim/route_table_build.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

class ArmyAiFixture : public ::testing::Test {
 protected:
  static constexpr uint32_t kArmyAiHeapBytes = 16u << 20;

  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(AllocSimBlock(), nullptr);
    InitSimBlock();
    sim_ = GetBattleSimBlock();
    ClearArmyAiModeState();
    routes_ = RouteBuildState{};
    routes_.row = routes_.column = kBattleRouteNodes;
    routes_.recomputed = 1;
    Routes() = &routes_;
    PlayerArmies()[0] = PlayerArmies()[1] = kBattleNoArmy;
    PlayerGroups()[0] = PlayerGroups()[1] = kBattleNoGroup;
    services_->routeTableState = [] { return Routes(); };
    services_->playerArmy = [](int32_t p) { return p == 0 || p == 1 ? PlayerArmies()[p] : kBattleNoArmy; };
    services_->playerGroup = [](int32_t p) { return p == 0 || p == 1 ? PlayerGroups()[p] : kBattleNoGroup; };
    // Every route unreachable until a test opens one, but a node's own.
    for (int32_t n = 0; n < kBattleRouteNodes; ++n) {
      for (auto& row : battle_->routeNodes[n].rows) {
        for (int16_t& cost : row) cost = -1;
        row[n] = 0;
      }
    }
  }
  void TearDown() override {
    Routes() = nullptr;
    FreeSimBlock();
    ClearArmyAiModeState();
  }

  static void ClearArmyAiModeState() {
    GameModeState* s = GetGameModeState();
    s->flagsA.store(0);
    s->flagsB.store(0);
    s->frameCounter.store(0);
  }
  static RouteBuildState*& Routes() {
    static RouteBuildState* routes = nullptr;
    return routes;
  }
  static int32_t* PlayerArmies() {
    static int32_t armies[2];
    return armies;
  }
  static int32_t* PlayerGroups() {
    static int32_t groups[2];
    return groups;
  }

  // The route cost from node `from` to node `to` as the readers see it.
  void SetRoute(int32_t from, int32_t to, int32_t cost) {
    battle_->routeNodes[from].rows[kRouteTableA][to] = static_cast<int16_t>(cost);
  }

  // Army `army` active on side `side`, at (x, z) on route node `node`.
  ArmyAiRecord& ActivateArmy(int32_t army, int32_t side, uint8_t node, float x = 1000.0f, float z = 1000.0f) {
    ArmyAiRecord& record = sim_->armies[army];
    record.flags |= kArmyAiActive;
    record.position = hxgl::S_VECTOR4{x, 0.0f, z, 1.0f};
    record.node = node;
    BattleArmyRecord& battleArmy = battle_->armies[army];
    battleArmy.index = army;
    battleArmy.side = side;
    return record;
  }

  // Group `group` put into army `army`'s group list (at its end), in play,
  // with its AI record active.
  GroupAiRecord& AddGroup(int32_t army, int32_t group) {
    BattleArmyRecord& battleArmy = battle_->armies[army];
    battleArmy.groupList[battleArmy.groupCount++] = group;
    battle_->groups[group].flags = 0;
    battle_->groups[group].army = army;
    GroupAiRecord& record = sim_->groups[group];
    record.flags |= kGroupAiActive;
    record.army = &sim_->armies[army];
    return record;
  }

  ScopedBattleData battle_;
  ScopedServices<&GetBattleSimServices, &InstallBattleSimServices> services_;
  BattleSimBlock* sim_ = nullptr;
  RouteBuildState routes_{};
  ScopedProgramHeap heap_{kArmyAiHeapBytes};
};
