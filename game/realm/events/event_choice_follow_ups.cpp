/*
 * Carries out what a choice in a strategy event changes in the realm. FindChoiceFollowUp looks a
 * key up in one constant table, and the function found there works on the event context and the
 * answer. Handlers read officers and lands from the context's numbered slots and write straight to
 * officer, influence, land and purse records. The companion outcomes take a single officer number
 * instead, and two small templates adapt them to the table. Where influences are founded or
 * merged, order counts: what a move would lose is read first, then officers change sides, and only
 * then is the old influence destroyed or the new membership trimmed.
 */
#include "game/realm/events/event_choice_follow_ups.h"

#include <cstring>

#include "game/data/state/achievement_hook.h"
#include "game/data/state/clamped_counter.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/work_record220.h"
#include "game/realm/command_definition.h"
#include "game/realm/command_membership.h"
#include "game/realm/event_battle_preparation.h"
#include "game/realm/events/scene_rules_residence.h"
#include "game/realm/events/strategy_event_actions.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/influence_transfers.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_front_lists.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_services.h"

namespace {

constexpr int32_t kPositionRuler = 0;
constexpr int32_t kPositionHead = 1;
constexpr int32_t kPositionSenior = 5;
constexpr int32_t kPositionJunior = 6;
constexpr int32_t kPositionBandRuler = 7;
constexpr int32_t kPositionBandMember = 8;
constexpr int32_t kFirstCompanionSlot = 2;
constexpr int32_t kLastCompanionSlot = 7;
// Slot 10 holds a land number, although it is read through the same getter as the officer slots.
constexpr int32_t kLandSlot = 10;
constexpr int8_t kStateRetired = 3;
constexpr int32_t kRetirementAchievement = 16;
constexpr int32_t kMoneyMax = 999999;
constexpr int32_t kEventFriendshipMin = 1;
constexpr int32_t kEventFriendshipMax = 10;
constexpr int32_t kOrderFallOnPoorBand = -50;
constexpr int32_t kBandMarginBelowRuler = 100;
// Parameter rows.
constexpr int32_t kParamAllianceRelation = 6;
constexpr int32_t kParamAcceptedCounter = 62;
constexpr int32_t kParamAllianceMerit = 64;
constexpr int32_t kParamFriendshipFromEvent = 109;
constexpr int32_t kParamSplitRelation = 122;
constexpr int32_t kParamRebelLevel = 213;
// Command definition rows used as effect records.
constexpr int32_t kRowInfluenceEffect = 14;
constexpr int32_t kRowLandEffect = 24;
// Row 46 also gives the band gain of a rebel.
constexpr int32_t kRowUsurpation = 46;
constexpr int32_t kRowSplit = 53;

int32_t GoldAmount(const StrategyEventContext* context) { return context->state.goldAmount; }
int32_t CounterAmount(const StrategyEventContext* context) { return context->state.counterAmount; }

int32_t PlayerInfluence() { return GetPlayerOfficerValue(); }

// An amount grown by `delta` and stored within 0..999,999.
void AddWithinPositiveMoney(int32_t* amount, int32_t delta) {
  // The sum is formed in 64 bits, so two large amounts cannot wrap before the limits are applied:
  // 500 less 800 is stored as 0, and 999,000 plus 5,000 as 999,999.
  int64_t sum = static_cast<int64_t>(*amount) + delta;
  if (sum < 0) sum = 0;
  if (sum > kMoneyMax) sum = kMoneyMax;
  *amount = static_cast<int32_t>(sum);
}

// Costs are charged by passing a negative delta. The handlers here do not look at the balance
// first, so a purse holding less than the cost stops at kCounterMin.
void AddMoney(int32_t* amount, int32_t delta) { AddClampedInt32(amount, delta, kCounterMin, kCounterMax); }

// The defaults matter: a missing definition row reads as no gain and no cost, so the handlers use
// the result without testing it.
struct EffectRow {
  int32_t bandGain = 0;
  int32_t landValueGain = 0;
  int32_t cost[3] = {};
};

EffectRow ReadEffectRow(int32_t row) {
  EffectRow effect;
  const WorkRecord220* record = GetCommandDefinition(row);
  if (record == nullptr) return effect;
  const CommandDefinitionFields fields = ReadCommandDefinition(record);
  effect.bandGain = fields.virtueGain;
  effect.landValueGain = fields.landValueGain;
  std::memcpy(effect.cost, fields.cost, sizeof(effect.cost));
  return effect;
}

// The officer's band value moved within -9,999..9,999 when it is in play.
void AddBandInPlay(int32_t officer, int32_t gain) {
  if (!IsOfficerInPlay(officer)) return;
  AddClampedScore(&GetRealmOfficer(officer)->live.score, gain);
}

// Counter B and its running sum, each capped at 999,999.
void AddCounterB(int32_t officer, int32_t amount) {
  if (OfficerRecord* record = GetRealmOfficer(officer)) {
    AddOfficerCounterB(&record->live.counterB, &record->live.sumB, amount);
  }
}

// Counter B alone, within 0..999,999.
void AddCounterBOnly(int32_t officer, int32_t amount) {
  if (OfficerRecord* record = GetRealmOfficer(officer)) {
    AddClampedUInt32(&record->live.counterB, amount, 0, kOfficerCounterMax);
  }
}

// The officer joins `influence`; a ruler (position 0 or 1) first hands its
// own influence on to a successor and joins as position 5.
void JoinHandingOnRule(int32_t officer, int32_t influence) {
  // Read before the succession, which can change it; the saved answer also decides the position
  // given at the end.
  const int32_t position = GetOfficerPosition(officer);
  const bool ruler = position == kPositionRuler || position == kPositionHead;
  if (ruler) SucceedInfluenceRuler(officer);
  // A position of -1 names none and leaves the choice to ChangeOfficerInfluence.
  ChangeOfficerInfluence(officer, influence, -1);
  if (ruler && GetOfficerInfluence(officer) == influence) SetOfficerPosition(officer, kPositionSenior);
}

// ------------------------------------------------------------ key rows

using FollowUpRow = EventKeyRow<EventFollowUp>;

using OfficerOutcome = void (*)(int32_t officer);

// Fixing the outcome as a template argument yields a plain function with the signature the table
// needs, so the table can stay constexpr. The answer is ignored.
template <OfficerOutcome Outcome>
void OnMainOfficer(StrategyEventContext* context, int32_t) {
  Outcome(GetEventOfficerSlot(context, 0));
}

// The forced companion events name their officers in the parameter slot;
// the outcome concerns its second officer.
template <OfficerOutcome Outcome>
void OnParamPair(StrategyEventContext* context, int32_t) {
  // The officers named in the parameter slot are copied into context slots 0 and 1, where later
  // readers of the context find them too. With words 12 and 40 the outcome acts on officer 40.
  // Without a parameter slot, slot 1 is used as it already stands.
  const ActionParamSlot* slot = GetCurrentParamSlot(context);
  if (slot != nullptr) {
    context->state.officerSlots[0] = slot->words[0];
    context->state.officerSlots[1] = slot->words[1];
  }
  Outcome(GetEventOfficerSlot(context, 1));
}

// The first two numbers of a row give a range of events, so one row with 107, 113 serves seven.
// The companion outcomes are entered three times: events 107+k, 491+k and 564+k run the same
// function with the same third number, such as 109, 493 and 566 with 129 for
// RecruitOfficerToPlayer. Only the 564..570 rows go through OnParamPair. Changing an outcome in
// one group calls for the same change in the other two if they are to stay alike.
constexpr FollowUpRow kFollowUpRows[] = {
    {0, 0, 210, 2, &CancelPlayerInfluenceFront},
    {2, 2, 0, 0, &TakeSecondOfficerIntoPlayerInfluence},
    {17, 17, 16, 0, &PairFriendshipUpRunner},
    {20, 20, 49, 1, &SetFriendshipFromParameter},
    {107, 113, 49, 1, &SetFriendshipFromParameter},
    {20, 20, 50, 2, &AnswerCompanionOffer},
    {107, 113, 50, 2, &AnswerCompanionOffer},
    {21, 21, 45, 0, &RetireOfficer1700},
    {32, 32, 18, 0, &PayGoldToPlayerSecondAmount},
    {77, 77, 141, 0, &RebelWithBattle},

    {107, 107, 127, 3, &OnMainOfficer<&FoundInfluenceWithOfficer>},
    {491, 491, 127, 0, &OnMainOfficer<&FoundInfluenceWithOfficer>},
    {108, 108, 128, 3, &OnMainOfficer<&PlayerEntersInfluenceOf>},
    {492, 492, 128, 0, &OnMainOfficer<&PlayerEntersInfluenceOf>},
    {109, 109, 129, 3, &OnMainOfficer<&RecruitOfficerToPlayer>},
    {493, 493, 129, 0, &OnMainOfficer<&RecruitOfficerToPlayer>},
    {110, 110, 131, 3, &OnMainOfficer<&MergeOfficerInfluenceIntoPlayer>},
    {494, 494, 131, 0, &OnMainOfficer<&MergeOfficerInfluenceIntoPlayer>},
    {111, 111, 130, 3, &OnMainOfficer<&MergePlayerInfluenceIntoOfficer>},
    {495, 495, 130, 0, &OnMainOfficer<&MergePlayerInfluenceIntoOfficer>},
    {112, 112, 133, 5, &OnMainOfficer<&InfluenceJoinsPlayer>},
    {496, 496, 133, 1, &OnMainOfficer<&InfluenceJoinsPlayer>},
    {112, 112, 134, 6, &OnMainOfficer<&PlayerInfluenceJoins>},
    {496, 496, 134, 2, &OnMainOfficer<&PlayerInfluenceJoins>},

    {113, 113, 136, 5, &OnMainOfficer<&OfficerJoinsPlayerInfluence>},
    {497, 497, 136, 1, &OnMainOfficer<&OfficerJoinsPlayerInfluence>},
    {113, 113, 137, 6, &OnMainOfficer<&PlayerJoinsInfluenceOf>},
    {497, 497, 137, 2, &OnMainOfficer<&PlayerJoinsInfluenceOf>},

    {564, 564, 127, 0, &OnParamPair<&FoundInfluenceWithOfficer>},
    {565, 565, 128, 0, &OnParamPair<&PlayerEntersInfluenceOf>},
    {566, 566, 129, 0, &OnParamPair<&RecruitOfficerToPlayer>},
    {567, 567, 131, 0, &OnParamPair<&MergeOfficerInfluenceIntoPlayer>},
    {568, 568, 130, 0, &OnParamPair<&MergePlayerInfluenceIntoOfficer>},
    {569, 569, 133, 1, &OnParamPair<&InfluenceJoinsPlayer>},
    {569, 569, 134, 2, &OnParamPair<&PlayerInfluenceJoins>},
    {570, 570, 136, 1, &OnParamPair<&OfficerJoinsPlayerInfluence>},
    {570, 570, 137, 2, &OnParamPair<&PlayerJoinsInfluenceOf>},

    {257, 257, 71, 0, &AcceptOfficerForCounter},
    {267, 269, 30, 0, &ReleaseSecondOfficer},
    {270, 272, 31, 0, &MoveSecondOfficerToTargetInfluence},
    {275, 275, 86, 0, &AllyWithPlayerInfluence},
    {278, 278, 208, 0, &PayEventRewards},
    {322, 322, 90, 0, &ApplyInfluenceEffectRow14},
    {324, 324, 92, 0, &ApplyLandEffectRow24},
    {326, 326, 94, 0, &UsurpInfluence},
    {327, 327, 95, 0, &SplitOffLandInfluence},
    {328, 328, 65, 0, &FoundInfluenceForPair},
    {329, 329, 67, 0, &GrantLandToMainOfficer},
    {331, 331, 87, 0, &AnnexInfluenceOfSecondOfficer},
};

}  // namespace

