/*
 * Answers small questions about officers, influences and the battle being set up, and makes a few
 * small changes to their records. Each routine looks its records up by index on every call and
 * tests them for null before reading, so callers may pass unchecked indices. The partner and
 * gender tests build on each other: IsKokuhakuCandidate narrows the officer down first and then
 * asks IsOppositeGenderToPlayer and IsNotMutualPartner.
 */
#include "game/realm/realm_record_routines.h"

#include "game/data/state/battle_setup.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/officer_stat_scaling.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kPositionCount = 10;
constexpr int32_t kPositionRuler = 1;
constexpr int32_t kPositionMarshal = 2;
constexpr int32_t kPositionStrategist = 3;

bool IsPosition(int32_t position) {
  // The unsigned comparison also rejects -1, the position of an officer that does not exist.
  return static_cast<uint32_t>(position) < static_cast<uint32_t>(kPositionCount);
}

// The table checks the index and answers null without a table.
InfluenceRecord* Influence(int32_t influence) { return GetInfluenceRecord(GetInfluenceTable(), influence); }

// The campaign block keeps its target land in the second land byte.
constexpr int32_t kCampaignTargetLandByte = 1;

}  // namespace

void SetOfficerLinkOfficer(int32_t officer, int32_t link) {
  OfficerRecord* record = GetRealmOfficer(officer);
  if (record != nullptr) SetOfficerLink(&record->live, link);
}

CounterBlock* GetOfficerSubRecord(int32_t officer) {
  OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? GetOfficerCounters(&record->live) : nullptr;
}

bool IsInfluenceRelationSet(int32_t a, int32_t b) { return GetInfluenceRelation(a, b) != 0; }

bool IsRankedBelow(int32_t a, int32_t b) {
  if (!IsOfficer(b)) return false;
  const int32_t pa = GetOfficerPosition(a);
  const int32_t pb = GetOfficerPosition(b);
  if (!IsPosition(pa) || !IsPosition(pb)) return false;
  // Positions 2 and 3 are treated as one step: with pa 2, a pb of 3 gives false and a pb of 4
  // gives true, and pa 3 with pb 2 gives false as well.
  if (pa == kPositionMarshal || pa == kPositionStrategist) return pb > kPositionStrategist;
  return pb > pa;
}

bool IsOppositeGenderToPlayer(int32_t officer) {
  const OfficerRecord* player = GetRealmOfficer(GetPlayerOfficerIndex());
  const OfficerRecord* other = GetRealmOfficer(officer);
  if (player == nullptr || other == nullptr) return false;
  const int32_t a = player->master.byteD;
  const int32_t b = other->master.byteD;
  // Both orders are spelled out instead of testing a != b, so a gender byte other than 0 or 1
  // matches nobody.
  return (a == 0 && b == 1) || (a == 1 && b == 0);
}

int32_t GetOfficerBandedValue10(int32_t officer) { return 10 * GetOfficerScaledStat(officer); }

void ClearPlayerInfluencePlan() {
  if (GetRealmPlayerRecord() == nullptr) return;
  const OfficerRecord* player = GetRealmOfficer(GetPlayerOfficerIndex());
  // The influence is taken from the player's own record, so its position has to be checked first:
  // another member of the influence must not drop the ruler's plan.
  if (player == nullptr || player->live.officerClass != kPositionRuler || !OfficerHasPerson(player)) return;
  InfluenceState* plan = GetInfluenceState(Influence(player->live.influence));
  if (plan == nullptr) return;
  const int32_t target = GetInfluenceLandByte(plan, kCampaignTargetLandByte);
  // An unset target byte is 255, which fails this test, so a plan without a target is left
  // untouched, counters and members included.
  if (static_cast<uint32_t>(target) >= static_cast<uint32_t>(kLandCount)) return;
  InitInfluenceState(plan);
}

namespace {

// The side the player's battle kind stands on: side 0 for the battle kinds
// 0, 2, 4, 6, 8, 10 and 11, side 1 for the others and without a set-up.
int32_t PlayerBattleSide(const BattleSetup* setup) {
  if (setup == nullptr) return 1;
  switch (setup->params.battleType) {
    case 0: case 2: case 4: case 6: case 8: case 10: case 11: return 0;
    default: return 1;
  }
}

}  // namespace

int32_t GetPlayerPartnerOfficer() {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  return player != nullptr ? GetSecondOfficer(player) : -1;
}

int32_t GetBattleSideLeadOfficer() {
  const BattleSetup* setup = GetBattleSetup();
  return GetSideCommander(PlayerBattleSide(setup), setup);
}

int32_t GetBattleOtherSideLeadOfficer() {
  const BattleSetup* setup = GetBattleSetup();
  // The sides are 0 and 1, so 1 minus the player's side is the other one; without a set-up that is
  // side 0.
  return GetSideCommander(1 - PlayerBattleSide(setup), setup);
}

bool IsNotMutualPartner(int32_t officer) {
  const int32_t player = GetPlayerOfficerIndex();
  const OfficerRecord* own = GetRealmOfficer(player);
  const OfficerRecord* other = GetRealmOfficer(officer);
  if (own == nullptr || other == nullptr) return false;
  const int32_t ownGender = own->master.byteD;
  const int32_t otherGender = other->master.byteD;
  // In both branches the record of gender 0 must name the other officer exactly, while the other
  // record's partner word only has to name some officer. For player 5 of gender 1 and officer 9 of
  // gender 0, the answer is false when officer 9 names 5 and the player names any officer.
  if (ownGender != 0 && otherGender == 0) return !(other->master.wordA == player && IsOfficer(own->master.wordA));
  if (ownGender == 0 && otherGender == 1) return !(own->master.wordA == officer && IsOfficer(other->master.wordA));
  return false;
}

bool IsKokuhakuCandidate(int32_t officer) {
  constexpr int32_t kConfessionLevel = 10;
  if (!IsOfficer(officer) || IsPlayerPartnerOfficer(officer) || officer == kRealmOfficer1700) return false;
  if (officer == GetSecondOfficer(GetRealmPlayerRecord())) return false;
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr || record->live.rank != kConfessionLevel) return false;
  // The order matters for the meaning of the answer: once the genders are known to be 0 and 1,
  // IsNotMutualPartner reaches one of its two pair branches, so a false from it means a bound pair
  // and not an unsuitable one.
  return IsOppositeGenderToPlayer(officer) && IsNotMutualPartner(officer);
}

void TidyPlayerStratagemSlots() {
  constexpr int32_t kKeptFlagBit = 0;
  OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), GetPlayerOfficerIndex());
  if (record == nullptr) return;
  int8_t* slots = record->live.byteGroup;
  constexpr int32_t kSlots = static_cast<int32_t>(sizeof(record->live.byteGroup));
  int32_t kept = 0;
  for (int32_t i = 0; i < kSlots; ++i) {
    const StratagemRecord* stratagem = slots[i] >= 0 ? GetStratagemRecord(GetStratagemTable(), slots[i]) : nullptr;
    // The slots are packed in place. The write index kept is never ahead of i, so no slot is
    // overwritten before it has been read. With 4 and 7 flagged, the slots 4, -1, 7 become 4, 7, 7
    // here.
    if (stratagem != nullptr && TestStratagemFlag(stratagem, kKeptFlagBit)) slots[kept++] = slots[i];
  }
  // Packing leaves old copies behind the kept entries, such as the second 7 above; without this
  // loop they would stay as duplicates.
  for (int32_t i = kept; i < kSlots; ++i) slots[i] = -1;
}
