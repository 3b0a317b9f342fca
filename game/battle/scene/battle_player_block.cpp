/*
 * Holds the pair of player records a battle works on and hands them out through one atomic
 * pointer. UseStaticPlayerBlock publishes the block, ClearCurrentBattlePlayerBlock withdraws it,
 * and in between the getters reach a record only while its index lies below the player count.
 * Resetting the records also sets that count to 0, so a reset block answers as if nobody took part
 * until the count is written again. The remaining functions search the records by id or change
 * single fields, and they turn null pointers and out-of-range indexes into a neutral answer
 * instead of touching memory.
 */
#include "game/battle/scene/battle_player_block.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "game/actor/core/actor_services.h"

namespace {

std::atomic<BattlePlayerBlock*> g_currentPlayerBlock{nullptr};

}  // namespace

void ConstructPlayerRecord(BattlePlayerRecord* record) {
  if (record != nullptr) *record = BattlePlayerRecord{};
}

void ResetPlayerRecord(BattlePlayerRecord* record) { ConstructPlayerRecord(record); }

// The block must not be null. The flag is read before the reset, because the reset overwrites the
// whole record: a flag word of 0x1C0 comes back as 0x100 with `keepFlagBit8` and as 0 without it.
void ResetBattlePlayerRecords(BattlePlayerBlock* block, bool keepFlagBit8) {
  for (BattlePlayerRecord& record : block->players) {
    const uint16_t kept = keepFlagBit8 ? static_cast<uint16_t>(record.flagWord & 0x100u) : 0;
    ResetPlayerRecord(&record);
    record.flagWord = kept;
  }
  block->playerCount = 0;
}

BattlePlayerBlock* UseStaticPlayerBlock() {
  // Built once; a later battle finds the records of the one before and
  // its set-up resets them.
  static BattlePlayerBlock block;
  // The release store pairs with the acquire load in GetCurrentBattlePlayerBlock, so a thread that
  // sees the pointer also sees the record writes made before it.
  g_currentPlayerBlock.store(&block, std::memory_order_release);
  return &block;
}

BattlePlayerBlock* GetCurrentBattlePlayerBlock() { return g_currentPlayerBlock.load(std::memory_order_acquire); }

int32_t PlayerCountOf(const BattlePlayerBlock& block) { return std::clamp(block.playerCount, 0, kBattlePlayerCount); }

int32_t CurrentBattlePlayerCount() {
  const BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  return block != nullptr ? PlayerCountOf(*block) : 0;
}

void ClearCurrentBattlePlayerBlock() { g_currentPlayerBlock.store(nullptr, std::memory_order_release); }

namespace {

// Tests against both limits: the array size stops a damaged large count from reaching past the two
// records, and the count itself, even when negative, hides players who are not there.
BattlePlayerRecord* TakingPartRecord(int32_t player) {
  BattlePlayerBlock* block = GetCurrentBattlePlayerBlock();
  if (block == nullptr || player < 0 || player >= kBattlePlayerCount || player >= block->playerCount) return nullptr;
  return &block->players[player];
}

}  // namespace

const BattlePlayerRecord* GetTakingPartPlayerRecord(int32_t player) { return TakingPartRecord(player); }

PlayerGauge* GetTakingPartPlayerGauge(int32_t player) {
  BattlePlayerRecord* record = TakingPartRecord(player);
  return record != nullptr ? &record->gauge : nullptr;
}

PlayerGaugeRecord* GetTakingPartPlayerGauges(int32_t player) {
  BattlePlayerRecord* record = TakingPartRecord(player);
  return record != nullptr ? &record->gauges : nullptr;
}

namespace {

// The first record whose field holds `id` while `id` lies in [0, limit).
int32_t FindPlayerBy(int32_t BattlePlayerRecord::*field, int32_t id, int32_t limit, const BattlePlayerBlock* block) {
  if (block == nullptr || id < 0 || id >= limit) return -1;
  for (int32_t p = 0; p < kBattlePlayerCount; ++p) {
    if (block->players[p].*field == id) return p;
  }
  return -1;
}

// The highest officer row. The search limit is exclusive, so the caller passes this plus one to
// let 2102 itself match.
constexpr int32_t kPlayerMostOfficer = 2102;

}  // namespace

int32_t FindPlayerIndexByActor(int32_t actor, const BattlePlayerBlock* block) {
  return FindPlayerBy(&BattlePlayerRecord::actor, actor, INT32_MAX, block);
}
int32_t FindPlayerIndexBySecondRef(int32_t group, const BattlePlayerBlock* block) {
  return FindPlayerBy(&BattlePlayerRecord::group, group, kBattleGroups, block);
}
int32_t FindPlayerIndexByThirdRef(int32_t unit, const BattlePlayerBlock* block) {
  return FindPlayerBy(&BattlePlayerRecord::unit, unit, kBattleUnits, block);
}
bool IsPlayerFirstRef(int32_t officer, const BattlePlayerBlock* block) {
  return FindPlayerBy(&BattlePlayerRecord::officer, officer, kPlayerMostOfficer + 1, block) >= 0;
}
bool IsPlayerSecondRef(int32_t group, const BattlePlayerBlock* block) {
  return FindPlayerIndexBySecondRef(group, block) >= 0;
}
bool IsPlayerThirdRef(int32_t unit, const BattlePlayerBlock* block) { return FindPlayerIndexByThirdRef(unit, block) >= 0; }

