#include "game/battle/sim/army_side_change.h"

#include <algorithm>

#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/summon_pool.h"

namespace {

constexpr uint8_t kGroupNotInPlay = 0x5u;  // flag bits 0 and 2

// The summoned armies are kept on the special list whatever their second
// flag word says: a side change must carry them over with it.
bool IsSummonedArmy(int32_t army) { return army >= kBattleFirstSummonedArmy && army < kBattleArmies; }
// Armies 120..139 (a base's own defenders) belong to a list of their own
// that the side record does not keep: the second flag word's bit 1 they
// carry must not put them on the second list of the side they go over to,
// or captured bases would fill it with defenders.
constexpr int32_t kFirstAuxiliaryArmy = 120;
constexpr int32_t kLastAuxiliaryArmy = 139;
bool IsAuxiliaryArmy(int32_t army) { return army >= kFirstAuxiliaryArmy && army <= kLastAuxiliaryArmy; }

// Listed once: a second change back and forth leaves one entry.
template <int32_t Capacity>
void AddOnce(BattleByteList<Capacity>& list, int32_t army) {
  list.Remove(army);
  list.Add(army);
}

template <int32_t Capacity>
void MoveBetweenLists(BattleByteList<Capacity>& from, BattleByteList<Capacity>& to, int32_t army) {
  from.Remove(army);
  AddOnce(to, army);
}

}  // namespace

void ChangeArmySide(int32_t army, int32_t side) {
  BattleDataBlock* block = GetBattleDataBlock();
  if (block == nullptr || army < 0 || army >= kBattleArmies || side < 0) return;
  const int32_t newSide = std::min(side, 1);
  BattleArmyRecord& record = block->armies[army];

  const int32_t groups = std::clamp(record.groupCount, 0, kArmyGroupListCapacity);
  for (int32_t i = 0; i < groups; ++i) {
    const int32_t group = record.groupList[i];
    if (group < 0 || group >= kBattleGroups || (block->groups[group].flags & kGroupNotInPlay) != 0) continue;
    for (BattleUnitRecord& unit : block->units) {
      if (unit.group == group) unit.side = newSide;
    }
  }

  const int32_t oldSide = record.side;
  const bool regular = (record.flagsB & kArmyOnRegularList) != 0;
  const bool special =
      !regular && !IsAuxiliaryArmy(army) && (IsSummonedArmy(army) || (record.flagsB & kArmyOnSpecialList) != 0);
  BattleSideRecord& to = block->sides[newSide];
  if (oldSide == 0 || oldSide == 1) {
    BattleSideRecord& from = block->sides[oldSide];
    if (regular) {
      MoveBetweenLists(from.regularArmies, to.regularArmies, army);
    } else if (special) {
      MoveBetweenLists(from.specialArmies, to.specialArmies, army);
    }
  } else if (regular) {
    AddOnce(to.regularArmies, army);
  } else if (special) {
    AddOnce(to.specialArmies, army);
  }

  record.side = newSide;
  record.levelWords[1] = std::min(to.sideParamB, kMostArmySecondLevel);

  if (ArmyHasOfficer(record)) {
    record.currentBase = kBattleNoBase;
    const int32_t group = GetArmyCurrentGroup(record);
    if (group >= 0 && group < kBattleGroups) {
      const int32_t node = block->groups[group].node;
      if (node >= 0 && node < kBattleRouteNodes) {
        const int32_t base = block->routeNodes[node].base;
        if (base < kBattleBases && block->bases[base].owner == newSide) record.currentBase = base;
      }
    }
  }

  // Asked with the new side: a summon still in play has its slot follow
  // it and is on the new side's special list, even one that had no side
  // or is kept on the officer list.
  if (IsSummonedArmy(army) && IsArmyOnField(record)) {
    ChangeSpecialArmySide(block, army, newSide);
    if (!to.specialArmies.Contains(army)) to.specialArmies.Add(army);
  }
}
