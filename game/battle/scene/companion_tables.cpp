/*
 * Keeps two fixed-size battle tables and steps them by a frame's ticks: one of stationary entries
 * that shoot at units or bases, one of armies that are sent towards a group at intervals. Both
 * hand out entry indexes from a byte ring of free ones. An entry taken from a ring spends one
 * frame on being started, then its countdown falls to 0 and the action runs. Work outside the
 * tables goes through optional function pointers, tested before each call. Each table sits behind
 * a file-level pointer that the allocating call fills and the releasing call clears.
 */
#include "game/battle/scene/companion_tables.h"

#include <algorithm>

#include "engine/core/memory/program_heap.h"
#include "engine/core/shared_random.h"
#include "game/battle/ai/vision_map_set.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/army_task.h"
#include "game/battle/scene/vision_marker_pool.h"
#include "game/battle/sim/battle_sim_block.h"

namespace {

EmplacementTable* g_emplacementTable = nullptr;
ReinforcementTable* g_reinforcementTable = nullptr;

// The larger of the two counts, so one stack array size holds the candidates of either search even
// when every unit or base qualifies.
constexpr int32_t kMostTargets = kBattleUnits > kBattleBases ? kBattleUnits : kBattleBases;

// Stops at 0 instead of going negative: 1 tick left less a frame of 2 gives 0, which the equality
// test in CountDownToShot relies on.
int32_t Fall(int32_t value, int32_t ticks) { return std::max(0, value - ticks); }

// One draw of the shared generator over `count` candidates; it steps even
// for a single one, so the draws a battle makes do not depend on how many
// targets stood in range.
int32_t DrawTarget(int32_t count) { return static_cast<int32_t>(NextRandom() % static_cast<uint32_t>(count)); }

// Compares squared lengths on the ground plane, so height plays no part and no root is needed.
// With range 5 the reach is 500: a target at dx 300, dz 400 gives 250000 against 250000 and still
// counts as in range.
bool WithinRange(const EmplacementEntry& entry, float x, float z) {
  const float reach = static_cast<float>(entry.range) * 100.0f;
  const float dx = x - entry.position[0];
  const float dz = z - entry.position[2];
  return dx * dx + dz * dz <= reach * reach;
}

// The countdown's step: true when it has run out this frame.
bool CountDownToShot(EmplacementEntry* entry, int32_t frameTicks) {
  // The lowered value is stored, and a countdown already at 0 stays there. The caller must
  // therefore set a new one after each look, or the entry would act again on the next frame.
  entry->countdown = Fall(entry->countdown, frameTicks);
  return entry->countdown == 0;
}

// Appends behind the last free index: with capacity 8, head 3 and count 5 the index goes to slot
// (3 + 5) % 8 = 0. A full ring ignores the call, and so does one of capacity 0, which returns
// before the modulo could divide by zero.
void FreeEntry(uint8_t* ring, int32_t capacity, int32_t head, int32_t* count, int32_t index) {
  if (*count >= capacity) return;
  ring[(head + *count) % capacity] = static_cast<uint8_t>(index);
  ++*count;
}

// Takes the index that has been free the longest, so one just given back is reused last. An empty
// ring or a capacity of 0 gives -1 and leaves head and count alone.
int32_t TakeEntry(const uint8_t* ring, int32_t capacity, int32_t* head, int32_t* count) {
  if (*count <= 0 || capacity <= 0) return -1;
  const int32_t index = ring[*head % capacity];
  *head = (*head + 1) % capacity;
  --*count;
  return index;
}

// Compacts the list in place, keeping the order and dropping every occurrence: 5, 7, 5, 9 without
// 5 becomes 7, 9 with count 2. The write position never passes the read position, so no unread
// entry is overwritten.
template <int32_t Capacity>
void RemoveFromList(BattleByteList<Capacity>* list, int32_t army) {
  const int32_t size = list->Size();
  int32_t kept = 0;
  for (int32_t i = 0; i < size; ++i) {
    if (list->entries[i] != army) list->entries[kept++] = list->entries[i];
  }
  list->count = kept;
}

}  // namespace

// ------------------------------------------------------- the emplacement table

void InitEmplacementTable(EmplacementTable* table) {
  if (table == nullptr) return;
  *table = EmplacementTable{};
  // Filled in ascending order with the head at 0, so a fresh table hands out 0 first and reaches
  // the entries without a vision layer bit only after the first 40.
  for (int32_t i = 0; i < kEmplacementEntries; ++i) table->freeRing[i] = static_cast<uint8_t>(i);
  table->freeCount = kEmplacementEntries;
}

