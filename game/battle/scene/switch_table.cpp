#include "game/battle/scene/switch_table.h"

#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_phase.h"

namespace {

void ChangeLink(BattleDataBlock* block, const SwitchLinkChange& change) {
  if (change.nodeA == kSwitchNoNode || change.nodeA >= kBattleRouteNodes) return;
  for (auto& link : block->routeNodes[change.nodeA].links) {
    if (link[0] >= kBattleNoRouteNode) return;
    if (link[0] != change.nodeB) continue;
    link[1] = change.states[0];
    link[2] = change.states[1];
    return;
  }
}

void ApplySwitch(const SwitchEntry& entry, BattleDataBlock* block) {
  // The stage object of an entry below 200 is refreshed here; the stage
  // set's objects are not built.
  if (entry.mapBit != kSwitchNoMapBit) {
    const uint8_t mask = static_cast<uint8_t>(1u << (entry.mapBit % 8));
    uint8_t& byte = block->map.switchBits[entry.mapBit / 8];
    byte = entry.value != 0 ? static_cast<uint8_t>(byte | mask) : static_cast<uint8_t>(byte & ~mask);
  }
  for (const SwitchLinkChange& change : entry.changes) ChangeLink(block, change);
}

}  // namespace

void ApplyPendingSwitches(SwitchTable* table, BattleDataBlock* block) {
  if (table == nullptr || block == nullptr || TestGameModeFlags(kModeResume, 0)) return;
  for (int32_t k = 0; k < kSwitchPendingWords; ++k) {
    uint64_t& word = table->pending[k];
    while (word != 0) {
      const int32_t j = __builtin_ctzll(word);
      word &= word - 1;
      const int32_t index = 8 * k + j;
      if (index < kSwitchEntries) ApplySwitch(table->entries[index], block);
    }
  }
}
