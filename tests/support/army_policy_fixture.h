#pragma once
// The army AI fixture on a small battle map for the policies, situation
// tests, reactions and requests: a line of route nodes 1-2-3-4-5-6 a cell
// apart (100 a hop in the route tables), node 7 on its own; side 0's main
// base 0 on node 2, side 1's main base 1 on node 5, both in play; sides 0
// and 1 fight each other. The battle AI's services answer with the
// fixture's route tables, players and a list of posted army events.
// Include only from tests that link game_battle_ai.

#include <cstdint>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/battle/ai/battle_ai_services.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/army_ai_fixture.h"
#include "tests/support/battle_route_map.h"

class ArmyPolicyFixture : public ArmyAiFixture {
 protected:
  struct PostedArmyEvent {
    int32_t kind;
    int32_t army;
    int32_t second;
  };

  void SetUp() override {
    ArmyAiFixture::SetUp();
    savedSeed_ = GetRandomSeed();
    BattleRouteMap map(battle_.get());
    for (int32_t n = 1; n <= 6; ++n) map.Node(n, 10 + n, 10).Cell(10 + n, 10, kBattleNoRouteNode, n);
    map.Node(7, 40, 40).Cell(40, 40, kBattleNoRouteNode, 7);
    map.Chain({1, 2, 3, 4, 5, 6});
    routes_ = RouteBuildState{};
    routes_.columnStart = kBattleRouteNodes;
    RebuildRouteTables(battle_.get(), &routes_);
    battle_->sides[0].relationMask = 0x2;
    battle_->sides[1].relationMask = 0x1;
    PlaceBase(0, 2, 0);
    PlaceBase(1, 5, 1);
    battle_->sides[0].homeBase = 0;
    battle_->sides[1].homeBase = 1;
    Players().clear();
    Events().clear();
    ai_->playerRecord = [](int32_t p, AiPlayerRecord* out) {
      if (p < 0 || p >= static_cast<int32_t>(Players().size())) return false;
      *out = Players()[p];
      return true;
    };
    ai_->postArmyEvent = [](int32_t kind, int32_t army, int32_t second) { Events().push_back({kind, army, second}); };
  }
  void TearDown() override {
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    SetRandomSeed(savedSeed_);
    ArmyAiFixture::TearDown();
  }

  static std::vector<AiPlayerRecord>& Players() {
    static std::vector<AiPlayerRecord> players;
    return players;
  }
  static std::vector<PostedArmyEvent>& Events() {
    static std::vector<PostedArmyEvent> events;
    return events;
  }

  // Base `b` of `owner` on node `node` (its battle record, the node's base
  // and owner bytes and its base AI record), in play.
  void PlaceBase(int32_t b, int32_t node, int32_t owner) {
    const BattleRouteNodeRecord& at = battle_->routeNodes[node];
    BattleRouteMap(battle_.get())
        .Base(b, static_cast<int32_t>(at.position[0] / 1000.0f), static_cast<int32_t>(at.position[2] / 1000.0f), 0,
              owner, {node});
    battle_->bases[b].routeNode = static_cast<uint8_t>(node);
    battle_->bases[b].connected = 1;
    battle_->routeNodes[node].base = static_cast<uint8_t>(b);
    battle_->routeNodes[node].owner = static_cast<uint8_t>(owner);
    BaseAiRecord& ai = sim_->bases[b];
    ai.base = static_cast<uint8_t>(b);
    ai.node = static_cast<uint8_t>(node);
    ai.owner = static_cast<uint8_t>(owner);
  }
  // Army `army` of `side` active on `node` (`offset` along x from the
  // node's point) with one group (its own index) in play at full strength
  // and a valid officer; policy, order and state none.
  ArmyAiRecord& Army(int32_t army, int32_t side, int32_t node, float offset = 0.0f) {
    const BattleRouteNodeRecord& at = battle_->routeNodes[node];
    ArmyAiRecord& record =
        ActivateArmy(army, side, static_cast<uint8_t>(node), at.position[0] + offset, at.position[2]);
    BattleArmyRecord& battleArmy = battle_->armies[army];
    battleArmy.groupCount = 0;
    AddGroup(army, army);
    battleArmy.groupPosition = 0;
    battleArmy.officer = 5;
    battleArmy.position[0] = record.position.x;
    battleArmy.position[2] = record.position.z;
    BattleGroupRecord& group = battle_->groups[army];
    group.node = node;
    group.unit = kBattleNoUnit;
    group.leaderFactor = 1000;
    sim_->groups[army].node = static_cast<uint8_t>(node);
    sim_->groups[army].position = record.position;
    if (side == 0 || side == 1) battle_->sides[side].regularArmies.Add(army);
    return record;
  }
  // Player `p` (0 or 1) leads army `army` of `side` with unit `unit`.
  void Player(int32_t p, int32_t army, int32_t side, int32_t unit = 0) {
    if (static_cast<int32_t>(Players().size()) <= p) Players().resize(p + 1, {kBattleNoArmy, kBattleNoSide, 150});
    Players()[p] = AiPlayerRecord{army, side, unit};
    PlayerArmies()[p] = army;
  }
  // A campaign battle (the realm's battle set-up of kind 0).
  void Campaign() {
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
    SetBattleType(GetBattleSetup(), 0);
  }
  // A context on army `army` as the driver hands it to a handler.
  ArmyAiContext& ContextOf(int32_t army, int32_t situation = 7) {
    context_ = ArmyAiContext{&sim_->armies[army], nullptr, situation};
    return context_;
  }
  // The seed after which the next draw modulo `n` is `wanted`.
  static uint32_t SeedDrawing(uint32_t n, uint32_t wanted) {
    for (uint32_t seed = 1;; ++seed) {
      if (((seed * 1103515245u + 12345u) >> 16) % n == wanted) return seed;
    }
  }

  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai_;
  ArmyAiContext context_{};
  uint32_t savedSeed_ = 0;
};
