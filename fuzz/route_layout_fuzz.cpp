// The map layout's route node and link tables from outside bytes, then the
// route tables built over the graph they give: a short table refused with
// the nodes untouched, and over any graph every open source at cost 0 in
// its own column, closed nodes never reached, and no table B cost above
// its table A cost (table B takes every link table A takes). The tail
// drives a link edit by position and cell link mask edits.
//
// Input: 640 bytes of node entries, 3,072 bytes of link records, then up
// to 16 bytes of edits (x cell, z cell, neighbour, on) in fours.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "game/battle/mode/route_node_setup.h"
#include "game/battle/sim/route_table_build.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

bool IsOpen(const BattleRouteNodeRecord& node) { return node.state >= 0 && node.state < 6; }

uint16_t Cost(const BattleRouteNodeRecord& node, int32_t table, int32_t source) {
  return static_cast<uint16_t>(node.rows[table][source]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > UINT32_MAX) return 0;
  static auto block = std::make_unique<BattleDataBlock>();
  ConstructBattleData(block.get());
  const auto bytes = static_cast<uint32_t>(size);
  if (bytes < kRouteNodeLayoutBytes + kRouteLinkLayoutBytes) {
    const bool nodes = InitRouteNodesFromLayout(block.get(), data, bytes);
    if (nodes != (bytes >= kRouteNodeLayoutBytes)) Fail("the node table's size check");
    if (!nodes && block->routeNodes[0].state != 0) Fail("a refused node table changed a node");
    if (InitRouteLinksFromLayout(block.get(), data, bytes)) Fail("a short link table was taken");
    return 0;
  }
  if (!InitRouteNodesFromLayout(block.get(), data, bytes)) Fail("a whole node table was refused");
  if (!InitRouteLinksFromLayout(block.get(), data + kRouteNodeLayoutBytes, bytes - kRouteNodeLayoutBytes)) {
    Fail("a whole link table was refused");
  }
  RouteBuildState state{};
  state.columnStart = kBattleRouteNodes;
  RebuildRouteTables(block.get(), &state);
  for (int32_t s = 0; s < kBattleRouteNodes; ++s) {
    if (!IsOpen(block->routeNodes[s])) continue;
    for (int32_t table = kRouteTableA; table <= kRouteTableB; ++table) {
      if (Cost(block->routeNodes[s], table, s) != 0) Fail("an open source is not at cost 0");
    }
    for (int32_t n = 0; n < kBattleRouteNodes; ++n) {
      const BattleRouteNodeRecord& node = block->routeNodes[n];
      if (n != s && !IsOpen(node) && Cost(node, kRouteTableA, s) != kRouteUnreachable) Fail("a closed node reached");
      if (Cost(node, kRouteTableB, s) > Cost(node, kRouteTableA, s)) Fail("table B dearer than table A");
    }
  }
  const uint8_t* edits = data + kRouteNodeLayoutBytes + kRouteLinkLayoutBytes;
  const uint32_t editBytes = bytes - kRouteNodeLayoutBytes - kRouteLinkLayoutBytes;
  for (uint32_t i = 0; i + 4 <= editBytes && i < 16; i += 4) {
    const int32_t x = edits[i];
    const int32_t z = edits[i + 1];
    const int32_t neighbour = edits[i + 2];
    const bool on = (edits[i + 3] & 1) != 0;
    BattleGridCell& cell = block->grid[(z % kBattleGridSide) * kBattleGridSide + x % kBattleGridSide];
    cell.routeNodes[1] = static_cast<uint8_t>(neighbour ^ edits[i + 3]);
    cell.kind = 0;
    ToggleCellLinkBit(&block->map.linkEdits, block.get(), x, z, neighbour, on);
    const hxgl::S_VECTOR4 at{static_cast<float>(x) * 1000.0f, 0.0f, static_cast<float>(z) * 1000.0f, 1.0f};
    const int32_t set = SetRouteLinkAtPosition(block.get(), neighbour, at, edits[i + 3], edits[i]);
    if (set < 0 || set > kBattleNoRouteNode) Fail("a link set by position names no node");
  }
  return 0;
}
