#include "game/data/state/battle_state_block.h"

#include <cstring>
#include <type_traits>

namespace {

// Plain data with static storage: it is zero before the first call and
// there is nothing to tear down at exit, so code that runs during exit
// (other static destructors) may still read it.
static_assert(std::is_trivially_destructible_v<BattleStateBlock>);
BattleStateBlock g_battleStateBlock{};

void InitSidePart(BattleStateSidePart* part) {
  std::memset(part, 0, sizeof *part);
  part->words[1] = -1;
}

}  // namespace

void InitBattleSideRecord(BattleStateSideRecord* record) {
  if (record == nullptr) return;
  std::memset(record, 0, sizeof *record);
  for (int16_t& id : record->ids) id = -1;
  record->values[0] = 2;
  record->values[1] = 250;
  record->values[2] = 600;
  record->values[3] = 150;
  InitGrowthRecord(&record->growth);
  InitSidePart(&record->part);
  record->value = -1;
  record->partCopy = record->part;
}

void InitBattleStateBlock() {
  BattleStateBlock& block = g_battleStateBlock;
  block.firstWord = 0;
  InitBattleParamRecord(&block.params);
  block.flags = 0;
  // The byte beside the flags and the padding have no reader of their own;
  // clearing them keeps every reset byte for byte the same.
  block.spare = 0;
  std::memset(block.pad, 0, sizeof block.pad);
  for (BattleStateSideRecord& side : block.sides) InitBattleSideRecord(&side);
}

BattleStateBlock* GetBattleStateBlock() {
  // A function-local static gives the once-only reset its thread-safe guard.
  static const bool initialised = [] {
    InitBattleStateBlock();
    return true;
  }();
  static_cast<void>(initialised);
  return &g_battleStateBlock;
}
