#include "game/data/state/side_leader_queries.h"

// Sections: shared reads, side leaders, officer stats, rank bonus,
// side-leader stats, companions, battle level.

#include <algorithm>
#include <cstdint>

#include "game/data/state/battle_data_hook.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/character_record.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/growth_rules.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/data/state/realm_data_hook.h"
#include "game/data/state/state_services.h"

namespace {

// ------------------------------------------------------------ shared reads

constexpr int32_t kCharacterStatOfOfficers = 7;
constexpr uint32_t kLandWeight = 500;
constexpr uint32_t kOfficerWeight = 300;


const OfficerStateBlock* LiveBlock(int32_t officer) {
  return GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), officer));
}

// The battle request's leader entry of side 0 or 1 as stored; -1 for
// another side or without a request.
int32_t RequestLeader(int32_t side) {
  if (side != 0 && side != 1) return -1;
  BattleRequestView request{};
  if (!ReadBattleRequest(&request)) return -1;
  return request.sideEntries[1 - side];
}

// A stat taken as unsigned, times a factor, truncated. Equipment values far
// outside any percentage make factor 2 reach about +-2e9, and the product
// would then leave 32 bits: it stops at the limits instead.
int32_t Boosted(int32_t stat, float factor) {
  const double product = static_cast<double>(static_cast<uint32_t>(stat)) * factor;
  return static_cast<int32_t>(std::clamp(product, static_cast<double>(INT32_MIN),
                                         static_cast<double>(INT32_MAX)));
}

int32_t EffectiveStat(int32_t officer, int32_t stat, float (*factor)()) {
  if (!IsOfficer(officer)) return 0;
  return IsSideLeader(officer) ? Boosted(stat, factor()) : stat;
}

float LeaderStat(int32_t side, int32_t (*scaled)(int32_t), float (*factor)()) {
  const int32_t leader = RequestLeader(side);
  if (!IsOfficer(leader)) return 0.0f;
  const double stat = static_cast<double>(static_cast<uint32_t>(scaled(leader)));
  return static_cast<float>(static_cast<double>(factor()) * stat);
}

// The force (influence 0..39) of an officer with a person; -1 otherwise.
int32_t OfficerForce(int32_t officer) {
  const OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  if (record == nullptr || !OfficerHasPerson(record)) return -1;
  const int32_t influence = record->live.influence;
  return influence >= 0 && influence < kInfluenceCount ? influence : -1;
}

// A side commander's force, when that force is an influence in use.
int32_t CommanderForce(int32_t side, const BattleSetup* block) {
  const int32_t force = OfficerForce(GetSideCommander(side, block));
  if (force < 0 || !IsInfluenceInUse(GetInfluenceRecord(GetInfluenceTable(), force))) return -1;
  return force;
}

uint32_t CountForceOfficers(int32_t force) {
  uint32_t count = 0;
  for (int32_t officer = 0; officer <= kLastOfficer; ++officer) {
    if (OfficerForce(officer) == force) ++count;
  }
  return count;
}

uint32_t CountSideOfficers(const BattleSetup* block, int32_t side) {
  uint32_t count = 0;
  for (int32_t slot = 0; slot < kBattleSideSlots; ++slot) {
    if (HasSlotOfficer(block, side, slot)) ++count;
  }
  return count;
}

uint32_t OfficersBeyondSide(int32_t force, const BattleSetup* block, int32_t side) {
  const uint32_t all = CountForceOfficers(force);
  const uint32_t fielded = CountSideOfficers(block, side);
  return all > fielded ? all - fielded : 0;
}

}  // namespace

// ============================================================ side leaders

bool IsSideLeader(int32_t officer) {
  if (!IsOfficer(officer)) return false;
  // GetPlayerSlotEntry answers the realm screen's rule as well: the player's
  // officer for side 0, and no enemy leader.
  return GetPlayerSlotEntry(0) == officer || GetPlayerSlotEntry(1) == officer;
}

bool IsBattleSideLeader(int32_t side, int32_t officer) {
  return IsOfficer(officer) && RequestLeader(side) == officer;
}

// =========================================================== officer stats

int32_t GetOfficerCharacterStat(int32_t officer) {
  if (!IsOfficer(officer)) return 0;
  const CharacterRecord* character =
      GetCharacterRecord(GetCharacterTable(), GetRootOfficerCharacter(officer));
  if (character == nullptr) return 0;
  const int32_t stat = GetCharacterStat(character, kCharacterStatOfOfficers);
  if (!IsSideLeader(officer)) return stat;
  return static_cast<int32_t>(static_cast<double>(stat) * GetEquipFactor1());
}

int32_t GetOfficerEffectiveStatA(int32_t officer, bool plain, uint32_t bandValue) {
  const int32_t stat =
      plain ? GetOfficerScaledStatC(officer) : GetOfficerScaledStatCAt(officer, bandValue);
  return EffectiveStat(officer, stat, GetEquipFactor2);
}

int32_t GetOfficerEffectiveStatB(int32_t officer, bool plain, uint32_t bandValue) {
  const int32_t stat =
      plain ? GetOfficerScaledStatD(officer) : GetOfficerScaledStatDAt(officer, bandValue);
  return EffectiveStat(officer, stat, GetEquipFactor3);
}

int32_t GetOfficerEffectiveStatC(int32_t officer, bool plain, uint32_t bandValue) {
  const int32_t stat =
      plain ? GetOfficerScaledStatB(officer) : GetOfficerScaledStatBAt(officer, bandValue);
  return EffectiveStat(officer, stat, GetEquipFactor4);
}

