/*
 * Answers questions about officers' item slots and moves points between a side's officers, working
 * on the battle data block, which is fetched anew on each call. The slot tests go through one
 * bounds-checked lookup of the set-up entry, so a bad army or slot gives false instead of a stray
 * read. Readiness, availability and payment are separate tests: none of them implies another. The
 * pool change works in passes, each handing on what the one before could not place.
 */
#include "game/battle/stratagem/item_slot_services.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/stratagem/stratagem_board.h"
#include "game/battle/stratagem/stratagem_services.h"
#include "game/data/state/stratagem_effect_record.h"

namespace {

// Army lists can hold numbers above this, so an index is compared with it before it reaches
// sideSetup.
constexpr int32_t kLastSetupArmy = 41;
constexpr uint32_t kArmyFlag8 = 0x8u;

SideSetupEntry* SetupEntry(BattleDataBlock* block, int32_t army) {
  if (block == nullptr || army < 0 || army > kLastSetupArmy) return nullptr;
  return &block->sideSetup[army];
}

template <int32_t Capacity>
void VisitList(BattleByteList<Capacity>& list, void (*visitor)(BattleArmyRecord*, void*), void* data) {
  // The size is read once, so an entry that a visitor appends is not reached in this walk.
  const int32_t size = list.Size();
  for (int32_t i = 0; i < size; ++i) {
    BattleArmyRecord* army = GetArmyRecord(list.entries[i]);
    if (army != nullptr) visitor(army, data);
  }
}

}  // namespace

void ForEachSideArmy(BattleSideRecord* side, void (*visitor)(BattleArmyRecord*, void*), void* data, uint32_t mask) {
  if (side == nullptr || visitor == nullptr) return;
  if ((mask & kSideListOfficers) != 0) VisitList(side->regularArmies, visitor, data);
  if ((mask & kSideListSecond) != 0) VisitList(side->specialArmies, visitor, data);
}

bool IsItemSlotReady(int32_t army, int32_t slot) {
  const SideSetupEntry* entry = SetupEntry(GetBattleDataBlock(), army);
  if (entry == nullptr || slot < 0 || slot >= kSideSetupItemSlots) return false;
  const int32_t ready = entry->itemStates[slot].readyFrame;
  // -1 marks a slot that never becomes ready again. Other values are frame counts stored as
  // signed, and the cast back restores the unsigned count for the comparison.
  return ready != -1 && GetModeFrameCounter() >= static_cast<uint32_t>(ready);
}

bool IsItemSlotFree(int32_t army, int32_t slot) {
  BattleDataBlock* block = GetBattleDataBlock();
  const SideSetupEntry* entry = SetupEntry(block, army);
  if (entry == nullptr || slot < 0 || slot >= kSideSetupItemSlots) return false;
  const int32_t stratagem = entry->itemSlots[slot];
  // A found entry proves that the block exists and that the army is within 0..41, so the army can
  // be indexed without another test.
  const int32_t side = block->armies[army].side;
  if (stratagem < 0 || stratagem >= kStratagemIds || (side != 0 && side != 1)) return false;
  // A set bit means taken out of use, 32 ids to a word: stratagem 37 is bit 5 of word 1.
  return (block->sides[side].stratagemSet[stratagem / 32] & (1u << (stratagem % 32))) == 0;
}

int32_t StratagemCost(int32_t stratagem) {
  const StratagemEffectRecord* row = GetStratagemRow(stratagem);
  return row != nullptr ? row->pair[0] : -1;
}

bool CanPayForItem(int32_t army, int32_t slot) {
  BattleDataBlock* block = GetBattleDataBlock();
  SideSetupEntry* entry = SetupEntry(block, army);
  // The army limit here is wider than that of the set-up entries: an army above 41 passes, but has
  // no entry and so looks up stratagem -1.
  if (block == nullptr || army < 0 || army >= kBattleArmies || slot < 0 || slot >= kSideSetupItemSlots) return false;
  const int32_t stratagem = entry != nullptr ? entry->itemSlots[slot] : -1;
  // A slot without a row has nothing to pay for; a negative cost (a
  // stratagem that gives points) is paid for by any points.
  const StratagemEffectRecord* row = GetStratagemRow(stratagem);
  if (row == nullptr) return false;
  const int32_t cost = row->pair[0];
  // A player's army never falls back on the cost pool: if it matches neither player, the answer is
  // false.
  if ((block->armies[army].flagsB & kPlayersArmy) != 0) {
    const StratagemServices& services = GetStratagemServices();
    for (int32_t player = 0; player < 2; ++player) {
      if (services.playerArmy(player) == army) return services.playerGauge(player) >= cost;
    }
    return false;
  }
  return entry != nullptr && entry->costPool >= cost;
}