// ---------------------------------------------------------------- the key table

EventFollowUp FindChoiceFollowUp(int32_t key) { return FindByEventKey(kFollowUpRows, key); }

// ---------------------------------------------------------- the companion family

void FoundInfluenceWithOfficer(int32_t a) {
  // The player founds a band and officer a follows. An officer without influence comes alone; one
  // from an influence with a ruler brings its officers in play along, and that influence then
  // ends.
  const int32_t player = GetPlayerOfficerIndex();
  if (!IsOfficer(a) || !IsOfficer(player)) return;
  const int32_t founded = CreateInfluenceForOfficer(player);
  if (!IsRealmInfluence(founded)) return;
  ChangeOfficerInfluence(player, founded, kPositionBandRuler);
  // Looked up after the founding, because making an influence can disband another, and a number
  // read earlier could be out of date.
  const int32_t former = GetOfficerInfluence(a);
  if (!IsRealmInfluence(former)) {
    ChangeOfficerInfluence(a, founded, -1);
  } else if (IsOfficer(GetInfluenceRuler(former)) && former != founded) {
    int32_t officers[kOfficerCount];
    // Membership is copied to a local list first, since the moves below change the set being
    // listed. The former influence is destroyed last, once these officers are out.
    const int32_t count = ListAllInfluenceOfficersInPlay(officers, former);
    for (int32_t i = 0; i < count; ++i) ChangeOfficerInfluence(officers[i], founded, -1);
    ChangeOfficerInfluence(a, founded, -1);
    DestroyInfluence(former);
  }
  TrimAfterTransfer(founded, &a, 1, TRANSFER_ORDER_GROUP_THEN_GRADE, TRANSFER_RELEASE_ANY);
}

