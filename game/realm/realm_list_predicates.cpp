#include "game/realm/realm_list_predicates.h"

#include <algorithm>

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/command_tally.h"
#include "game/realm/land_request_assignment.h"
#include "game/realm/land_requests.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_command_rules.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_record_routines.h"
#include "game/realm/realm_utility_routines.h"

namespace {

constexpr int32_t kPositionNone = 9;
constexpr int32_t kPositionLeader = 4;
constexpr int32_t kPositionRuler = 1;
constexpr int32_t kPositionVagabondLeader = 7;
// Hire-cost parameter rows of the two officer-cost lists.
constexpr int32_t kParamHireCostA = 193;
constexpr int32_t kParamHireCostB = 192;
constexpr int32_t kTraitBytes = 4;

// An officer 0..2102 that has a person.
bool HasPerson(int32_t officer) { return GetRealmPersonOfficer(officer) != nullptr; }

// The officers the player's own circle holds on to: never offered by the
// player's officer lists.
bool IsPlayerCircle(int32_t officer) {
  return IsSecondOfficer(officer) || IsPlayerPartnerOfficer(officer) || officer == kRealmOfficer1700;
}

int32_t PlayerPosition() {
  const int32_t position = GetOfficerPosition(GetPlayerOfficerIndex());
  return position < 0 ? kPositionNone : position;
}

}  // namespace

