/*
 * Turns a command's outcome into messages, scripts, participants and bookkeeping, and picks the
 * scenes that may follow in a month. The lookups draw on the definition row, the event run table
 * and the element results, while RecordCommandDone updates counters, goals and history.
 * PrepareMonthScene tests two scenes in a fixed order, chooses their actors and marks the unlock
 * record that the same tests consult, so preparing a scene also uses it up.
 */
#include "game/realm/command_results.h"

#include "game/data/state/achievement_hook.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/command_definition.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/event_actor_slots.h"
#include "game/realm/history_entries.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_officer_orderings.h"
#include "game/realm/realm_progress.h"
#include "game/realm/realm_shop_rules.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kCodePlayer = 0;
constexpr int32_t kCodeFirstOfficer = 1;
constexpr int32_t kCodeFirstRuler = 4;
constexpr int32_t kCodeOtherOfficer = 7;
constexpr int32_t kCodesPerGroup = 3;

// Goals of kinds 9..11 count a detail of 1..3; a command has none, so only
// the goals that list command rows (kinds 12..20) count it.
constexpr int32_t kNoGoalDetail = -1;
constexpr int32_t kSharedCounterFirst = 22;
constexpr int32_t kSharedCounterLast = 25;
constexpr int32_t kRulerHistoryCategoryA = 0;
constexpr int32_t kRulerHistoryCategoryB = 5;
// An achievement event number, not a category; it only happens to lie among the category values
// 22..25 above.
constexpr int32_t kAchievementCategory19 = 23;
constexpr int32_t kCategory19 = 19;

constexpr int32_t kRulerPosition = 1;
constexpr int32_t kFirstUnsettledPosition = 7;
constexpr int32_t kLastUnsettledPosition = 9;
constexpr int32_t kSceneFacilityKinds = 8;
constexpr int32_t kSceneFacilitySlots = 5;
constexpr int32_t kSceneFacilityKindsNeeded = 2;
constexpr int32_t kParamTreasuryScene = 128;

// Codes 1..3 and 4..6 count element results 1, 2, 0 in that order.
const ElementResult& ResultOfCode(const ElementResult* results, int32_t n) {
  // With three steps, n = 0, 1, 2 gives results 1, 2, 0, so code 3 (n = 2) reads result 0.
  return results[(n + 1) % kCommandSteps];
}

// The shuffle makes the first officer who is not the player a random pick; -1 when the player is
// alone or the list is empty.
int32_t OtherOfficerOfPlayerInfluence() {
  const int32_t player = GetPlayerOfficerIndex();
  int32_t officers[kRealmOfficerListLimit];
  const int32_t count = ListInfluenceOfficersInPlay(officers, GetPlayerOfficerValue());
  ShuffleIds(count, officers);
  for (int32_t i = 0; i < count; ++i) {
    if (officers[i] != player) return officers[i];
  }
  return -1;
}

void ResolveMonthScene(int32_t scene, int32_t* pairs, int32_t a, int32_t b) {
  ResolveSceneActorSlots(scene, pairs, a, b, -1);
  // Marked as soon as the actors are resolved, even if one of them is -1, so the scene does not
  // come due again.
  MarkUnlockRecord(scene);
}

}  // namespace

// ------------------------------------------------------------------ results

int32_t GetCommandResultMessage(int32_t k, bool succeeded) {
  const WorkRecord220* row = GetCommandDefinition(k);
  if (row == nullptr) return -1;
  const CommandDefinitionFields def = ReadCommandDefinition(row);
  return succeeded ? def.successMessage : def.failureMessage;
}

// `lines` needs room for kCommandResultRows entries, the limit given to the copy.
int32_t GetCommandResultScript(int32_t row, EventRunEntry* lines) {
  if (lines == nullptr) return 0;
  return CopyEventRun(GetEventRunTable(), row, lines, kCommandResultRows);
}

int32_t ResolveResultParticipant(int32_t code, const ElementResult* results) {
  if (code == kCodePlayer) return GetPlayerOfficerIndex();
  // Codes 0 and 7 need no element results and are answered before the null check. Code 7 shuffles
  // on every call, so a caller that needs the same officer twice must keep the first answer.
  if (code == kCodeOtherOfficer) return OtherOfficerOfPlayerInfluence();
  if (results == nullptr) return -1;
  if (code >= kCodeFirstOfficer && code < kCodeFirstRuler) {
    return ResultOfCode(results, code - kCodeFirstOfficer).officer;
  }
  if (code >= kCodeFirstRuler && code < kCodeFirstRuler + kCodesPerGroup) {
    // Takes the ruler of the step's influence, not the step's officer: code 5 is n = 1, the ruler
    // of the influence in result 2.
    return GetInfluenceRuler(ResultOfCode(results, code - kCodeFirstRuler).influence);
  }
  return -1;
}

