/*
 * Runs a battle command through its set-up and, when the attack could leave the player's influence
 * hearing of a final capital's fall, arms a follow-up event. Execute first hands the command to
 * the set-up; only a successful capital attack goes on to read the land holders and choose the
 * event's officers. CDominyCmdEventToBattle takes the same path with its result already marked as
 * shown. The outcome lives in the command's own flags, and the realm state is read afresh on each
 * call.
 */
#include "game/realm/commands/battle_commands.h"

#include "game/data/state/battle_request.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/battle_command_setups.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_battle_setup.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_lists.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kCapitalAttackCommand = 48;
constexpr int32_t kBattleSceneUnlock = 13;
constexpr int32_t kRulerPost = 1;
constexpr int32_t kLordPost = 4;
constexpr int32_t kRivalInfluences = 2;

bool LowerPostFirst(const int32_t* a, const int32_t* b) { return GetOfficerPosition(*a) > GetOfficerPosition(*b); }

bool BattleRequestWaits() {
  const BattleRequest* request = GetBattleRequest();
  return request != nullptr && request->pendingFlag != 0;
}

// The first listed officer other than the player and `other` that `take`
// accepts; -1 for none.
template <typename Take>
int32_t FirstListed(const int32_t* officers, int32_t count, int32_t player, int32_t other, Take take) {
  for (int32_t i = 0; i < count; ++i) {
    if (officers[i] != player && officers[i] != other && take(officers[i])) return officers[i];
  }
  return -1;
}

}  // namespace

// Flags each influence once however many lands it holds: holders 3, 3 and 7 set two flags, so
// holding is 2. Lands whose holder is no realm influence are skipped, which also keeps the array
// index in range.
bool IsLastCapitalAttack(int32_t land) {
  bool holds[kRealmInfluenceCount] = {};
  for (int32_t l = 0; l < kRealmLandListRoom; ++l) {
    const int32_t influence = GetLandHolderInfluence(l);
    if (IsRealmInfluence(influence)) holds[influence] = true;
  }
  int32_t holding = 0;
  for (bool held : holds) holding += held ? 1 : 0;
  const int32_t player = GetOfficerInfluence(GetPlayerOfficerIndex());
  // The range test has to come first, since a player without a realm influence would otherwise
  // index outside holds.
  const bool playerHolds = IsRealmInfluence(player) && holds[player];
  return holding == kRivalInfluences && playerHolds && IsInfluenceCapitalLand(land);
}

void ArmCapitalFallEvent(CDominyCmdBase* command) {
  if (command == nullptr) return;
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t influence = GetOfficerInfluence(player);
  int32_t officers[kRealmOfficerListLimit];
  const int32_t count = ListInfluenceOfficersInPlay(officers, influence);
  // Shuffling before the stable sort leaves officers of equal position in shuffled order, so a
  // search among them does not favour the list's original order.
  if (count > 1) {
    ShuffleIds(count, officers);
    StableSortIds(officers, count, &LowerPostFirst, false);
  }
  const int32_t ruler = GetInfluenceRuler(influence);
  auto post = [](int32_t wanted) { return [wanted](int32_t officer) { return GetOfficerPosition(officer) == wanted; }; };
  int32_t a = -1;
  int32_t b = -1;
  // The ruler stands as the value unless the player is the ruler, in which case that branch
  // replaces it.
  int32_t value = ruler;
  switch (GetOfficerPosition(player)) {
    case kRulerPost: {
      a = GetInfluenceOfficer2(influence);
      if (!IsOfficer(a)) {
        a = FirstListed(officers, count, player, -1, [player](int32_t officer) {
          const int32_t position = GetOfficerPosition(officer);
          return position != 3 && position != kLordPost && GetOfficerLinkedOfficer(officer) == player;
        });
      }
      // Passing a as the excluded officer keeps one person from filling both places; if a is -1 it
      // excludes nobody.
      b = FirstListed(officers, count, player, a, post(kLordPost));
      value = player;
      break;
    }
    case kLordPost:
      a = FirstListed(officers, count, player, -1, [](int32_t officer) {
        const int32_t position = GetOfficerPosition(officer);
        return position != 0 && position != 1 && position != 3;
      });
      b = player;
      break;
    default:
      a = player;
      b = FirstListed(officers, count, player, -1, post(kLordPost));
      break;
  }
  ArmFollowUpEvent(command, kCapitalFallEvent, a, b, value, 1);
}

void CDominyCmdBattle::Execute() {
  // A refused set-up ends the command as well as cancelling it, and returns before any event can
  // be armed.
  if (!RunBattleCommandSetUp(this)) {
    ended = 1;
    cancelled = 1;
    return;
  }
  // Set before the early return below, so the command ends whether or not an event follows.
  ended = 1;
  if (IsUnlockRecordSet(kBattleSceneUnlock) || BattleRequestWaits()) return;
  if (commandId == kCapitalAttackCommand && IsLastCapitalAttack(GetStepLand(this))) ArmCapitalFallEvent(this);
}

void CDominyCmdEventToBattle::Execute() {
  // Set before the base call so that it holds on each way out of it, the cancelled one included.
  resultShown = 1;
  CDominyCmdBattle::Execute();
}