namespace UiFilteringFunc {

bool IsDisableYuutai(int32_t officer) {
  if (!IsOfficer(officer)) return false;
  if (IsPlayerCircle(officer)) return true;
  const int32_t player = PlayerPosition();
  const int32_t own = GetOfficerPosition(officer);
  if ((player == 2 && own == 3) || (player == 3 && own == 2)) return true;
  return player > own;
}

bool IsAliveBushou(int32_t officer, int32_t /*parameter*/) { return IsOfficerInPlay(officer); }

bool IsNotPlayerBushou(int32_t officer, int32_t /*parameter*/) {
  return GetRealmPlayerRecord() != nullptr ? officer != GetPlayerOfficerIndex() : officer != -1;
}

bool IsValidBushou(int32_t officer, int32_t /*parameter*/) { return HasPerson(officer); }

bool IsFreeOfficer(int32_t officer, int32_t /*parameter*/) {
  return !IsOfficer(officer) || GetOfficerPosition(officer) == kPositionNone;
}

bool IsInLand(int32_t officer, int32_t land) {
  // The land byte of an officer without a person is left over from an
  // earlier game, and -1 must not pick out the officers standing nowhere.
  if (land < 0 || land >= kLandCount) return false;
  return HasPerson(officer) && GetOfficerLand(officer) == land;
}

bool IsInInfluence(int32_t officer, int32_t influence) {
  // An officer without a person reads influence -1, so -1 keeps those and
  // the officers without influence alike.
  return IsOfficer(officer) && GetOfficerInfluence(officer) == influence;
}

bool IsRuler(int32_t officer, int32_t /*parameter*/) {
  return IsOfficer(officer) && GetOfficerPosition(officer) == kPositionRuler;
}

bool IsMarshalOrStrategistOrPrefect(int32_t officer, int32_t /*parameter*/) {
  const int32_t position = IsOfficer(officer) ? GetOfficerPosition(officer) : -1;
  return position >= 2 && position <= kPositionLeader;
}

bool IsSameInfluence(int32_t officer, int32_t other) {
  if (!IsOfficerInPlay(officer) || !IsOfficerInPlay(other)) return false;
  const int32_t influence = GetOfficerInfluence(other);
  return influence >= 0 && influence < kRealmInfluenceCount && GetOfficerInfluence(officer) == influence;
}

bool IsFollowerAndMyself(int32_t officer, int32_t leader) {
  if (!IsOfficer(officer) || !IsOfficer(leader)) return false;
  if (officer == leader) return true;
  const int32_t influence = GetOfficerInfluence(leader);
  if (influence < 0 || GetOfficerInfluence(officer) != influence) return false;
  switch (GetOfficerPosition(leader)) {
    case 0:
    case kPositionRuler: return true;
    case 2:
    case 3: return GetInfluenceRuler(influence) != officer;
    case kPositionLeader:
    case kPositionVagabondLeader: return GetOfficerLinkedOfficer(officer) == leader;
    default: return false;
  }
}

bool IsNotCommonOfficerOrLieunant(int32_t officer, int32_t /*parameter*/) {
  if (!IsOfficer(officer)) return true;
  const int32_t position = GetOfficerPosition(officer);
  return position != 5 && position != 6;
}

bool IsEnableKokuhaku(int32_t officer, int32_t /*parameter*/) { return IsKokuhakuCandidate(officer); }

bool IsEnableAdoptedBrother(int32_t officer, int32_t /*parameter*/) { return IsAdoptableBrother(officer); }

bool IsKokuhakuBushou(int32_t officer, int32_t /*parameter*/) {
  const RealmPlayerRecord* record = GetRealmPlayerRecord();
  // An empty entry holds -1, which no officer id matches.
  if (record == nullptr || !IsOfficer(officer)) return false;
  for (int32_t i = 0; i < kRealmOfficerListSize; ++i) {
    if (GetOfficerListEntry(record, i) == officer) return true;
  }
  return false;
}

bool IsMatchInfluenceChoiseType(int32_t influence, int32_t type) {
  if (influence < 0 || influence >= kRealmInfluenceCount || !IsOfficer(GetInfluenceRuler(influence))) return false;
  const int32_t playerLand = GetPlayerLand();
  const int32_t landHolder = GetLandHolderInfluence(playerLand);
  const int32_t player = GetPlayerOfficerValue();
  switch (type) {
    case 0: return influence == landHolder;
    case 1: {
      if (influence == landHolder) return true;
      int32_t neighbours[kRealmLandListRoom];
      const int32_t count = ListNeighbourLands(neighbours, playerLand);
      for (int32_t i = 0; i < count; ++i) {
        if (GetLandHolderInfluence(neighbours[i]) == influence) return true;
      }
      return false;
    }
    case 2: return influence == player;
    case 3:
    case 6: return influence != player;
    case 4: return true;
    default: return false;
  }
}

bool IsNotVagavondInfluence(int32_t influence, int32_t /*parameter*/) {
  if (influence < 0 || influence >= kRealmInfluenceCount) return true;
  const int32_t ruler = GetInfluenceRuler(influence);
  return !(HasPerson(ruler) && GetOfficerPosition(ruler) == kPositionVagabondLeader);
}

bool IsTargetLandHolder(int32_t influence) {
  InfluenceRecord* record = GetRealmInfluence(GetPlayerOfficerValue());
  if (record == nullptr || influence < 0) return false;
  const InfluenceState* campaign = GetInfluenceState(record);
  if (GetInfluenceCount(campaign, 1) != 0) return false;
  return GetLandHolderInfluence(GetInfluenceLandByte(campaign, 1)) == influence;
}

namespace ForUiMes {

bool IsChangeFriendship(int32_t officer, int32_t /*parameter*/) { return IsOfficerLevelNoted(officer); }

bool IsGainMerit(int32_t officer, int32_t /*parameter*/) { return IsOfficerMeritNoted(officer); }

}  // namespace ForUiMes

namespace Bushou {

bool IsAlly(int32_t officer, int32_t /*parameter*/) {
  const int32_t player = GetPlayerOfficerIndex();
  if (officer == player && IsOfficer(officer)) return true;
  // The player's influence reads -1 when the player has no person or no
  // influence; nobody else is an ally then.
  const int32_t influence = GetPlayerOfficerValue();
  if (influence < 0 || influence >= kRealmInfluenceCount) return false;
  return HasPerson(officer) && GetOfficerInfluence(officer) == influence;
}

}  // namespace Bushou

namespace ScenarioEdit {

bool IsInCommunityVagavond(int32_t influence, int32_t land) {
  if (!IsOfficer(GetInfluenceRuler(influence))) return false;
  return IsRulerPosition7(influence) && GetVagabondBandLand(influence) == land;
}

bool IsInCommunityInfluence(int32_t officer, int32_t land) {
  if (GetOfficerLand(officer) != land) return false;
  return GetOfficerInfluence(officer) == GetLandHolderInfluence(land);
}

bool IsInInfluence(int32_t officer, int32_t influence) {
  // Unlike the realm lists' filter, an id past the table reads as one
  // without influence here (GetOfficerInfluence answers -1 for it).
  return GetOfficerInfluence(officer) == influence;
}

}  // namespace ScenarioEdit

namespace Influence {

bool IsValid(int32_t influence, int32_t /*parameter*/) { return IsOfficer(GetInfluenceRuler(influence)); }

}  // namespace Influence

}  // namespace UiFilteringFunc

