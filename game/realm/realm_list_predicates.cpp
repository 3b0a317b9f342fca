#include "game/realm/realm_list_predicates.h"

#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/command_tally.h"
#include "game/realm/realm_accessors.h"

namespace {

constexpr int32_t kPositionNone = 9;
constexpr int32_t kPositionLeader = 4;

// An officer 0..2102 that has a person.
bool HasPerson(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr && OfficerHasPerson(record);
}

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
