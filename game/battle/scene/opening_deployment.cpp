#include "game/battle/scene/opening_deployment.h"

#include <algorithm>

#include "engine/core/shared_random.h"

namespace {

// The side rows' words.
enum SideRowWord : int32_t {
  kRowCommander = 0,
  kRowRelatesToSide0 = 1,
  kRowRelatesToSide1 = 2,
  kRowHomeArea = 3,
  kRowParamA = 4,
  kRowParamB = 5,
  kRowRating = 6,
};

constexpr int32_t kHomeBaseKind = 1;
constexpr uint32_t kBaseFlagPrepared = 0x2u;
constexpr int32_t kLastCommanderArmy = 48;
constexpr int32_t kLastRegularArmy = 99;
constexpr int32_t kLastSpecialArmy = 119;
constexpr uint32_t kArmyOut = 0x1u;
constexpr uint32_t kArmyRegular = 0x1u;
constexpr uint32_t kArmySpecial = 0x4002u;
constexpr uint32_t kSideAllArmiesOut = 0x1u;

bool SideHasRow(const BattleSideOrderArea& area, int32_t side) {
  return area.sideRows[side][kRowCommander] != -1;
}

}  // namespace

uint32_t ComputeSideZeroBaseShare(uint32_t troops0, uint32_t troops1, uint32_t validBases,
                                  const BaseShareConstants& constants) {
  // The constants are battle data: a negative weight or limit can make a
  // value negative or far larger than the bases there are. Each is cut
  // into 0..validBases before it becomes a count (converting an
  // out-of-range float to an unsigned number is undefined).
  const auto toCount = [validBases](float value) -> uint32_t {
    if (!(value > 0.0f)) return 0u;  // negative, zero or not a number
    if (value >= static_cast<float>(validBases)) return validBases;
    return static_cast<uint32_t>(value);
  };
  const float t0 = static_cast<float>(troops0);
  const float t1 = static_cast<float>(troops1);
  const float n = static_cast<float>(validBases);
  const float weight = static_cast<float>(constants.sideOneWeight / 1000);
  const float denominator = t1 * weight * 0.01f + t0;
  // No troops on either side: no share to weigh, the limits decide.
  uint32_t k = denominator > 0.0f ? toCount(t0 * n / denominator) : 0u;
  const uint32_t kMin = toCount(static_cast<float>(constants.fewest / 1000));
  const uint32_t kMax = toCount(static_cast<float>(constants.mostPercent / 1000) * n * 0.01f);
  if (std::max(k, kMin) > kMax) {
    k = kMax;
  } else if (k < kMin) {
    k = kMin;
  }
  return k;
}

void AssignKind11BaseOwners(BattleDataBlock* block) {
  for (int32_t b = 0; b < kBattleBases; ++b) {
    BattleBaseRecord& base = block->bases[b];
    if (!IsBaseValid(base)) continue;
    const int32_t value = block->sideOrder.baseSetup[b].words[0];
    base.owner = value == 0 || value == 1 ? value : (value < -1 ? 0 : 1);
    if (base.kind == kHomeBaseKind && (value == 0 || value == 1)) {
      block->sides[value].homeBase = b;
      continue;
    }
    base.baseFlags |= kBaseFlagPrepared;
    base.kind = 0;
  }
}

void DeployArmies(BattleDataBlock* block) {
  for (int32_t i = 0; i < kBattleOrderEntries; ++i) {
    const BattleOrderEntry& entry = block->sideOrder.orders[i];
    if (entry.side == -1) continue;
    const int32_t side = std::clamp(entry.side, 0, 1);
    BattleArmyRecord& army = block->armies[i];
    army.side = side;
    army.flagsB |= block->map.armyFlags[i];
    BattleSideRecord& record = block->sides[side];
    if (i <= kLastRegularArmy) {
      if (record.regularArmies.Add(i)) army.flagsB |= kArmyRegular;
    } else if (i <= kLastSpecialArmy) {
      if (record.specialArmies.Add(i)) army.flagsB |= kArmySpecial;
    }
    army.level = std::clamp(entry.level, 0, 9);
    army.targetArmy = kBattleNoArmy;
    army.targetBase = kBattleNoBase;
    army.targetNode = kBattleNoRouteNode;
    army.orderWords[0] = army.orderWords[1] = 0;
    // Any non-zero hold flag counts as set, -1 included.
    army.entryFlag = entry.holdFlag != 0 ? 1 : 0;
  }
  for (BattleSideRecord& side : block->sides) {
    if (side.commanderArmy < 0 || side.commanderArmy > kLastCommanderArmy) continue;
    bool allOut = true;
    for (int32_t n = 0; n < side.regularArmies.Size(); ++n) {
      // An entry beyond the armies names none; it cannot be in play.
      const int32_t army = side.regularArmies.entries[n];
      if (army < kBattleArmies && (block->armies[army].flags & kArmyOut) == 0) allOut = false;
    }
    if (allOut) side.listFlags |= kSideAllArmiesOut;
  }
}