bool IsDisableFireBushou(int32_t officer) {
  if (!HasPerson(officer)) return true;
  if (officer == GetPlayerOfficerIndex() || IsPlayerCircle(officer)) return true;
  if (PlayerPosition() != kPositionLeader) return false;
  const int32_t own = GetOfficerPosition(officer);
  return own >= 0 && own <= kPositionLeader;
}

bool IsNotAcceptableRequest(int32_t /*request*/) { return false; }

float GetOfficerAttributeRatio(int32_t officer) {
  if (!IsOfficer(officer)) return 0.0f;
  const StrategyEventRecord* row = GetPersonalValueRecord(GetOfficerPersonalValue(officer));
  if (row == nullptr) return 0.0f;
  int32_t sum = 0;
  for (int32_t i = 0; i < kTraitBytes; ++i) sum += row->bytes[i];
  const float ratio = static_cast<float>(sum) / 10.0f;
  return ratio < 0.0f ? 0.0f : (ratio > 1.0f ? 1.0f : ratio);
}

int32_t GetOfficerHireCost(int32_t officer, bool listA) {
  if (!IsOfficer(officer)) return 0;
  const int32_t base = GetParameterAInt(listA ? kParamHireCostA : kParamHireCostB);
  return static_cast<int32_t>(GetOfficerAttributeRatio(officer) * static_cast<float>(base));
}

int32_t ScaleByRow192(int32_t officer, bool flag) { return GetOfficerHireCost(officer, flag); }

namespace {

int32_t g_officerCostMode = 0;

}  // namespace

int32_t GetOfficerCostMode() { return g_officerCostMode; }

void SetOfficerCostMode(int32_t mode) {
  if (mode == 0 || mode == 1) g_officerCostMode = mode;
}

namespace {

bool IsCostOverFunds(int32_t officer, bool listA) {
  const CounterBlock* purse = GetPlayerPurse();
  return IsOfficer(officer) && purse != nullptr && purse->counter2 < GetOfficerHireCost(officer, listA);
}

}  // namespace

bool IsOfficerCostOverFundsA(int32_t officer) { return IsCostOverFunds(officer, true); }
bool IsOfficerCostOverFundsB(int32_t officer) { return IsCostOverFunds(officer, false); }

namespace CUiSortFunc {

bool BushouPosition(int32_t a, int32_t b) {
  if (!HasPerson(a) || !HasPerson(b)) return false;
  return GetOfficerPosition(a) > GetOfficerPosition(b);
}

bool BushouPositionThenIndex(int32_t a, int32_t b) {
  if (BushouPosition(a, b)) return true;
  if (BushouPosition(b, a)) return false;
  return a > b;
}

}  // namespace CUiSortFunc

// ------------------------------------------------------ the appointment list

