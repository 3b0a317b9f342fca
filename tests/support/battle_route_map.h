#pragma once
// Small synthetic battle maps on a battle data block: grid cells with
// their route nodes and kind, links between route nodes and bases standing
// on route nodes. Include only from tests that link game_battle_mode.

#include <cstdint>
#include <initializer_list>

#include "game/battle/mode/battle_data_block.h"

class BattleRouteMap {
 public:
  explicit BattleRouteMap(BattleDataBlock* block) : block_(block) {}

  // Cell (x, z): its two route nodes (128 none) and its kind.
  BattleRouteMap& Cell(int32_t x, int32_t z, int32_t first, int32_t second, int32_t kind = 0) {
    BattleGridCell& cell = block_->grid[z * kBattleGridSide + x];
    cell.routeNodes[0] = static_cast<uint8_t>(first);
    cell.routeNodes[1] = static_cast<uint8_t>(second);
    cell.kind = static_cast<uint8_t>(kind);
    return *this;
  }
  // A link slot from a to b, and from b to a unless `oneWay`.
  BattleRouteMap& Link(int32_t a, int32_t b, bool oneWay = false) {
    AddLink(a, b);
    if (!oneWay) AddLink(b, a);
    return *this;
  }
  // Node n's reference point at the middle of cell (x, z), and its state.
  BattleRouteMap& Node(int32_t n, int32_t x, int32_t z, int32_t state = 0) {
    BattleRouteNodeRecord& node = block_->routeNodes[n];
    node.position[0] = static_cast<float>(x) * 1000.0f + 500.0f;
    node.position[1] = 0.0f;
    node.position[2] = static_cast<float>(z) * 1000.0f + 500.0f;
    node.position[3] = 1.0f;
    node.state = state;
    return *this;
  }
  // Links a chain of nodes one after the other, both ways.
  BattleRouteMap& Chain(std::initializer_list<int32_t> nodes) {
    int32_t previous = -1;
    for (int32_t node : nodes) {
      if (previous >= 0) Link(previous, node);
      previous = node;
    }
    return *this;
  }
  // Base b standing in cell (x, z) (at its middle, on the ground) with its
  // kind, owner and route node list.
  BattleRouteMap& Base(int32_t b, int32_t x, int32_t z, int32_t kind, int32_t owner,
                       std::initializer_list<int32_t> nodes, int32_t room = 0) {
    BattleBaseRecord& base = block_->bases[b];
    base.position[0] = static_cast<float>(x) * 1000.0f + 500.0f;
    base.position[1] = 0.0f;
    base.position[2] = static_cast<float>(z) * 1000.0f + 500.0f;
    base.kind = kind;
    base.owner = owner;
    base.room = room;
    base.routeNodeCount = 0;
    for (int32_t node : nodes) base.routeNodes[base.routeNodeCount++] = static_cast<uint8_t>(node);
    return *this;
  }

 private:
  void AddLink(int32_t from, int32_t to) {
    for (auto& link : block_->routeNodes[from].links) {
      if (link[0] >= kBattleNoRouteNode) {
        link[0] = static_cast<uint8_t>(to);
        link[1] = 64;
        // Open, of an ordinary kind, as the layout gave it.
        link[2] = link[3] = link[4] = link[5] = 2;
        return;
      }
    }
  }

  BattleDataBlock* block_;
};
