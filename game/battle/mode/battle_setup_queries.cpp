#include "game/battle/mode/battle_setup_queries.h"

#include "game/data/state/battle_setup.h"

bool IsBattleSceneType() { return IsBattleTypeEven(GetBattleSetup()); }
bool IsSceneRequestTypeOdd() { return IsBattleTypeOdd(GetBattleSetup()); }
bool IsNoSetupOrNotOddType() { return !IsSceneRequestTypeOdd(); }
bool IsSetupType2Or3() { return IsBattleTypePair0(GetBattleSetup()); }
bool IsSetupType4Or5() { return IsBattleTypePair1(GetBattleSetup()); }
bool IsSetupType6Or7() { return IsBattleTypePair2(GetBattleSetup()); }
bool IsSetupType8Or9() { return IsBattleTypePair3(GetBattleSetup()); }
bool IsSetupType10() { return IsBattleType10(GetBattleSetup()); }
bool IsSetupType11() { return IsBattleType11(GetBattleSetup()); }

bool FindSetupSlotByKey(int32_t* slot, int32_t key, int32_t side) {
  const BattleSetup* setup = GetBattleSetup();
  for (int32_t i = 0; setup != nullptr && i < kBattleSideSlots; ++i) {
    const BattleSlot* entry = GetBattleSlot(setup, side, i);
    if (entry == nullptr) break;
    if (HasSlotOfficer(setup, side, i) && entry->positionKey == key) {
      if (slot != nullptr) *slot = i;
      return true;
    }
  }
  if (slot != nullptr) *slot = kBattleSideSlots;
  return false;
}
