#include "game/battle/mode/summon_pool.h"

#include "game/battle/mode/battle_data_block.h"

void ResetBattleSummonPool(BattleSummonPool* pool) {
  if (pool == nullptr) return;
  for (int32_t s = 0; s < kBattleSummonSlots; ++s) {
    pool->records[s] = BattleSummonRecord{kBattleNoSide, 0, s, kBattleNoArmy, 0, 0, {0.0f, 0.0f, 0.0f, 1.0f}};
  }
}

int32_t AllocSummonSlot(const BattleDataBlock* block, uint32_t now) {
  if (block == nullptr) return -1;
  for (int32_t s = 0; s < kBattleSummonSlots; ++s) {
    const BattleSummonRecord& record = block->summons.records[s];
    // A slot without a record of its summon may still have its army on
    // the field: a resumed battle restores the armies but not the pool.
    // Taking it would release a living army, so the army decides.
    if (record.army < 0 || record.army >= kBattleArmies) {
      if (!IsArmyOnField(block->armies[kBattleFirstSummonedArmy + s])) return s;
      continue;
    }
    // The battle clock only grows, so the difference is the summon's age
    // even across a wrap of the counter.
    if (record.lifetimeTicks > 0 && now - record.summonTick >= static_cast<uint32_t>(record.lifetimeTicks)) return s;
    if (!IsArmyOnField(block->armies[record.army])) return s;
  }
  return -1;
}

bool StoreSummonRecord(BattleDataBlock* block, const BattleSummonRecord& record, uint32_t now) {
  if (block == nullptr || record.slot < 0 || record.slot >= kBattleSummonSlots) return false;
  BattleSummonRecord& stored = block->summons.records[record.slot];
  stored = record;
  stored.summonTick = now;
  return true;
}

bool ChangeSpecialArmySide(BattleDataBlock* block, int32_t army, int32_t side) {
  const int32_t slot = army - kBattleFirstSummonedArmy;
  if (block == nullptr || slot < 0 || slot >= kBattleSummonSlots || side < 0) return false;
  block->summons.records[slot].side = side > 1 ? 1 : side;
  return true;
}