void PlayerEntersInfluenceOf(int32_t a) {
  const int32_t influence = GetOfficerInfluence(a);
  if (!IsOfficer(a) || !IsRealmInfluence(influence)) return;
  ChangeOfficerInfluence(GetPlayerOfficerIndex(), influence, -1);
  TrimAfterTransfer(influence, &a, 1, TRANSFER_ORDER_POSITION_THEN_GROUP, TRANSFER_RELEASE_POSITION_5_OR_6);
}

void RecruitOfficerToPlayer(int32_t a) {
  const int32_t influence = PlayerInfluence();
  if (!IsOfficer(a) || !IsRealmInfluence(influence)) return;
  ChangeOfficerInfluence(a, influence, -1);
  TrimAfterTransfer(influence, &a, 1, TRANSFER_ORDER_POSITION_THEN_GROUP, TRANSFER_RELEASE_POSITION_5_OR_6);
}

void MergePlayerInfluenceIntoOfficer(int32_t a) {
  const int32_t own = PlayerInfluence();
  const int32_t other = GetOfficerInfluence(a);
  if (!IsOfficer(a) || !IsRealmInfluence(own) || !IsRealmInfluence(other)) return;
  // The first argument is the influence that dissolves and the second the one that stays, which is
  // trimmed next. The merge waits on the dissolving side's ruler holding position 7; otherwise
  // only the trim runs.
  if (IsRulerPosition7(own)) MergeInfluence(own, other);
  TrimAfterTransfer(other, &a, 1, TRANSFER_ORDER_POSITION_THEN_GROUP, TRANSFER_RELEASE_POSITION_5_OR_6);
}