namespace UiFilteringFunc {

namespace Community {

bool IsInInfluenceNotPlayer(int32_t officer, int32_t influence) {
  return IsInInfluence(officer, influence) && IsOfficerInPlay(officer) && officer != GetPlayerOfficerIndex();
}

bool IsInCommunity(int32_t officer, int32_t land) { return IsOfficerInPlay(officer) && GetOfficerLand(officer) == land; }

}  // namespace Community

bool IsSuperiorRuler(int32_t officer, int32_t ruler) {
  return IsOfficer(officer) && GetOfficerLinkedOfficer(officer) == ruler;
}

bool IsSuperiorDominator(int32_t officer, int32_t land) {
  const int32_t holder = GetLandHolder(land);
  return IsOfficer(holder) && IsSuperiorRuler(officer, holder);
}

namespace {

int32_t PositionOrNone(int32_t officer) { return IsOfficer(officer) ? GetOfficerPosition(officer) : -1; }

}  // namespace

bool IsPositionNotEmperorOrRuler(int32_t officer, int32_t /*parameter*/) {
  const int32_t position = PositionOrNone(officer);
  return position != 0 && position != kPositionRuler;
}

bool IsPositionNotMarshal(int32_t officer, int32_t /*parameter*/) { return PositionOrNone(officer) != 2; }

bool IsPositionNotStrategist(int32_t officer, int32_t /*parameter*/) { return PositionOrNone(officer) != 3; }

bool IsNotPrefectOrSelectBushou(int32_t officer, int32_t selected) {
  return PositionOrNone(officer) != kPositionLeader || officer == selected;
}

bool IsNotLandBushou(int32_t officer, int32_t land) {
  if (land < 0 || land >= kLandCount) return true;
  return (IsOfficer(officer) ? GetOfficerLand(officer) : -1) != land;
}

}  // namespace UiFilteringFunc

namespace UiFilteringFunc {

bool IsRequestHappenLand(int32_t id, int32_t land) {
  constexpr int32_t kSlotsPerLand = 8;
  constexpr int32_t kRequestIds = 24 * kSlotsPerLand;
  if (id < 0 || id >= kRequestIds || id / kSlotsPerLand != land) return false;
  return IsLandRequestSet(GetLandRequestSlot(land, id % kSlotsPerLand));
}

bool IsNotAcceptableRequest(int32_t) { return false; }

}  // namespace UiFilteringFunc

// ------------------------------------------------ the character choice's tabs

namespace {

constexpr int32_t kChoiceTabNoInfluence = 40;
constexpr int32_t kChoiceLastMainOfficer = 99;
constexpr int32_t kChoiceMarkerFlag = 0;
constexpr int32_t kChoicePositionTabs = 10;
constexpr int32_t kChoiceFirstPagedOfficer = 850;
constexpr int32_t kChoiceLastPagedOfficer = 1699;
constexpr int32_t kChoiceOfficersPerPage = 50;
constexpr int32_t kChoiceLastPage = 16;

bool ChoiceWithin(int32_t v, int32_t first, int32_t last) { return v >= first && v <= last; }

}  // namespace

namespace UiFilteringFunc {
namespace DominyCharacterSelect {

bool IsMatchInfluence(int32_t officer, int32_t tab) {
  if (tab == kInfluenceTabAll) return true;
  const OfficerRecord* record = GetRealmPersonOfficer(officer);
  if (record == nullptr) return false;
  if (tab == kInfluenceTabMarked) return TestOfficerStateFlag(&record->live, kChoiceMarkerFlag);
  if (tab == kInfluenceTabMain) return officer <= kChoiceLastMainOfficer;
  const int32_t influence = record->live.influence;
  return influence == tab || (influence == -1 && tab == kChoiceTabNoInfluence);
}

bool IsMatchPosition(int32_t officer, int32_t tab) {
  if (tab == kPositionTabAll) return true;
  if (ChoiceWithin(tab, 1, kChoicePositionTabs)) {
    return HasPerson(officer) && GetOfficerPosition(officer) == tab - 1;
  }
  if (ChoiceWithin(tab, kPositionTabFirstPage, kPositionTabLast)) {
    if (!ChoiceWithin(officer, kChoiceFirstPagedOfficer, kChoiceLastPagedOfficer)) return false;
    const int32_t page = std::min((officer - kChoiceFirstPagedOfficer) / kChoiceOfficersPerPage, kChoiceLastPage);
    return page == tab - kPositionTabFirstPage;
  }
  return false;
}

}  // namespace DominyCharacterSelect
}  // namespace UiFilteringFunc
