#include "game/battle/scene/battle_request_setup.h"

namespace {

constexpr uint8_t kAreaUnused = 0x80;

}  // namespace

void AssignAreaCells(BattleDataBlock* block) {
  if (block == nullptr) return;
  for (int32_t i = 0; i < kBattleAreas; ++i) {
    const uint8_t code = block->areas[i].code;
    if (code >= kAreaUnused) continue;
    for (BattleGridCell& cell : block->grid) {
      if (cell.routeNodes[0] == code || cell.routeNodes[1] == code) cell.value = static_cast<uint8_t>(i);
    }
  }
}

void ClaimAreaBases(BattleDataBlock* block) {
  if (block == nullptr) return;
  for (int32_t b = 0; b < kBattleBases; ++b) {
    BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base) || base.area >= kBattleAreas) continue;
    BattleAreaEntry& area = block->areas[base.area];
    if (area.code >= kAreaUnused || area.base != kBattleNoBase) {
      base.area = kBattleAreas;
    } else {
      area.base = static_cast<uint8_t>(b);
    }
  }
}