void MergeOfficerInfluenceIntoPlayer(int32_t a) {
  const int32_t own = PlayerInfluence();
  const int32_t other = GetOfficerInfluence(a);
  if (!IsOfficer(a) || !IsRealmInfluence(own) || !IsRealmInfluence(other)) return;
  if (IsRulerPosition7(other)) MergeInfluence(other, own);
  // Asked after the merge, for the influence that remains. A player's band is trimmed by the same
  // rules as one founded in FoundInfluenceWithOfficer, any other influence by those of
  // RecruitOfficerToPlayer.
  const bool band = IsRulerPosition7(own);
  TrimAfterTransfer(own, &a, 1, band ? TRANSFER_ORDER_GROUP_THEN_GRADE : TRANSFER_ORDER_POSITION_THEN_GROUP,
                    band ? TRANSFER_RELEASE_ANY : TRANSFER_RELEASE_POSITION_5_OR_6);
}

void InfluenceJoinsPlayer(int32_t a) {
  const int32_t own = PlayerInfluence();
  const int32_t other = GetOfficerInfluence(a);
  if (!IsOfficer(a) || !IsRealmInfluence(own) || !IsRealmInfluence(other)) return;
  AbsorbInfluenceKeepingRuler(other, own);
  TrimAfterTransfer(own, &a, 1, TRANSFER_ORDER_POSITION_THEN_GROUP, TRANSFER_RELEASE_POSITION_5_OR_6);
}

void PlayerInfluenceJoins(int32_t a) {
  const int32_t own = PlayerInfluence();
  const int32_t other = GetOfficerInfluence(a);
  if (!IsOfficer(a) || !IsRealmInfluence(own) || !IsRealmInfluence(other)) return;
  AbsorbInfluenceKeepingRuler(own, other);
  TrimAfterTransfer(other, &a, 1, TRANSFER_ORDER_POSITION_THEN_GROUP, TRANSFER_RELEASE_POSITION_5_OR_6);
}

void OfficerJoinsPlayerInfluence(int32_t a) {
  const int32_t own = PlayerInfluence();
  const int32_t other = GetOfficerInfluence(a);
  // Equal influences are refused because a ruler would otherwise hand its influence to a successor
  // and then rejoin it at position 5.
  if (!IsOfficer(a) || !IsRealmInfluence(own) || !IsRealmInfluence(other) || own == other) return;
  JoinHandingOnRule(a, own);
  GatherPlayerHousehold();
  TrimInfluenceMembers(PlayerInfluence());
}