// A second call returns the existing table untouched, with its entries still in use. After a
// failed allocation the pointer stays null, and the next call tries again.
EmplacementTable* AllocEmplacementTable() {
  if (g_emplacementTable == nullptr) {
    g_emplacementTable = NewOnProgramHeap<EmplacementTable>();
    InitEmplacementTable(g_emplacementTable);
  }
  return g_emplacementTable;
}

EmplacementTable* GetEmplacementTable() { return g_emplacementTable; }

void ReleaseEmplacementTable() {
  if (g_emplacementTable == nullptr) return;
  DeleteOnProgramHeap(g_emplacementTable);
  g_emplacementTable = nullptr;
}

int32_t TakeEmplacementEntry(EmplacementTable* table, int32_t type, int32_t side) {
  // The arguments are checked before the ring is touched, so a refused call uses up no index.
  if (table == nullptr || type < 0 || type > kEmplacementMaxType || !IsSide(side)) return -1;
  const int32_t index = TakeEntry(table->freeRing, kEmplacementEntries, &table->freeHead, &table->freeCount);
  if (index < 0 || index >= kEmplacementEntries) return -1;
  EmplacementEntry& entry = table->entries[index];
  // Clears whatever an earlier user left, including the started flag and the countdown.
  entry = EmplacementEntry{};
  entry.type = type;
  entry.side = side;
  return index;
}

// ------------------------------------------------------------ its step

void UpdateEmplacements(EmplacementTable* table, VisionMarkerPool* markers, int32_t frameTicks,
                        const EmplacementOps& ops) {
  if (table == nullptr) return;
  for (int32_t i = 0; i < kEmplacementEntries; ++i) {
    EmplacementEntry& entry = table->entries[i];
    if (entry.type < 0 || entry.type > kEmplacementMaxType) continue;
    // While the start test holds, this loop leaves the entry unstarted and asks again on the next
    // frame.
    if (entry.started == 0) {
      if (ops.startTest != nullptr && ops.startTest(i)) {
        if (ops.joinAi != nullptr) ops.joinAi(i);
      } else {
        entry.started = 1;
        if (ops.startStep != nullptr) ops.startStep(i);
      }
      // The frame that starts an entry does no more for it; its type's step first runs on the
      // following frame.
      continue;
    }
    switch (entry.type) {
      case 2:
      case 3:
        EmplacementFireAtUnit(table, i, frameTicks, ops);
        break;
      case 4:
      case 5:
        EmplacementFireAtBase(table, markers, i, frameTicks, ops);
        break;
      default:
        if (ops.genericStep != nullptr) ops.genericStep(i);
        break;
    }
  }
}

void EmplacementFireAtUnit(EmplacementTable* table, int32_t i, int32_t frameTicks, const EmplacementOps& ops) {
  if (table == nullptr || i < 0 || i >= kEmplacementEntries) return;
  EmplacementEntry& entry = table->entries[i];
  if (!CountDownToShot(&entry, frameTicks)) return;
  int32_t targets[kMostTargets];
  int32_t count = 0;
  for (int32_t unit = 0; unit < kBattleUnits; ++unit) {
    const BattleUnitRecord* record = GetLiveUnitRecord(unit);
    const UnitRuntimeRecord* runtime = GetUnitRuntimeRecord(unit);
    // Only units of side 0 or 1 other than the entry's own are candidates; a record with any other
    // side value is passed over.
    if (record == nullptr || runtime == nullptr || !IsSide(record->side) || record->side == entry.side) continue;
    if (WithinRange(entry, runtime->position.x, runtime->position.z)) targets[count++] = unit;
  }
  // With no candidate the generator is not stepped, which also keeps DrawTarget from a modulo by
  // zero. The next look comes after the short retry time rather than the full reload.
  if (count == 0) {
    entry.countdown = kEmplacementRetryTicks;
    return;
  }
  // Candidates stand in ascending unit order, so the same random value picks the same target: with
  // units 4, 9 and 17 in range, a draw of 7 gives 7 % 3 = 1, unit 9.
  const int32_t unit = targets[DrawTarget(count)];
  if (ops.launchAtUnit != nullptr) ops.launchAtUnit(i, unit, kEmplacementShotDistance, kEmplacementShotKind);
  // The reload starts and the entry counts as having fired even when no launch function is set.
  entry.countdown = kEmplacementReloadTicks;
  entry.fired = 1;
}

