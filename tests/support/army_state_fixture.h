#pragma once
// The army AI fixture on a small battle map, for the army state and order
// handlers: route nodes 1-2-3-4-5-6 in a line a cell apart along x (cells
// 11..16 of row 10), node 7 alone at cell (40, 40); side 0's base 0 on
// node 2 and side 1's base 1 on node 5, each bordering the other; sides 0
// and 1 fight each other. The route tables are built from the links, and
// the AI services answer with the fixture's tuning parameter 22, battle
// object and stratagem board. Include only from tests that link
// game_battle_ai.

#include <cstdint>
#include <utility>
#include <vector>

#include "game/battle/ai/battle_ai_services.h"
#include "game/battle/sim/battle_sim_block.h"
#include "tests/support/army_ai_fixture.h"
#include "tests/support/battle_route_map.h"

class ArmyStateFixture : public ArmyAiFixture {
 protected:
  static constexpr int32_t kLoneNode = 7;
  static constexpr int32_t kOwnBase = 0;    // side 0, node 2
  static constexpr int32_t kEnemyBase = 1;  // side 1, node 5

  struct CastCall {
    int32_t army;
    int32_t slot;
    hxgl::S_VECTOR4 point;
  };
  struct Board {
    bool hasReach = false;
    int32_t reach = 0;  // thousandths
    // The special reach (parameter 84, thousandths) and the special-army
    // kind every army reads.
    int32_t specialReach = -1;
    int32_t specialKind = -1;
    // The battle objects in use: their side (2 for a free object) and
    // point; each side's object list in placing order.
    int32_t objectSide[40];
    hxgl::S_VECTOR4 objectPoint[40];
    std::vector<int32_t> sideObjects[2];
    int32_t stratagemRange = 0;
    std::vector<CastCall> casts;
    // The usable item slot against a base [0] and against its defenders
    // [1] (6 none), and the (army, slot) pairs whose points were spent.
    int32_t usableSlot[2] = {6, 6};
    std::vector<std::pair<int32_t, int32_t>> spent;
  };
  static Board& Fakes() {
    static Board board;
    return board;
  }

  void SetUp() override {
    ArmyAiFixture::SetUp();
    Fakes() = Board{};
    for (int32_t& side : Fakes().objectSide) side = 2;
    BattleRouteMap map(battle_.get());
    for (int32_t n = 1; n <= 6; ++n) map.Node(n, 10 + n, 10).Cell(10 + n, 10, kBattleNoRouteNode, n);
    map.Node(kLoneNode, 40, 40).Cell(40, 40, kBattleNoRouteNode, kLoneNode);
    map.Chain({1, 2, 3, 4, 5, 6});
    PlaceBase(kOwnBase, 2, 0);
    PlaceBase(kEnemyBase, 5, 1);
    battle_->bases[kOwnBase].neighbours[0] = kEnemyBase;
    battle_->bases[kEnemyBase].neighbours[0] = kOwnBase;
    battle_->sides[0].relationMask = 0x2;
    battle_->sides[1].relationMask = 0x1;
    RebuildRouteTables(battle_.get(), &routes_);

    ai_->tuningParameter = [](int32_t entry, int32_t* out) {
      if (entry == 84 && Fakes().specialReach >= 0) {
        *out = Fakes().specialReach;
        return true;
      }
      if (entry != 22 || !Fakes().hasReach) return false;
      *out = Fakes().reach;
      return true;
    };
    // Every army reads the kind, so that the states' own test of the
    // special armies' range is what keeps other defenders at the garrison
    // reach.
    ai_->specialArmyKind = [](int32_t) { return Fakes().specialKind; };
    ai_->battleObjectPoint = [](int32_t object, hxgl::S_VECTOR4* out) {
      if (object < 0 || object >= 40 || Fakes().objectSide[object] == 2) return false;
      *out = Fakes().objectPoint[object];
      return true;
    };
    ai_->battleObjectSide = [](int32_t object) { return object >= 0 && object < 40 ? Fakes().objectSide[object] : 2; };
    ai_->sideBattleObject = [](int32_t side, int32_t position) {
      if (side < 0 || side > 1 || position < 0) return 40;
      const std::vector<int32_t>& list = Fakes().sideObjects[side];
      return position < static_cast<int32_t>(list.size()) ? list[static_cast<size_t>(position)] : 40;
    };
    ai_->stratagemRange = [](int32_t, int32_t* out) {
      *out = Fakes().stratagemRange;
      return true;
    };
    ai_->findUsableStratagemSlot = [](int32_t, bool againstDefenders) {
      return Fakes().usableSlot[againstDefenders ? 1 : 0];
    };
    ai_->spendStratagemPoints = [](int32_t army, int32_t slot) { Fakes().spent.emplace_back(army, slot); };
    ai_->allocStratagemRecord = [](int32_t army, int32_t slot, const hxgl::S_VECTOR4& point) {
      Fakes().casts.push_back({army, slot, point});
      return 0;
    };
  }

