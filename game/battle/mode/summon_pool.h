#pragma once
// The battle's summon pool: the eight slots from which stratagems summon
// armies 242..249 (slot s summons army 242 + s), each with the record of
// its last summon.
//
// A slot is free while it holds no summon and its army (242 + slot) is
// not on the field, once its summon's lifetime has run out on the battle
// clock, or once its army has left the field. A
// slot is taken by storing its record; a summon into a taken-over slot
// first releases what is left of the slot's last army. Read and written
// on the thread that steps the battle frame. The battle save does not
// keep the pool.

#include <cstdint>

struct BattleDataBlock;

inline constexpr int32_t kBattleSummonSlots = 8;
inline constexpr int32_t kBattleFirstSummonedArmy = 242;

struct BattleSummonRecord {
  int32_t side;   // the casting side; 2 none (the slot never summoned)
  int32_t value;  // the effect's value
  int32_t slot;
  int32_t army;  // 242 + slot; 250 none
  // Ticks of the battle clock the summon lasts from `summonTick`; 0 or
  // less: until its army leaves the field.
  int32_t lifetimeTicks;
  uint32_t summonTick;
  float point[4];
};

struct BattleSummonPool {
  BattleSummonRecord records[kBattleSummonSlots];
};

// Every slot free.
void ResetBattleSummonPool(BattleSummonPool* pool);
// The first free slot (0..7) of `block`'s pool at battle clock tick `now`;
// -1 when every slot holds a living summon, or without a block.
int32_t AllocSummonSlot(const BattleDataBlock* block, uint32_t now);
// Stores `record` in its slot (record.slot, 0..7) as summoned at `now`;
// false for a slot out of range or without a block.
bool StoreSummonRecord(BattleDataBlock* block, const BattleSummonRecord& record, uint32_t now);
// Records that summoned army `army` (242..249) now fights for `side` (a
// value above 1 counts as 1) in its slot's record, so what the pool keeps
// of the summon follows an army that went over. False for another army,
// a negative side or without a block.
bool ChangeSpecialArmySide(BattleDataBlock* block, int32_t army, int32_t side);