void PlayerJoinsInfluenceOf(int32_t a) {
  const int32_t own = PlayerInfluence();
  const int32_t other = GetOfficerInfluence(a);
  if (!IsOfficer(a) || !IsRealmInfluence(own) || !IsRealmInfluence(other) || own == other) return;
  JoinHandingOnRule(GetPlayerOfficerIndex(), other);
  GatherPlayerHousehold();
  // The influence is looked up again, since own names the one the player has just left.
  TrimInfluenceMembers(PlayerInfluence());
}

// ----------------------------------------------------------------- the follow-ups

void AnswerCompanionOffer(StrategyEventContext* context, int32_t answer) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  const int32_t officer = GetEventOfficerSlot(context, 0);
  if (player == nullptr || !IsOfficer(officer)) return;
  int16_t* list = player->officerList;
  // Answer 0 puts the officer on the player's list. Any other answer makes it the second officer,
  // the one the history entries at an event's end name, and leaves the list alone.
  if (answer != 0) {
    SetSecondOfficer(officer);
    return;
  }
  bool full = true;
  for (int32_t i = 0; i < kRealmOfficerListSize; ++i) full = full && IsOfficer(list[i]);
  // A full list gives up its first entry and closes up, and the last entry is set to -1 so that
  // the loop below finds room. A full list of 4, 9, 7 offered 12 would become 9, 7, 12.
  if (full) {
    std::memmove(list, list + 1, sizeof(int16_t) * static_cast<size_t>(kRealmOfficerListSize - 1));
    list[kRealmOfficerListSize - 1] = -1;
  }
  for (int32_t i = 0; i < kRealmOfficerListSize; ++i) {
    if (IsOfficer(list[i])) continue;
    list[i] = static_cast<int16_t>(officer);
    return;
  }
}

void CancelPlayerInfluenceFront(StrategyEventContext*, int32_t) {
  if (GetRealmPersonOfficer(GetPlayerOfficerIndex()) == nullptr) return;
  ClearInfluenceCampaign(PlayerInfluence());
}

void TakeSecondOfficerIntoPlayerInfluence(StrategyEventContext* context, int32_t) {
  ChangeOfficerInfluence(GetEventOfficerSlot(context, 1), PlayerInfluence(), kPositionJunior);
}

void PairFriendshipUpRunner(StrategyEventContext* context, int32_t) {
  // The slots are handled apart: an empty first slot does not keep the second from rising, and an
  // officer named in both rises twice.
  for (int32_t slot = 0; slot < 2; ++slot) {
    OfficerRecord* record = GetRealmOfficer(GetEventOfficerSlot(context, slot));
    if (record == nullptr) continue;
    record->live.rank = static_cast<uint8_t>(RaiseFriendshipStep(record->live.rank));
  }
}

void SetFriendshipFromParameter(StrategyEventContext* context, int32_t) {
  OfficerRecord* record = GetRealmOfficer(GetEventOfficerSlot(context, 0));
  const int32_t friendship = GetParameterAInt(kParamFriendshipFromEvent);
  // A parameter outside 1..10 is ignored rather than clamped, so 0 or 11 leaves the friendship as
  // it was.
  if (record != nullptr && friendship >= kEventFriendshipMin && friendship <= kEventFriendshipMax) {
    record->live.rank = static_cast<uint8_t>(friendship);
  }
}

void RetireOfficer1700(StrategyEventContext*, int32_t) {
  if (OfficerRecord* record = GetRealmOfficer(kRealmOfficer1700)) record->live.state = kStateRetired;
  // Reported and counted even when officer 1700 has no record; only the state change depends on
  // one.
  ReportAchievementEvent(kRetirementAchievement);
  GetRealmServices().countOfficer1700Retirement();
}

void PayGoldToPlayerSecondAmount(StrategyEventContext* context, int32_t) {
  if (CounterBlock* purse = GetPlayerPurse()) AddWithinPositiveMoney(&purse->counter1, GoldAmount(context));
}

void PayEventRewards(StrategyEventContext* context, int32_t) {
  const int32_t gold = GoldAmount(context);
  // The gold is paid in full to each of three places, not divided: 500 goes to the player's gold,
  // to counter1 and to counter2 alike, each up to its own limit.
  AddPlayerGold(gold);
  if (CounterBlock* purse = GetPlayerPurse()) {
    AddWithinPositiveMoney(&purse->counter1, gold);
    AddWithinPositiveMoney(&purse->counter2, gold);
  }
  AddCounterB(GetEventOfficerSlot(context, 0), CounterAmount(context));
}