  // Battle object `object` in use by `side` at `point`, listed for the side.
  void PlaceObject(int32_t object, int32_t side, const hxgl::S_VECTOR4& point) {
    Fakes().objectSide[object] = side;
    Fakes().objectPoint[object] = point;
    Fakes().sideObjects[side].push_back(object);
  }

  void PlaceBase(int32_t b, int32_t node, int32_t owner) {
    BattleRouteMap(battle_.get()).Base(b, 10 + node, 10, 0, owner, {node});
    battle_->bases[b].routeNode = static_cast<uint8_t>(node);
    battle_->routeNodes[node].base = static_cast<uint8_t>(b);
    battle_->routeNodes[node].owner = static_cast<uint8_t>(owner);
    BaseAiRecord& ai = sim_->bases[b];
    ai.base = static_cast<uint8_t>(b);
    ai.node = static_cast<uint8_t>(node);
    ai.owner = static_cast<uint8_t>(owner);
  }

  // The middle of node `node`'s cell, `offset` along x.
  hxgl::S_VECTOR4 PointOf(int32_t node, float offset = 0.0f) const {
    const BattleRouteNodeRecord& at = battle_->routeNodes[node];
    return hxgl::S_VECTOR4{at.position[0] + offset, 0.0f, at.position[2], 1.0f};
  }

  // Army `army` of `side` on `node`, `offset` along x from its point, with
  // group `army` in play at the same place, and its context ready.
  ArmyAiRecord& Army(int32_t army, int32_t side, int32_t node, float offset = 0.0f) {
    const hxgl::S_VECTOR4 at = PointOf(node, offset);
    ArmyAiRecord& record = ActivateArmy(army, side, static_cast<uint8_t>(node), at.x, at.z);
    BattleArmyRecord& battleArmy = battle_->armies[army];
    battleArmy.officer = 5;
    battleArmy.position[0] = at.x;
    battleArmy.position[2] = at.z;
    battleArmy.groupPosition = 0;
    if (battleArmy.groupCount == 0) AddGroup(army, army);
    BattleGroupRecord& group = battle_->groups[army];
    group.position[0] = at.x;
    group.position[2] = at.z;
    group.node = node;
    group.unit = kBattleNoUnit;
    group.leaderFactor = 1000;
    return record;
  }

  // Army `army` on `node`, listed in its side's army list.
  ArmyAiRecord& ListedArmy(int32_t army, int32_t side, int32_t node) {
    ArmyAiRecord& record = Army(army, side, node);
    battle_->sides[side].regularArmies.Add(army);
    return record;
  }

  // Army `army` of the base's owner garrisons base `base` (one group at the
  // base's node) with a garrison reach of `reach` world units.
  void Garrison(int32_t base, int32_t army, float reach) {
    const int32_t node = battle_->bases[base].routeNode;
    Army(army, battle_->bases[base].owner, node);
    battle_->bases[base].guardArmy = army;
    Fakes().hasReach = true;
    Fakes().reach = static_cast<int32_t>(reach * 1000.0f);
  }

  ArmyAiContext& Context(ArmyAiRecord& record) {
    context_ = ArmyAiContext{&record, nullptr, 7};
    return context_;
  }

  // Link a <-> b closed both ways (state bytes 1 and 1).
  void CloseLink(int32_t a, int32_t b) {
    for (int32_t from : {a, b}) {
      for (auto& link : battle_->routeNodes[from].links) {
        if (link[kRouteLinkNodeByte] == (from == a ? b : a)) link[kRouteLinkOpenByte] = link[kRouteLinkKindByte] = 1;
      }
    }
  }

  ScopedServices<&GetBattleAiServices, &InstallBattleAiServices> ai_;
  ArmyAiContext context_{};
};
