#pragma once
// A constructed battle data block published as the battle data pointer for
// one test's life; the pointer that was in place comes back at its end.
// Include only from tests that link game_battle_mode.

#include <cstdint>
#include <memory>

#include "game/battle/mode/battle_data_block.h"

class ScopedBattleData {
 public:
  ScopedBattleData() : block_(std::make_unique<BattleDataBlock>()), before_(GetBattleDataBlock()) {
    ConstructBattleData(block_.get());
    SetBattleDataBlock(block_.get());
  }
  ~ScopedBattleData() { SetBattleDataBlock(before_); }
  ScopedBattleData(const ScopedBattleData&) = delete;
  ScopedBattleData& operator=(const ScopedBattleData&) = delete;

  BattleDataBlock* get() const { return block_.get(); }
  BattleDataBlock* operator->() const { return block_.get(); }

  // Side `side`'s two soldier and two horse words.
  void SetUnits(int32_t side, int16_t soldier0, int16_t soldier1, int16_t horse0, int16_t horse1) {
    BattleSideRecord& record = block_->sides[side];
    record.soldiers[0] = soldier0;
    record.soldiers[1] = soldier1;
    record.horses[0] = horse0;
    record.horses[1] = horse1;
  }

 private:
  std::unique_ptr<BattleDataBlock> block_;
  BattleDataBlock* before_;
};