// ------------------------------------------------------------------ booking

void RecordCommandDone(int32_t k, bool succeeded) {
  const WorkRecord220* row = GetCommandDefinition(k);
  if (row == nullptr) return;
  // The category is recorded for failed commands too; goals, statistics, history and the
  // achievement below count successes only.
  const int32_t category = ReadCommandDefinition(row).successKind;
  (void)RecordRealmCategory(category);
  if (!succeeded) return;
  AdvancePlayerGoals(k, kNoGoalDetail);
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  IncrementStatisticsCounter(player, category);
  // Categories 23..25 also add to the shared counter 22. The lower bound is exclusive because
  // category 22 has already been counted above: 24 raises counters 24 and 22, while 22 raises its
  // own once.
  if (category > kSharedCounterFirst && category <= kSharedCounterLast) {
    IncrementStatisticsCounter(player, kSharedCounterFirst);
  }
  if (category == kRulerHistoryCategoryA || category == kRulerHistoryCategoryB) {
    const int32_t ruler = GetInfluenceRuler(GetPlayerOfficerValue());
    AddOfficerEventEntry(GetMonthCounter(), GetOfficerName(GetRealmOfficer(ruler)), ruler, -1);
  }
  if (category == kCategory19) ReportAchievementEvent(kAchievementCategory19);
}

// ------------------------------------------------------------- the month scenes

bool IsScene14Due() {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t position = GetOfficerPosition(player);
  if (IsUnlockRecordSet(kMonthSceneCourt) || !IsOfficer(player)) return false;
  if (position >= kFirstUnsettledPosition && position <= kLastUnsettledPosition) return false;
  int32_t furnished = 0;
  for (int32_t kind = 0; kind < kSceneFacilityKinds; ++kind) {
    if (CountLandItemsOfPlayerInfluence(kind) > kSceneFacilitySlots) ++furnished;
  }
  return furnished > kSceneFacilityKindsNeeded;
}

bool IsScene15Due() {
  if (IsUnlockRecordSet(kMonthSceneTreasury)) return false;
  const int32_t player = GetPlayerOfficerIndex();
  if (!IsOfficer(player) || GetOfficerPosition(player) != kRulerPosition) return false;
  const CounterBlock* purse = GetPlayerPurse();
  const int32_t least = GetParameterAInt(kParamTreasuryScene);
  // Both purse counters must reach parameter 128 on their own; a surplus in one does not make up
  // for the other.
  return purse != nullptr && GetCounterThird(purse) >= least && GetCounterFirst(purse) >= least;
}

// The sorts run from the weakest key to the strongest: the last one decides first, position breaks
// its ties, and the shuffle settles what remains. This relies on both sorts being stable, so
// swapping them or using an unstable sort changes who is chosen.
int32_t FindMonthScenePartner() {
  int32_t officers[kRealmOfficerListLimit];
  const int32_t count = ListInfluenceOfficersInPlay(officers, GetPlayerOfficerValue());
  ShuffleIds(count, officers);
  StableSortIds(officers, count, &CompareOfficerPosition, false);
  StableSortIds(officers, count, &ComparePreferPosition3, false);
  const int32_t player = GetPlayerOfficerIndex();
  for (int32_t i = 0; i < count; ++i) {
    if (officers[i] != player) return officers[i];
  }
  return -1;
}

// Call it only when the scene will really be shown, since a returned scene is already marked. When
// both are due, scene 14 wins and scene 15 waits for a later call.
int32_t PrepareMonthScene(int32_t* pairs) {
  if (pairs == nullptr) return kMonthSceneNone;
  const int32_t player = GetPlayerOfficerIndex();
  if (IsScene14Due()) {
    // The ruler always takes the first actor place: a ruling player is paired with the chosen
    // partner, any other player stands second to the ruler.
    if (GetOfficerPosition(player) == kRulerPosition) {
      ResolveMonthScene(kMonthSceneCourt, pairs, player, FindMonthScenePartner());
    } else {
      ResolveMonthScene(kMonthSceneCourt, pairs, GetInfluenceRuler(GetPlayerOfficerValue()), player);
    }
    return kMonthSceneCourt;
  }
  if (IsScene15Due()) {
    // Here the partner fills the first place and the second stays -1; the player is not passed as
    // an actor.
    ResolveMonthScene(kMonthSceneTreasury, pairs, FindMonthScenePartner(), -1);
    return kMonthSceneTreasury;
  }
  return kMonthSceneNone;
}