void AddToSidePool(int32_t side, int32_t amount) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || (side != 0 && side != 1)) return;
  BattleSideRecord& record = block->sides[side];
  // Summed in 64 bits so that a large amount cannot overflow. poolTotal is only read here.
  const int64_t total = int64_t{amount} + record.poolTotal;

  // The side's officers on the field that own a set-up entry.
  SideSetupEntry* entries[kBattleSideSetupEntries];
  int32_t n = 0;
  const int32_t size = record.regularArmies.Size();
  for (int32_t i = 0; i < size; ++i) {
    const int32_t army = record.regularArmies.entries[i];
    if (army > kLastSetupArmy || (block->armies[army].flags & kArmyOutOfPlay) != 0) continue;
    if (n < kBattleSideSetupEntries) entries[n++] = &block->sideSetup[army];
  }
  if (total < 0) {
    // This gives 0 for an ordinary maximum; a negative maximum becomes the pool itself.
    for (int32_t i = 0; i < n; ++i) entries[i]->pool = std::min(entries[i]->poolMax, 0);
    return;
  }
  if (n == 0 || amount == 0) return;

  // Returns the change really made, so the caller can subtract it from the rest. With pool 90,
  // maximum 100 and delta 30, the pool becomes 100 and 10 is returned.
  const auto place = [](SideSetupEntry* entry, int64_t delta) -> int64_t {
    const int64_t before = entry->pool;
    const int64_t after = std::clamp<int64_t>(before + delta, 0, std::max(entry->poolMax, 0));
    entry->pool = static_cast<int32_t>(after);
    return after - before;
  };
  int64_t rest = amount;
  // Division truncates toward zero: 10 over 3 officers gives 3 each and leaves 1 in the rest; -10
  // leaves -1.
  const int64_t share = int64_t{amount} / n;
  for (int32_t i = 0; i < n; ++i) rest -= place(entries[i], share);

  // What did not fit, in proportion to each officer's room (a gain) or
  // pool (a loss).
  int64_t weight = 0;
  for (int32_t i = 0; i < n; ++i) {
    weight += amount > 0 ? std::max(entries[i]->poolMax - entries[i]->pool, 0) : std::max(entries[i]->pool, 0);
  }
  if (rest != 0 && weight > 0) {
    // The rest is frozen so that each part is measured against the same amount. With 10 to spread
    // over rooms of 30 and 10, the parts are 7 and 2, and 1 is left for the last step.
    const int64_t spread = rest;
    for (int32_t i = 0; i < n && rest != 0; ++i) {
      const int64_t own =
          amount > 0 ? std::max(entries[i]->poolMax - entries[i]->pool, 0) : std::max(entries[i]->pool, 0);
      int64_t part = spread * own / weight;
      if ((rest > 0 && part > rest) || (rest < 0 && part < rest)) part = rest;
      rest -= place(entries[i], part);
    }
  }
  if (rest != 0) {
    // Equal room keeps the earlier officer. What even this officer cannot hold is dropped.
    SideSetupEntry* roomiest = entries[0];
    for (int32_t i = 1; i < n; ++i) {
      if (entries[i]->poolMax - entries[i]->pool > roomiest->poolMax - roomiest->pool) roomiest = entries[i];
    }
    place(roomiest, rest);
  }
}

void CollectOfficersInRadius(const BattleArmyRecord* army, OfficerRadiusQuery* query) {
  if (army == nullptr || query == nullptr || query->officers == nullptr) return;
  if ((army->flagsB & kPlayersArmy) != 0 || (army->flags & kArmyFlag8) != 0) return;
  if (!ArmyHasOfficer(*army)) return;
  const float dx = army->position[0] - query->point.x;
  const float dz = army->position[2] - query->point.z;
  // Written as a negated test so that a NaN distance is rejected as well.
  if (!(std::sqrt(dx * dx + dz * dz) <= query->radius)) return;
  // Appends, so one query can gather over many calls; the count must be set before the first. A
  // full query ignores further officers.
  if (query->count >= 0 && query->count < query->capacity) query->officers[query->count++] = army->officer;
}
