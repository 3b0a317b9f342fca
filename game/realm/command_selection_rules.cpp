#include "game/realm/command_selection_rules.h"

// Sections: conditions, commands.

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/command_definition.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_routines.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_command_rules.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_record_routines.h"
#include "game/realm/weapon_index.h"

namespace {

constexpr int32_t kOfficerCount = 2103;
constexpr int32_t kTraitRows = 100;
constexpr int32_t kSideOfficers = 60;
constexpr uint32_t kAllCommandsOpenBit = 1u << 1;
constexpr int32_t kParamSkilledLevel = 59;
constexpr int32_t kParamLowOrder = 28;
constexpr int32_t kInfluences = 40;
constexpr int32_t kLastInfluencePost = 3;
constexpr int32_t kPositionLord = 4;
constexpr int32_t kEffectSlots = 3;

// A partner, the second officer or officer 1700 is in play.
bool HasCompanionInPlay() { return HasPartnerInPlay() || IsPlayerSecondOfficerInPlay() || IsOfficer1700InPlay(); }
bool HasNoCompanionInPlay() { return !HasCompanionInPlay(); }

// An officer of the player's influence follows the player, or a companion
// is in play.
bool HasFollowersOrCompanion() {
  const int32_t influence = GetPlayerOfficerValue();
  const int32_t player = GetPlayerOfficerIndex();
  if (influence >= 0 && player >= 0) {
    for (int32_t o = 0; o < kOfficerCount; ++o) {
      if (o != player && IsOfficerInPlay(o) && GetOfficerInfluence(o) == influence &&
          GetOfficerLinkedOfficer(o) == player) {
        return true;
      }
    }
  }
  return HasCompanionInPlay();
}

// The player's influence has no relation towards the influence holding the
// player's land.
bool HasNoRelationToLandInfluence() {
  const int32_t influence = GetPlayerOfficerValue();
  const int32_t other = GetLandHolderInfluence(GetPlayerLand());
  if (influence < 0 || other < 0) return false;
  return !IsInfluenceRelationSet(influence, other);
}

// Some land of the player's influence has a holder who stands in another
// land or in none.
bool HasRemoteLandOfInfluence() {
  const int32_t influence = GetPlayerOfficerValue();
  if (influence < 0) return false;
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (GetLandHolderInfluence(land) != influence) continue;
    if (GetOfficerLand(GetLandHolder(land)) != land) return true;
  }
  return false;
}

// A companion is in play, or an officer in play of the player's influence
// has a level (its rank byte) of at least parameter row 59.
bool HasCompanionOrSkilledOfficer() {
  if (HasCompanionInPlay()) return true;
  const int32_t influence = GetPlayerOfficerValue();
  if (influence < 0) return false;
  int32_t officers[kSideOfficers];
  const int32_t count = ListInfluenceOfficersInPlay(officers, influence);
  const int32_t least = GetParameterAInt(kParamSkilledLevel);
  for (int32_t i = 0; i < count; ++i) {
    const OfficerRecord* record = GetRealmOfficer(officers[i]);
    if (record != nullptr && record->live.rank >= least) return true;
  }
  return false;
}

// Some land outside the player's influence borders one of its lands, has
// an order value of at most parameter row 28 and a holder who stands in
// another land.
bool BordersLowOrderLand() {
  const int32_t influence = GetPlayerOfficerValue();
  if (influence < 0) return false;
  const int32_t most = GetParameterAInt(kParamLowOrder);
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (GetLandHolderInfluence(land) == influence) continue;
    const LandRecord* record = GetLandRecord(land);
    if (record == nullptr || record->adjustment > most) continue;
    const int32_t standsIn = GetOfficerLand(GetLandHolder(land));
    if (standsIn < 0 || standsIn == land) continue;
    int32_t neighbours[kRealmLandListRoom];
    const int32_t count = ListNeighbourLands(neighbours, land);
    for (int32_t i = 0; i < count; ++i) {
      if (GetLandHolderInfluence(neighbours[i]) == influence) return true;
    }
  }
  return false;
}

// Some influence's campaign aims at a land whose holder passes `holds`.
template <typename Holds>
bool IsSomeCampaignTarget(Holds holds) {
  for (int32_t i = 0; i < kInfluences; ++i) {
    const InfluenceRecord* record = GetRealmInfluence(i);
    if (record == nullptr) continue;
    const int32_t target = record->state.landBytes[kCampaignTargetLand];
    if (target >= 0 && target < kLandCount && holds(GetLandHolder(target))) return true;
  }
  return false;
}

// A campaign aims at a land of the player's influence (the player at
// positions 0..3) or at a land the player holds (position 4).
bool IsCampaignTargetByPosition() {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t influence = GetPlayerOfficerValue();
  const int32_t position = GetOfficerPosition(player);
  if (position == kPositionLord) {
    return IsOfficer(player) && IsSomeCampaignTarget([player](int32_t holder) { return holder == player; });
  }
  if (influence < 0 || position < 0 || position > kLastInfluencePost) return false;
  return IsSomeCampaignTarget([influence](int32_t holder) { return GetOfficerInfluence(holder) == influence; });
}