void AcceptOfficerForCounter(StrategyEventContext* context, int32_t answer) {
  if (answer == 0) return;
  ChangeOfficerInfluence(GetEventOfficerSlot(context, 1), PlayerInfluence(), -1);
  const int32_t counter = GetParameterAInt(kParamAcceptedCounter);
  OfficerRecord* record = GetRealmOfficer(GetEventOfficerSlot(context, 0));
  // Overwrites counter B instead of adding to it, and leaves the running sum alone. A parameter
  // outside 0..999,999 is ignored.
  if (record != nullptr && counter >= 0 && counter <= kMoneyMax) record->live.counterB = static_cast<uint32_t>(counter);
}

void ReleaseSecondOfficer(StrategyEventContext* context, int32_t) {
  if (GetEventOfficerSlot(context, 1) >= 0) ReleaseOfficerFromInfluence(GetEventOfficerSlot(context, 1));
}

void MoveSecondOfficerToTargetInfluence(StrategyEventContext* context, int32_t) {
  ChangeOfficerInfluence(GetEventOfficerSlot(context, 1), context->targetInfluence, -1);
}

void AllyWithPlayerInfluence(StrategyEventContext* context, int32_t) {
  const int32_t main = GetEventOfficerSlot(context, 0);
  // The pact joins the player's influence with that of the officer in slot 1. The officer in slot
  // 0 only earns the merit, even when an influence record is missing and no pact is made.
  if (!IsOfficer(main) || !IsOfficer(GetEventOfficerSlot(context, 1))) return;
  const int32_t a = GetOfficerInfluence(GetEventOfficerSlot(context, 1));
  const int32_t b = PlayerInfluence();
  InfluenceRecord* recordA = GetRealmInfluence(a);
  InfluenceRecord* recordB = GetRealmInfluence(b);
  if (recordA != nullptr && recordB != nullptr) {
    const int8_t relation = static_cast<int8_t>(GetParameterAInt(kParamAllianceRelation));
    // Each influence stores its own view of the other, so both entries must be written for the
    // relation to hold on both sides. The parameter has to fit an int8_t.
    GetInfluenceRelation(recordB, a)->relation = relation;
    GetInfluenceRelation(recordA, b)->relation = relation;
    // Both sides look at the targets as they stood before either front
    // was cleared.
    const int32_t targetOfB = GetInfluenceLandByte(&recordB->state, 1);
    const int32_t targetOfA = GetInfluenceLandByte(&recordA->state, 1);
    // A campaign is dropped only if its target land is held by the new partner; one aimed at a
    // third influence goes on.
    if (IsRealmLand(targetOfB) && GetLandHolderInfluence(targetOfB) == a) ClearInfluenceCampaign(b);
    if (IsRealmLand(targetOfA) && GetLandHolderInfluence(targetOfA) == b) ClearInfluenceCampaign(a);
  }
  const int32_t merit = GetParameterAInt(kParamAllianceMerit);
  // The running sum takes the merit only while it stays below a million.
  if (OfficerRecord* record = GetRealmOfficer(main)) AddOfficerRunningSumWithin(&record->live.sumB, merit);
  // AddCounterB would add the merit to the running sum a second time, so only counter B is raised
  // here.
  AddCounterBOnly(main, merit);
}

void ApplyInfluenceEffectRow14(StrategyEventContext* context, int32_t) {
  const int32_t main = GetEventOfficerSlot(context, 0);
  if (!IsOfficer(main)) return;
  const EffectRow effect = ReadEffectRow(kRowInfluenceEffect);
  const int32_t influence = GetOfficerInfluence(main);
  int32_t lands[kRealmLandListRoom];
  const int32_t count = IsRealmInfluence(influence) ? ListLandsOfInfluence(influence, lands) : 0;
  for (int32_t i = 0; i < count; ++i) AddLandAdjustment(GetLandRecord(lands[i]), effect.landValueGain);
  AddBandInPlay(main, effect.bandGain);
  if (CounterBlock* purse = GetInfluencePurse(influence)) {
    AddMoney(&purse->counter0, -effect.cost[0]);
    AddMoney(&purse->counter2, -effect.cost[2]);
  }
}

void ApplyLandEffectRow24(StrategyEventContext* context, int32_t) {
  const int32_t main = GetEventOfficerSlot(context, 0);
  const int32_t land = GetEventOfficerSlot(context, kLandSlot);
  if (!IsOfficer(main) || !IsRealmLand(land)) return;
  const EffectRow effect = ReadEffectRow(kRowLandEffect);
  AddLandAdjustment(GetLandRecord(land), effect.landValueGain);
  AddBandInPlay(main, effect.bandGain);
  if (CounterBlock* purse = GetInfluencePurse(GetOfficerInfluence(main))) AddMoney(&purse->counter0, -effect.cost[0]);
}