// ============================================================== rank bonus

int32_t GetOfficerRankBonus(int32_t officer) {
  // A missing block reads as a level above the curve: rank 1.
  const int32_t rank = GetOfficerLevelRank(LiveBlock(officer));
  return rank + (IsSideLeader(officer) && HasEquipItem1() ? 1 : 0);
}

int32_t GetSideLeaderRankBonus(int32_t side) {
  const int32_t leader = RequestLeader(side);
  if (!IsOfficer(leader)) return 1;
  const int32_t rank = GetOfficerLevelRank(LiveBlock(leader));
  return HasEquipItem1() ? std::min(rank + 1, kRankBonusMax) : rank;
}

// ======================================================= side-leader stats

float GetSideLeaderStatA(int32_t side) {
  return LeaderStat(side, GetOfficerScaledStatC, GetEquipFactor2);
}
float GetSideLeaderStatB(int32_t side) {
  return LeaderStat(side, GetOfficerScaledStatD, GetEquipFactor3);
}
float GetSideLeaderStatC(int32_t side) {
  return LeaderStat(side, GetOfficerScaledStatB, GetEquipFactor4);
}

bool ApplySideLeaderStats(int32_t side) {
  if (side != 0 && side != 1) return false;
  bool applied = false;
  const int32_t unit = GetBattleLeaderUnit(side);
  const BattleDataServices& services = GetStateServices().battleData;
  // All three unit operations must be there before the unit is touched, so
  // a unit never ends with its stat set but its strength left behind.
  if (unit >= 0 && services.getUnitMaximum != nullptr && services.setUnitStat != nullptr &&
      services.setUnitStrength != nullptr) {
    const float stat = GetSideLeaderStatC(side);
    float maximum = 0.0f;
    applied = GetBattleUnitMaximum(unit, &maximum) && SetBattleUnitStat(unit, stat) &&
              SetBattleUnitStrength(unit, std::min(stat, maximum));
  }
  SetBattleSideRankBonus(side, GetSideLeaderRankBonus(side));
  return applied;
}

// ============================================================== companions

bool RemoveDuplicateCompanions() {
  BattleRequestView request{};
  if (!ReadBattleRequest(&request)) return false;
  if (GetStateServices().battleData.writeCompanions == nullptr) return false;

  int16_t lists[kBattleSides][kBattleCompanionCount];
  GrowthLiveBlock* growth[kBattleSides] = {};
  for (int32_t side = 0; side < kBattleSides; ++side) {
    std::fill(lists[side], lists[side] + kBattleCompanionCount, int16_t{-1});
    const int32_t entry = request.sideEntries[1 - side];
    growth[side] = GetGrowthLiveBlock(GetGrowthRecord(GetGrowthTable(), entry));
    if (growth[side] == nullptr) continue;
    for (int32_t k = 0; k < kBattleCompanionCount; ++k) {
      lists[side][k] =
          static_cast<int16_t>(GetGrowthLiveField(growth[side], GROWTH_LIVE_COMPANION, k));
    }
  }
  // The other side's leader is the entry this side does not use.
  for (int32_t side = 0; side < kBattleSides; ++side) {
    const int32_t otherLeader = request.sideEntries[side];
    if (growth[side] == nullptr || !IsOfficer(otherLeader)) continue;
    for (int32_t k = 0; k < kBattleCompanionCount; ++k) {
      if (lists[side][k] != otherLeader) continue;
      lists[side][k] = -1;
      SetGrowthLiveField(growth[side], GROWTH_LIVE_COMPANION, -1, k);
    }
  }
  bool written = true;
  for (int32_t side = 0; side < kBattleSides; ++side) {
    written = WriteBattleCompanions(side, lists[side]) && written;
  }
  return written;
}

// ============================================================ battle level

int32_t ComputeBattleLevel(const BattleSetup* block) {
  if (block == nullptr) return 0;
  uint32_t e = 0, d = 0, c = 0, f = 0;
  if (IsBattleType11(block)) {
    e = d = 1;
  } else {
    const int32_t force0 = CommanderForce(0, block);
    const int32_t force1 = CommanderForce(1, block);
    if (force0 >= 0 && force1 >= 0) {
      for (int32_t land = 0; land < kLandCount; ++land) {
        const int32_t force = OfficerForce(GetLandRuler(GetLandRecord(land)));
        if (force == force0) {
          ++e;
        } else if (force == force1) {
          ++d;
        }
      }
      c = OfficersBeyondSide(force0, block, 0);
      f = OfficersBeyondSide(force1, block, 1);
    }
  }
  // Unsigned throughout, as the odds are: a negative side value wraps.
  const uint32_t a = static_cast<uint32_t>(GetSideValue(block, 0)) + kLandWeight * e +
                     kOfficerWeight * c;
  const uint32_t b = static_cast<uint32_t>(GetSideValue(block, 1)) + kLandWeight * d +
                     kOfficerWeight * f;
  // 2A wraps to 0 for A = 2^31 as well as for A = 0; both divide by 1.
  uint32_t divisor = 2 * a;
  if (divisor == 0) divisor = 1;
  const uint32_t base = GetRealmBaseLevel();
  const uint32_t level = std::max(5 * b / divisor + base / 4, base);
  return static_cast<int32_t>(std::min<uint32_t>(level, kBattleLevelMax));
}
