#include "game/battle/mode/battle_data_block.h"

BattleDataBlock* GetBattleDataBlock() {
  static BattleDataBlock block = [] {
    BattleDataBlock b{};
    ResetBattleDataUnits(&b);
    return b;
  }();
  return &block;
}

void ResetBattleDataUnits(BattleDataBlock* block) {
  for (BattleDataSide& side : block->sides) {
    for (int32_t i = 0; i < kBattleDataUnitWords; ++i) {
      side.soldiers[i] = -1;
      side.horses[i] = -1;
    }
  }
}