void UsurpInfluence(StrategyEventContext* context, int32_t) {
  const int32_t usurper = GetEventOfficerSlot(context, 0);
  const int32_t ruler = GetEventOfficerSlot(context, 1);
  const int32_t overthrown = GetOfficerInfluence(ruler);
  if (!IsOfficer(usurper) || !IsOfficer(ruler) || !IsRealmInfluence(overthrown)) return;
  // Saved before the release and put back by SetOfficerLand, since leaving an influence may cost
  // the officer its land.
  const int32_t land = GetOfficerLand(usurper);
  // Taken before anyone moves: the officers who leave take their lands'
  // holders with them.
  int32_t lands[kRealmLandListRoom];
  const int32_t landCount = ListLandsOfInfluence(overthrown, lands);
  ReleaseOfficerFromInfluence(usurper);
  const int32_t founded = CreateInfluenceForOfficer(usurper);
  ChangeOfficerInfluence(usurper, founded, kPositionHead);
  SetOfficerLand(usurper, land);
  // With every record taken, making the new influence may have disbanded
  // the overthrown band and handed its record on: its officers are gone
  // already, and destroying it would destroy the new one.
  const bool overthrownLives = founded != overthrown;
  int32_t officers[kOfficerCount];
  const int32_t count = overthrownLives ? ListAllInfluenceOfficersInPlay(officers, overthrown) : 0;
  for (int32_t i = 0; i < count; ++i) {
    // The old ruler is not brought over. Bit 0 of the calendar's flag word, tested further down,
    // decides whether it also leaves play.
    if (officers[i] == ruler) continue;
    ReleaseOfficerFromInfluence(officers[i]);
    ChangeOfficerInfluence(officers[i], founded, -1);
  }
  // Handed over from the list saved at the start, and before the old influence is destroyed, so
  // that it no longer holds these lands by then.
  for (int32_t i = 0; i < landCount; ++i) SetLandHolder(lands[i], usurper);
  if (overthrownLives) DestroyInfluence(overthrown);
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  if (calendar != nullptr && (calendar->flagWord & 1u) != 0) RemoveOfficerFromPlay(ruler);
  AddBandInPlay(usurper, ReadEffectRow(kRowUsurpation).bandGain);
}

void SplitOffLandInfluence(StrategyEventContext* context, int32_t) {
  const int32_t founder = GetEventOfficerSlot(context, 0);
  const int32_t other = GetEventOfficerSlot(context, 1);
  if (!IsOfficer(founder) || !IsOfficer(other)) return;
  const int32_t parent = GetOfficerInfluence(other);
  const int32_t land = GetOfficerLand(founder);
  int32_t officers[kOfficerCount];
  // Listed while the founder is still a member, because the filter below needs the officers' lands
  // as they were before anyone left.
  int32_t count = ListAllInfluenceOfficersInPlay(officers, parent);
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Compacts in place, which works because kept never runs ahead of i. Officers in lands 3, 5, 3
    // with land 3 splitting off leave the first and the third.
    if (GetOfficerLand(officers[i]) == land) officers[kept++] = officers[i];
  }
  count = kept;
  ReleaseOfficerFromInfluence(founder);
  const int32_t founded = CreateInfluenceForOfficer(founder);
  ChangeOfficerInfluence(founder, founded, kPositionHead);
  SetOfficerLand(founder, land);
  SetLandHolder(land, founder);
  for (int32_t i = 0; i < count; ++i) {
    // The founder has moved already, and the officer in slot 1 stays with the parent even when its
    // land is the one splitting off.
    if (officers[i] == founder || officers[i] == other) continue;
    ReleaseOfficerFromInfluence(officers[i]);
    ChangeOfficerInfluence(officers[i], founded, -1);
  }
  SetInfluenceSecondRelation(parent, founded, GetParameterAInt(kParamSplitRelation));
  AddBandInPlay(founder, ReadEffectRow(kRowSplit).bandGain);
}