void EmplacementFireAtBase(EmplacementTable* table, VisionMarkerPool* markers, int32_t i, int32_t frameTicks,
                           const EmplacementOps& ops) {
  if (table == nullptr || i < 0 || i >= kEmplacementEntries) return;
  EmplacementEntry& entry = table->entries[i];
  if (!CountDownToShot(&entry, frameTicks)) return;
  int32_t targets[kMostTargets];
  int32_t count = 0;
  for (int32_t base = 0; base < kBattleBases; ++base) {
    const BattleBaseRecord* record = GetBaseRecord(base);
    if (record == nullptr || !IsSide(record->owner) || record->owner == entry.side) continue;
    if (IsBaseValid(*record) && WithinRange(entry, record->position[0], record->position[2])) targets[count++] = base;
  }
  if (count == 0) {
    entry.countdown = kEmplacementRetryTicks;
    return;
  }
  const int32_t base = targets[DrawTarget(count)];
  // Needs no null test, because the base entered the list only after its record was found.
  const BattleBaseRecord* record = GetBaseRecord(base);
  if (ops.launchAtBase != nullptr) ops.launchAtBase(i, base, kEmplacementShotDistance, kEmplacementShotKind);
  // The marker strikes the side that was shot at: the set side flag is
  // side 0's bit on the influence layer.
  VisionMarkerShot shot;
  // The marker is centred on the base that was shot at, not on the emplacement; its size and life
  // come from the entry.
  shot.position = hxgl::S_VECTOR4{record->position[0], record->position[1], record->position[2], 1.0f};
  shot.radius = entry.markerRadius;
  shot.duration = entry.markerDuration;
  shot.sideFlag = record->owner == 0;
  AddVisionMarker(markers, 0, shot);
  entry.countdown = kEmplacementReloadTicks;
  entry.fired = 1;
}

// ---------------------------------------------------- the reinforcement table

void InitReinforcementTable(ReinforcementTable* table) {
  if (table == nullptr) return;
  *table = ReinforcementTable{};
  for (int32_t i = 0; i < kReinforcementEntries; ++i) table->freeRing[i] = static_cast<uint8_t>(i);
  table->capacity = kReinforcementEntries;
  table->count = kReinforcementEntries;
}

ReinforcementTable* AllocReinforcementTable() {
  if (g_reinforcementTable == nullptr) {
    g_reinforcementTable = NewOnProgramHeap<ReinforcementTable>();
    InitReinforcementTable(g_reinforcementTable);
  }
  return g_reinforcementTable;
}

ReinforcementTable* GetReinforcementTable() { return g_reinforcementTable; }

void ReleaseReinforcementTable() {
  if (g_reinforcementTable == nullptr) return;
  DeleteOnProgramHeap(g_reinforcementTable);
  g_reinforcementTable = nullptr;
}

int32_t TakeReinforcementEntry(ReinforcementTable* table, int32_t side, int32_t army) {
  if (table == nullptr || !IsSide(side) || army < kReinforcementFirstArmy || army > kReinforcementLastArmy) {
    return -1;
  }
  // Keeps an army in at most one entry. RemoveReinforcementArmy frees a single entry per call, so
  // a duplicate would stay behind.
  for (const ReinforcementEntry& entry : table->entries) {
    if (entry.side != kReinforcementFree && entry.army == army) return -1;
  }
  // The ring array has kReinforcementEntries slots; clamping the stored capacity keeps the modulo
  // indexes inside it.
  const int32_t capacity = std::clamp(table->capacity, 0, kReinforcementEntries);
  const int32_t index = TakeEntry(table->freeRing, capacity, &table->head, &table->count);
  if (index < 0 || index >= kReinforcementEntries) return -1;
  ReinforcementEntry& entry = table->entries[index];
  entry = ReinforcementEntry{};
  entry.side = side;
  entry.army = army;
  entry.countdown = kReinforcementStepTicks;
  return index;
}

// ------------------------------------------------------------ its step

