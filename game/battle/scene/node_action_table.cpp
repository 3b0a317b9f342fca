/*
 * Keeps the battle's one node action table and restarts its running entries after a battle is
 * restored. Allocation constructs the table with its slots at -1, and release deletes it and
 * clears the shared pointer, so a pointer fetched earlier must not be used after release. The
 * restart asks the scene services what each running entry's node holds, then either starts the
 * action afresh or applies the stored result again.
 */
#include "game/battle/scene/node_action_table.h"

#include "engine/core/memory/program_heap.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_scene_services.h"

namespace {

NodeActionTable* g_nodeActionTable = nullptr;

constexpr int32_t kNodeActionSlots = 3;
constexpr int32_t kStartingActionKind = 5;
constexpr int32_t kActionValueStart = 5;
constexpr int32_t kActionValueReapply = 0;
constexpr int32_t kStartCallMode = 2;
constexpr int32_t kStartCallFlag = 1;

// The ring position lives in the table, so a later call goes on from the last slot taken. Once the
// 40 slots are used up, the oldest ones are taken again.
void PlaceBaseEffects(NodeActionTable* table, const BattleSceneServices& services) {
  const BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr) return;
  for (int32_t b = 0; b < kNodeActionBases; ++b) {
    const BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base)) continue;
    // A slot out of 0..39 (a damaged table) starts the ring again.
    const int32_t previous = table->effectSlot >= 0 && table->effectSlot < kNodeActionEffectSlots ? table->effectSlot : -1;
    // The step wraps: after slot 39 comes (39 + 1) % 40 = 0, and the -1 of a new table also leads
    // to slot 0.
    const int32_t slot = (previous + 1) % kNodeActionEffectSlots;
    table->effectSlot = slot;
    table->baseEffectSlots[b] = slot;
    if (services.placeStageEffect != nullptr) services.placeStageEffect(slot, base.position);
  }
}

}  // namespace

void ConstructNodeActionTable(NodeActionTable* table) {
  if (table == nullptr) return;
  *table = NodeActionTable{};
  for (int32_t& slot : table->ring) slot = -1;
  table->effectSlot = -1;
  for (int32_t& slot : table->baseEffectSlots) slot = -1;
}

void RestoreNodeActionTable(NodeActionTable* table) {
  if (table == nullptr) return;
  const BattleSceneServices& services = GetBattleSceneServices();
  // Both queries are needed to choose a case, so without either one no entry is touched.
  if (services.nodeActionSlotKind == nullptr || services.nodeActionValue == nullptr) return;
  for (int32_t e = 0; e < kNodeActionEntries; ++e) {
    NodeActionEntry& entry = table->entries[e];
    if (entry.node < 0 || entry.node >= kNodeActionNoNode || entry.state != kNodeActionRunning) continue;
    // The loop does not stop at the first match: a node with two slots of kind 5 is handled twice.
    for (int32_t slot = 0; slot < kNodeActionSlots; ++slot) {
      if (services.nodeActionSlotKind(entry.node, slot) != kStartingActionKind) continue;
      const int32_t value = services.nodeActionValue(entry.node);
      if (value == kActionValueStart) {
        entry.started = 1;
        if (services.startNodeAction != nullptr) services.startNodeAction(entry.node, kStartCallMode, kStartCallFlag);
        PlaceBaseEffects(table, services);
        // The new result is stored before it is applied, so a later restore whose value is 0 can
        // apply it again without a search.
        if (services.searchNodeAi != nullptr) entry.result = services.searchNodeAi(entry.params, entry.side == 0 ? 1 : 0);
        if (services.applyNodeAiResult != nullptr) services.applyNodeAiResult(e, entry.result);
      } else if (value == kActionValueReapply) {
        if (services.applyNodeAiResult != nullptr) services.applyNodeAiResult(e, entry.result);
      }
    }
  }
}

void InitNodeActionTable(NodeActionTable* table) { ConstructNodeActionTable(table); }

NodeActionTable* AllocNodeActionTable() {
  if (g_nodeActionTable == nullptr) {
    g_nodeActionTable = NewOnProgramHeap<NodeActionTable>();
    // Construction accepts null, so a failed allocation leaves the pointer null and the next call
    // tries again.
    ConstructNodeActionTable(g_nodeActionTable);
  }
  return g_nodeActionTable;
}

NodeActionTable* GetNodeActionTable() { return g_nodeActionTable; }

void ReleaseNodeActionTable() {
  if (g_nodeActionTable == nullptr) return;
  DeleteOnProgramHeap(g_nodeActionTable);
  g_nodeActionTable = nullptr;
}