void RebelWithBattle(StrategyEventContext* context, int32_t) {
  const int32_t rebel = GetEventOfficerSlot(context, 0);
  if (!IsOfficer(rebel)) return;
  const int32_t land = GetOfficerLand(rebel);
  // Must be read before the move; afterwards the rebel's influence is the new one, and the purse
  // left behind could not be found through it. It stays -1 when the rebel has no person officer.
  const int32_t left = GetRealmPersonOfficer(rebel) != nullptr ? GetOfficerInfluence(rebel) : -1;
  const int32_t founded = CreateInfluenceForOfficer(rebel);
  ChangeOfficerInfluence(rebel, founded, kPositionBandRuler);
  if (IsRealmLand(land)) SetOfficerLand(rebel, land);
  SetOfficerPosition(rebel, kPositionBandRuler);
  for (int32_t slot = kFirstCompanionSlot; slot <= kLastCompanionSlot; ++slot) {
    const int32_t companion = GetEventOfficerSlot(context, slot);
    // The first empty slot ends the companions: with slots 2 and 3 filled and 4 empty, slots 5..7
    // are not looked at.
    if (!IsOfficer(companion)) break;
    ChangeOfficerInfluence(companion, founded, kPositionBandMember);
  }
  if (OfficerRecord* record = GetRealmOfficer(rebel)) {
    AddClampedScore(&record->live.score, ReadEffectRow(kRowUsurpation).bandGain);
    AddOfficerRank(&record->live.rank, GetParameterAInt(kParamRebelLevel), true);
  }
  // The rebels take their head-count share of the purse they leave; with
  // nobody counted on either side (or no new record) nothing moves.
  CounterBlock* from = GetInfluencePurse(left);
  CounterBlock* to = GetInfluencePurse(founded);
  // Counted after the companions have moved, so they belong to the rebels and not to the stayers.
  // Four rebels and twelve stayers give a share of 0.25, and a counter1 of 1,001 then yields 250,
  // the fraction being cut off.
  const int32_t rebels = CountInfluenceOfficers(founded);
  const int32_t stayers = CountInfluenceOfficers(left);
  if (from != nullptr && to != nullptr && from != to && rebels + stayers > 0) {
    const float share = static_cast<float>(rebels) / static_cast<float>(stayers + rebels);
    const int32_t taken = static_cast<int32_t>(static_cast<float>(from->counter1) * share);
    AddMoney(&to->counter1, taken);
    AddMoney(&from->counter1, -taken);
  }
  (void)PrepareEventBattle(rebel, GetEventOfficerSlot(context, 1));
}

void FoundInfluenceForPair(StrategyEventContext* context, int32_t) {
  const int32_t founder = GetEventOfficerSlot(context, 0);
  if (!IsOfficer(founder)) return;
  const int32_t founded = CreateInfluenceForOfficer(founder);
  // The founder moves in first, at position 7, so the new influence has its ruler before the
  // second officer joins.
  ChangeOfficerInfluence(founder, founded, kPositionBandRuler);
  ChangeOfficerInfluence(GetEventOfficerSlot(context, 1), founded, -1);
}

void GrantLandToMainOfficer(StrategyEventContext* context, int32_t) {
  const int32_t main = GetEventOfficerSlot(context, 0);
  const int32_t land = GetEventOfficerSlot(context, kLandSlot);
  OfficerRecord* record = GetRealmOfficer(main);
  if (record == nullptr) return;
  if (IsRealmLand(land)) {
    // The ruler is looked up before SetLandHolder, which would replace the very holder being
    // compared. With a ruler at 250, an officer at 149 costs the land 50 order, while one at 150
    // does not; without a ruler the limit is -100.
    const OfficerRecord* ruler = GetRealmOfficer(GetLandHolderRuler(land));
    const int32_t rulerBand = ruler != nullptr ? ruler->live.score : 0;
    if (record->live.score < rulerBand - kBandMarginBelowRuler) {
      AddLandAdjustment(GetLandRecord(land), kOrderFallOnPoorBand);
    }
    SetLandHolder(land, main);
  }
  SetOfficerPosition(main, kPositionHead);
  int32_t followers[kOfficerCount];
  // With the new head in place, the officers linked to it are set to position 6; linked officers
  // out of play are left as they are.
  const int32_t count = ListOfficersWithLinked(followers, main);
  for (int32_t i = 0; i < count; ++i) {
    if (IsOfficerInPlay(followers[i])) SetOfficerPosition(followers[i], kPositionJunior);
  }
}

void AnnexInfluenceOfSecondOfficer(StrategyEventContext* context, int32_t) {
  const int32_t main = GetEventOfficerSlot(context, 0);
  ApplySubmissionResult(GetOfficerInfluence(GetEventOfficerSlot(context, 1)), -1, GetOfficerInfluence(main), true);
  // The same parameter pays the merit in AllyWithPlayerInfluence, but here the running sum is not
  // raised.
  AddCounterBOnly(main, GetParameterAInt(kParamAllianceMerit));
}