void RollBaseGarrisons(BattleDataBlock* block, const GarrisonRollInputs& inputs) {
  constexpr int32_t kThresholds[2] = {75, 50};
  constexpr int32_t kNeverRolledKind = 3;
  constexpr int32_t kOrdinaryState = 2;
  constexpr int32_t kHighestLevel = 3;
  const int32_t range = 3 * inputs.levelValue + 100;
  // One level draw: two steps, the second's value read.
  const auto drawLevel = [](uint32_t troops) {
    NextRandom();
    const int32_t value = static_cast<int32_t>(NextRandom());
    return (value % 200 + static_cast<int32_t>(troops / 500) + 50) / 100;
  };
  for (BattleBaseRecord& base : block->bases) {
    if (!IsBaseValid(base)) continue;
    const bool rollable = base.kind != kHomeBaseKind && base.kind != kNeverRolledKind;
    if (rollable) base.state = kOrdinaryState;
    base.level = 0;
    const BaseKindRow* row =
        inputs.kinds != nullptr && base.kind >= 0 && base.kind < kBaseKinds ? &inputs.kinds[base.kind] : nullptr;
    if (inputs.fixedStrengths) {
      if (row != nullptr) base.strength = base.strengthMax = row->strengthBase;
      continue;
    }
    const int32_t d = base.owner;
    if (d == 0 || d == 1) {
      const int32_t disposition = inputs.disposition[d];
      if (rollable && disposition >= 0 && disposition <= 3) {
        const int32_t f = range < 2 ? 0 : static_cast<int32_t>(NextRandom()) % range;
        if (f > kThresholds[d]) {
          const int32_t h = static_cast<int32_t>(NextRandom()) % 100;
          const int32_t* percents = kDispositionPercents[disposition];
          base.state = h < percents[0] ? 3 : (h < percents[0] + percents[1] ? 4 : 5);
        }
      }
      if (inputs.troops[d] != 0) {
        int32_t level = drawLevel(inputs.troops[d]);
        if (level > kHighestLevel) {
          level = kHighestLevel;
        } else {
          level = drawLevel(inputs.troops[d]);
        }
        base.level = level;
      }
      if (inputs.setupFlag[d] != 0) base.level = std::min(base.level + 1, kHighestLevel);
    }
    if (row != nullptr) {
      base.strength = base.strengthMax = row->strengthBase + kBaseKindMultipliers[base.kind] * base.level;
    }
  }
}

void SetupSides(BattleDataBlock* block) {
  const BattleSideOrderArea& area = block->sideOrder;
  for (int32_t s = 0; s < kBattleDataSides; ++s) {
    if (!SideHasRow(area, s)) continue;
    const int32_t* row = area.sideRows[s];
    BattleSideRecord& side = block->sides[s];
    side.commanderArmy = std::clamp(row[kRowCommander], 0, kLastCommanderArmy);
    side.homeArea = std::clamp(row[kRowHomeArea], 0, kBattleAreas - 1);
    side.sideParamA = std::clamp(row[kRowParamA], 0, 12);
    side.sideParamB = std::clamp(row[kRowParamB], 0, 20);
    side.rating = std::clamp(row[kRowRating], 0, 999);
    // The first key army comes from the side's lead army word, whose
    // reader (the battle files' load) is not built: it keeps its
    // constructed value. The next two are none.
    side.keyArmies[1] = kBattleNoArmy;
    side.keyArmies[2] = kBattleNoArmy;
    uint32_t mask = 0;
    if (SideHasRow(area, 0) && row[kRowRelatesToSide0] != 0) mask |= 0x1u;
    if (SideHasRow(area, 1) && row[kRowRelatesToSide1] != 0) mask |= 0x2u;
    side.relationMask = mask;
  }
}