// Copies the fields out rather than lending the record, so the actor side does not depend on its
// layout. Both pointers are checked before the first write.
bool ReadActorBattlePlayerRecord(int32_t player, ActorBattlePlayerRecord* out) {
  const BattlePlayerRecord* taking = GetTakingPartPlayerRecord(player);
  if (taking == nullptr || out == nullptr) return false;
  const BattlePlayerRecord& record = *taking;
  out->actor = record.actor;
  out->trackedOfficer = record.trackedOfficer;
  out->markerBits = record.markerBits;
  out->specialMode = record.specialMode;
  out->mountWord = record.mountWord;
  out->hasEquipment = record.hasEquipment != 0;
  out->weaponIds[0] = record.weaponIds[0];
  out->weaponIds[1] = record.weaponIds[1];
  out->heldWeaponSlot = record.heldWeaponSlot;
  return true;
}

bool AddDefeatedOfficer(BattlePlayerRecord* record, int32_t row) {
  if (record == nullptr || row < 0 || row > kLastDefeatedOfficerRow) return false;
  // The stored count is brought into range before it is used as an index. A damaged count of -5 is
  // taken as 0, the row goes into entry 0 and the count is written back as 1.
  const int32_t count = std::clamp(record->defeatedOfficerCount, 0, kPlayerDefeatedOfficerCapacity);
  for (int32_t i = 0; i < count; ++i) {
    if (record->defeatedOfficers[i] == row) return false;
  }
  if (count >= kPlayerDefeatedOfficerCapacity) return false;
  record->defeatedOfficers[count] = static_cast<int16_t>(row);
  record->defeatedOfficerCount = count + 1;
  return true;
}

bool TestPlayerFlagBits(const BattlePlayerBlock* players, int32_t p, uint16_t bits) {
  // PlayerCountOf never exceeds the array size, so this one comparison also keeps `p` inside the
  // records.
  if (players == nullptr || p < 0 || p >= PlayerCountOf(*players)) return true;
  return (players->players[p].flagWord & bits) != 0;
}

void TogglePlayerWeaponSlot(BattlePlayerRecord* record) {
  if (record != nullptr) record->heldWeaponSlot = record->heldWeaponSlot == 0 ? 1 : 0;
}

int32_t GetPlayerHeldWeaponId(const BattlePlayerRecord* record) {
  // The slot byte is unsigned, so the test above 1 catches every value that would index past the
  // two weapon ids.
  if (record == nullptr || record->hasEquipment == 0 || record->heldWeaponSlot > 1) return -1;
  return record->weaponIds[record->heldWeaponSlot];
}

void AddPlayerAttackers(BattlePlayerRecord* record, int32_t delta) {
  if (record == nullptr) return;
  // Summed wide: a delta near the ends of its range must not wrap.
  const int64_t count = static_cast<int64_t>(record->attackerCount) + delta;
  record->attackerCount = static_cast<int32_t>(std::clamp<int64_t>(count, 0, kBattleUnits));
}

void AddStockGauge(BattlePlayerRecord::StockGauge* gauge, int32_t hundredths) {
  if (gauge == nullptr) return;
  // Summed wide: a fill near the top of its range must not wrap.
  int64_t fill = static_cast<int64_t>(gauge->fill) + hundredths;
  int64_t count = gauge->count;
  // Whole sizes move into the stock count and the remainder stays. With size 10000, fill 9500 and
  // count 1, adding 11000 gives 20500, which becomes count 3 and fill 500. The size test also
  // prevents a division by zero.
  if (gauge->size > 0 && fill >= gauge->size) {
    count += fill / gauge->size;
    fill %= gauge->size;
  }
  // Runs even when nothing was carried, so a gauge already at its limit drops whatever is added.
  // In the example above a limit of 3 would leave count 3 and fill 0.
  if (gauge->size > 0 && count >= gauge->limit) {
    count = gauge->limit;
    fill = 0;
  }
  gauge->count = static_cast<int32_t>(count);
  gauge->fill = static_cast<int32_t>(std::clamp<int64_t>(fill, INT32_MIN, INT32_MAX));
}

// Changes the shared side set-up entry of the player's army, not the record's own
// `stratagemSlots`. The range test on `stratagem` also makes the narrowing to 16 bits lossless.
void SetArmyStratagemSlot(const BattlePlayerRecord* record, int32_t slot, int32_t stratagem) {
  constexpr int32_t kLastStratagemId = 127;
  if (record == nullptr || slot < 0 || slot >= kSideSetupItemSlots) return;
  if (stratagem < -1 || stratagem > kLastStratagemId) return;
  SideSetupEntry* entry = GetSideSetupEntry(record->army);
  if (entry == nullptr) return;
  entry->itemSlots[slot] = static_cast<int16_t>(stratagem);
}