// The player's influence wages no campaign and none aims at its lands.
bool HasNoCampaignAndIsNoTarget() {
  const int32_t influence = GetPlayerOfficerValue();
  const InfluenceRecord* record = GetRealmInfluence(influence);
  if (record == nullptr || record->state.counts[1] != 0) return false;
  return !IsSomeCampaignTarget([influence](int32_t holder) { return GetOfficerInfluence(holder) == influence; });
}

// One of the player record's three effect slots is of `kind`.
bool HasEffectKind(int32_t kind) {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  for (int32_t i = 0; i < kEffectSlots; ++i) {
    if (player != nullptr && GetResourceChoice(player, i) == kind) return true;
  }
  return false;
}

bool HasEffectKind16() { return HasEffectKind(16); }
bool HasEffectKind17() { return HasEffectKind(17); }
bool HasEffectKind18() { return HasEffectKind(18); }

// The player has no second officer and some officer may receive a
// confession.
bool CanSeekSecondOfficer() {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr || IsOfficer(GetSecondOfficer(player))) return false;
  for (int32_t o = 0; o < kOfficerCount; ++o) {
    if (IsKokuhakuCandidate(o)) return true;
  }
  return false;
}

// The player's companion list names an officer.
bool HasCompanionList() {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  if (player == nullptr) return false;
  for (const int16_t officer : player->officerList) {
    if (officer >= 0 && officer < kOfficerCount) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------- conditions

bool CheckCommandCondition(int32_t kind) {
  switch (kind) {
    case 0: return IsInfluenceRulerOutsideCircle();
    case 2:
    case 9:
    case 10: return PlayerInfluenceHasOtherOfficer();
    case 5: return PlayerInfluenceHasMoreThanTwo();
    case 6: return IsPlayerPurseNotFull();
    case 7: return GetPlayerOfficerIndex() >= 0 && IsPlayerPurseKind2Open();
    case 8: return PlayerInfluenceBelowCounterCap();
    case 11: return HasFollowersOrCompanion();
    case 12: return HasNoRelationToLandInfluence();
    case 13: return HasRemoteLandOfInfluence();
    case 14: return PlayerInfluenceHasRoom();
    case 1: return BordersLowOrderLand();
    case 3: return IsCampaignTargetByPosition();
    case 4: return HasNoCampaignAndIsNoTarget();
    default: return true;
  }
}

bool CheckEventCondition(int32_t kind) {
  switch (kind) {
    case 0:
    case 5: return IsPlayerRuler();
    case 1: return IsPlayerVirtueBelow();
    case 6: return IsPlayerVirtueAtLeast();
    case 7: return IsRulerFriendshipAtLeast();
    case 11: return CanFindPartnerCandidate();
    case 8: return HasCompanionOrSkilledOfficer();
    case 9: return HasCompanionList();
    case 12: return HasCompanionInPlay();
    case 13: return HasNoCompanionInPlay();
    case 2: return HasEffectKind16();
    case 3: return HasEffectKind17();
    case 4: return HasEffectKind18();
    case 10: return CanSeekSecondOfficer();
    default: return true;
  }
}

// ------------------------------------------------------------------ commands

bool IsCommandAvailable(int32_t k) {
  const WorkRecord220* row = GetCommandDefinition(k);
  if (row == nullptr) return false;
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t position = player >= 0 ? GetOfficerPosition(player) : -1;
  if (!IsPositionAllowed(position, row)) return false;
  if (!CheckEventCondition(ReadCommandDefinition(row).availability)) return false;
  // Before the residence builds the index no command set exists to hold
  // the command back.
  const WeaponIndexBlock* index = GetWeaponIndex();
  return index == nullptr || IsCommandBitSet(index, k);
}

bool IsCommandUnlocked(int32_t k, const int32_t* traits, int32_t count) {
  const WorkRecord220* row = GetCommandDefinition(k);
  if (row == nullptr) return false;
  if (ReadCommandDefinition(row).unlockGated == 0) return true;
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar != nullptr && (calendar->flagWord & kAllCommandsOpenBit) != 0) return true;
  if (traits == nullptr) return false;
  const auto* ways = static_cast<const RealmTable0*>(GetRealmTable0());
  for (int32_t i = 0; i < count; ++i) {
    if (traits[i] < 0 || traits[i] >= kTraitRows) continue;
    const StrategyEventRecord* way = GetStrategyEventRecord(ways, traits[i]);
    if (way == nullptr) continue;
    for (const int8_t id : way->tail) {
      if (id == k) return true;
    }
  }
  return false;
}

bool IsCommandUnlockedForPlayer(int32_t k) {
  int32_t traits[kSideOfficers];
  int32_t count = 0;
  const int32_t influence = GetPlayerOfficerValue();
  if (influence < 0) {
    const int32_t player = GetPlayerOfficerIndex();
    if (player >= 0) traits[count++] = GetOfficerPersonalValue(player);
  } else {
    int32_t officers[kSideOfficers];
    count = ListInfluenceOfficersInPlay(officers, influence);
    for (int32_t i = 0; i < count; ++i) traits[i] = GetOfficerPersonalValue(officers[i]);
  }
  return IsCommandUnlocked(k, traits, count);
}