void UpdateReinforcements(ReinforcementTable* table, int32_t frameTicks, const ReinforcementOps& ops) {
  if (table == nullptr) return;
  for (int32_t i = 0; i < kReinforcementEntries; ++i) {
    ReinforcementEntry& entry = table->entries[i];
    if (entry.side == kReinforcementFree) continue;
    // The starting frame takes nothing off the countdown. At 2 ticks a frame an entry starts on
    // its first frame and steps 300 frames later.
    if (entry.started == 0) {
      entry.started = 1;
      continue;
    }
    entry.countdown = Fall(entry.countdown, frameTicks);
    if (entry.countdown > 0) continue;
    // The step may free the entry; a freed entry keeps its reset values.
    StepReinforcementArmy(table, i, ops);
    // The restart drops any overshoot. Without the side test, an entry freed by the step would get
    // a countdown while it lies in the free ring.
    if (entry.side != kReinforcementFree) entry.countdown = kReinforcementStepTicks;
  }
}

void StepReinforcementArmy(ReinforcementTable* table, int32_t i, const ReinforcementOps& ops) {
  if (table == nullptr || i < 0 || i >= kReinforcementEntries) return;
  ReinforcementEntry& entry = table->entries[i];
  if (entry.side == kReinforcementFree) return;
  const BattleArmyRecord* army = GetArmyRecord(entry.army);
  // Tested before the special state, so an army that is out or withdrawn leaves the table even if
  // it is also busy.
  if (army == nullptr || (army->flags & (kArmyFlagOut | kArmyFlagWithdrawn)) != 0) {
    RemoveReinforcementArmy(table, entry.army, ops);
    return;
  }
  // The caller restarts the countdown all the same, so a busy army is looked at again only after a
  // full interval.
  if ((army->flags & kArmyFlagSpecialState) != 0) return;
  // The answer is stored in the entry and handed back at the next refresh.
  if (ops.refreshTargetGroup != nullptr) entry.targetGroup = ops.refreshTargetGroup(entry.army, entry.targetGroup);
  const BattleGroupRecord* group = entry.targetGroup < kBattleNoGroup ? GetGroupRecord(entry.targetGroup) : nullptr;
  if (group == nullptr || ops.sendArmy == nullptr) return;
  ops.sendArmy(entry.army,
               hxgl::S_VECTOR4{group->position[0], group->position[1], group->position[2], group->position[3]});
}

void RemoveReinforcementArmy(ReinforcementTable* table, int32_t army, const ReinforcementOps& ops) {
  if (table == nullptr || army < kReinforcementFirstArmy || army > kReinforcementLastArmy) return;
  int32_t index = -1;
  for (int32_t i = 0; i < kReinforcementEntries; ++i) {
    if (table->entries[i].side != kReinforcementFree && table->entries[i].army == army) index = i;
  }
  if (index < 0) return;
  if (const BattleArmyRecord* record = GetArmyRecord(army)) {
    const bool inPlay = (record->flags & (kArmyFlagOut | kArmyFlagWithdrawn)) == 0;
    if (IsSide(record->side) && inPlay && ops.releaseArmyUnits != nullptr) ops.releaseArmyUnits(army);
  }
  // The side comes from the entry, not the army's record, so the lists are cleaned even when that
  // record is gone. It has to be read before the reset below.
  const int32_t side = table->entries[index].side;
  if (BattleSideRecord* record = GetSideRecord(side)) {
    RemoveFromList(&record->regularArmies, army);
    RemoveFromList(&record->specialArmies, army);
  }
  // Reset first, then given back: a free entry must carry the free side word, because the loops
  // recognise it by that alone.
  table->entries[index] = ReinforcementEntry{};
  const int32_t capacity = std::clamp(table->capacity, 0, kReinforcementEntries);
  FreeEntry(table->freeRing, capacity, table->head, &table->count, index);
}

bool IsVisionTargetEntry6(const hxgl::S_VECTOR4& point) {
  constexpr int32_t kGaugeEmplacementType = 6;
  const VisionMapSet* vision = GetVisionMapSet();
  const EmplacementTable* table = GetEmplacementTable();
  if (vision == nullptr || table == nullptr) return false;
  // Bit k of the cell stands for entry k: a value of 40 has bits 3 and 5 set, so just those two
  // entries are checked for side and type.
  const uint64_t covering = ReadGridCell64(&vision->objectLayer, point);
  for (int32_t i = 0; i < kEmplacementLayerEntries; ++i) {
    if ((covering >> i & 1u) == 0) continue;
    const EmplacementEntry& entry = table->entries[i];
    if (entry.side == 0 && entry.type == kGaugeEmplacementType) return true;
  }
  return false;
}
