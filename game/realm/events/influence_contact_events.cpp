/*
 * Decides, for the current turn, whether events 0, 96, 101, 204 and 205 are offered to the player.
 * Each handler returns at the first gate that fails, and the slots and the amount are written only
 * after OfferStrategyEvent has returned true. Events 96 and 101 share one path: list the eligible
 * influences, draw one, then find the officer who speaks for it. Events 204 and 205 share one
 * check of the scenario setting, and 205 can come only once 204 has happened.
 */
#include "game/realm/events/influence_contact_events.h"

#include <algorithm>

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/events/event_handler_steps.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_campaigns.h"
#include "game/realm/realm_officer_filters.h"

namespace {

constexpr int32_t kParamClaimPurse = 39;
constexpr int32_t kParamClaimShare = 226;
constexpr int32_t kPurseLimit = 999999;
constexpr int32_t kClaimStep = 10;

// The officers and lands of the scenario events 204 and 205.
constexpr int32_t kRulerA = 4;
constexpr int32_t kRulerB = 36;
constexpr int32_t kOfficerOfB = 241;
constexpr int32_t kSecondOfficerOfB = 258;  // event 204 only
constexpr int32_t kOfficerOfA = 11;
constexpr int32_t kLandOfB = 1;
constexpr int32_t kLandOfRulerA = 7;
constexpr int32_t kLastScenario = 4;
constexpr int32_t kScenarioFirstTurn = 6;

bool IsPosition013(int32_t position) { return position == 0 || position == 1 || position == 3; }

// The holder influence of influence `influence`'s campaign target land.
int32_t CampaignTargetHolder(int32_t influence) { return GetLandHolderInfluence(GetInfluenceCampaignLand(influence)); }

// The influences that may send an officer to or claim from influence P
// (X the holder influence of P's own campaign target), ascending.
int32_t ListContactInfluences(int32_t* out, int32_t p, bool testPact) {
  // Campaign targets rule influences out in both directions: the holder of P's target, and those
  // whose own target is held by P. One entry per influence at most is written, so `out` needs room
  // for kRealmInfluenceCount.
  const int32_t x = CampaignTargetHolder(p);
  int32_t count = 0;
  for (int32_t i = 0; i < kRealmInfluenceCount; ++i) {
    if (i == p || i == x || CampaignTargetHolder(i) == p) continue;
    // Only event 96 asks for this test. P is checked first so that the alliance term is looked up
    // for a realm influence only.
    if (testPact && IsRealmInfluence(p) && GetInfluenceAllianceTerm(i, p) != 0) continue;
    out[count++] = i;
  }
  return count;
}

// The influence's position-3 officer, else its ruler; -1 when neither is
// an officer.
int32_t Envoy(int32_t influence) {
  const int32_t third = GetInfluenceOfficer4(influence);
  if (IsOfficer(third)) return third;
  const int32_t ruler = GetInfluenceRuler(influence);
  return IsOfficer(ruler) ? ruler : -1;
}

bool InPlayIn(int32_t officer, int32_t influence) {
  return IsOfficerInPlay(officer) && GetOfficerInfluence(officer) == influence;
}

// The arrangement events 204 and 205 need, tested in order.
bool HoldsScenarioArrangement(bool first) {
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  const RealmPlayerRecord* record = GetRealmPlayerRecord();
  if (calendar == nullptr || record == nullptr) return false;
  // Read as signed 16 bits, so a stored 0xFFFF becomes -1 and fails the range test below.
  const int32_t scenario = static_cast<int16_t>(calendar->word3868);
  if (scenario < 0 || scenario > kLastScenario) return false;
  if (!first && !HasStrategyEventHappened(204)) return false;
  if (record->resources.count == 0 || EventTurn() < kScenarioFirstTurn) return false;
  const int32_t player = GetRealmPlayerOfficer(record);
  // The player may not be one of the officers the event is about. Officer 258 is barred for 204
  // alone, so the player may be him in 205.
  for (const int32_t excluded : {kRulerB, kOfficerOfB, kRulerA, kOfficerOfA}) {
    if (player == excluded) return false;
  }
  if (first && player == kSecondOfficerOfB) return false;
  const int32_t a = GetRuledInfluence(kRulerA);
  if (!IsRealmInfluence(a) || GetOfficerInfluence(player) != a) return false;
  const int32_t b = GetRuledInfluence(kRulerB);
  if (!IsRealmInfluence(b) || GetInfluenceRuler(b) != kRulerB) return false;
  // Land 1 need only belong to influence b, but land 7 must be held by officer 4 in person.
  if (GetLandHolderInfluence(kLandOfB) != b || GetLandHolder(kLandOfRulerA) != kRulerA) return false;
  if (!InPlayIn(kOfficerOfB, b) || (first && !InPlayIn(kSecondOfficerOfB, b))) return false;
  if (!InPlayIn(kOfficerOfA, a)) return false;
  return GetInfluenceAllianceTerm(b, a) == 0;
}

void OfferScenarioEvent(StrategyEventContext* context, int32_t id, int32_t first, int32_t second) {
  if (!OfferStrategyEvent(-1, context, id, false)) return;
  context->state.officerSlots[0] = first;
  context->state.officerSlots[1] = second;
}

}  // namespace

void HandleStrategyEvent0(StrategyEventContext* context) {
  const int32_t player = GetPlayerOfficerIndex();
  const int32_t influence = GetOfficerInfluence(player);
  if (!IsOfficer(player) || !IsRealmInfluence(influence)) return;
  // An exact match: once the stored turn has passed, the event is not made up for later.
  if (GetRealmInfluence(influence)->state.counts[0] != EventTurn()) return;
  const int32_t position = EventPlayerPosition();
  if (position == 0 || position == 1) return;
  OfferStrategyEvent(-1, context, 0, false);
}

void HandleStrategyEvent96(StrategyEventContext* context) {
  if (!IsPosition013(EventPlayerPosition())) return;
  int32_t candidates[kRealmInfluenceCount];
  const int32_t count = ListContactInfluences(candidates, GetPlayerOfficerValue(), true);
  if (count == 0 || !IsEventTurn(8, 4)) return;
  // The pick comes after the turn test, so other turns make no draw here. If the drawn influence
  // has no envoy, the event lapses for this turn and no other candidate is tried.
  const int32_t envoy = Envoy(PickRandomFromList(candidates, count));
  if (envoy < 0) return;
  if (OfferStrategyEvent(GetOfficerPersonalValue(envoy), context, 96, false)) context->state.officerSlots[0] = envoy;
}

void HandleStrategyEvent101(StrategyEventContext* context) {
  if (!IsPosition013(EventPlayerPosition())) return;
  const CounterBlock* purse = GetPlayerPurse();
  const int32_t least = EventParameter(kParamClaimPurse);
  if (purse == nullptr || purse->counter0 < least || purse->counter1 < least || purse->counter2 < least) return;
  int32_t candidates[kRealmInfluenceCount];
  const int32_t count = ListContactInfluences(candidates, GetPlayerOfficerValue(), false);
  if (count == 0 || !IsEventTurn(8, 4)) return;
  const int32_t envoy = Envoy(PickRandomFromList(candidates, count));
  if (envoy < 0) return;
  const int32_t smallest = std::min({kPurseLimit, purse->counter0, purse->counter1, purse->counter2});
  // The smallest of the three counters, capped at 999999, sets the claim; a float holds that cap
  // exactly. If the ratio were 0.25, a smallest counter of 1239 would give 309, cut to 300 by the
  // next line.
  int32_t amount = static_cast<int32_t>(static_cast<float>(smallest) * EventRatio(kParamClaimShare));
  amount -= amount % kClaimStep;
  // A share below 10 has been cut to 0, which ends the event before anything is offered.
  if (amount <= 0) return;
  if (!OfferStrategyEvent(GetOfficerPersonalValue(envoy), context, 101, false)) return;
  context->state.officerSlots[0] = envoy;
  context->state.goldAmount = amount;
}

void HandleStrategyEvent204(StrategyEventContext* context) {
  if (HoldsScenarioArrangement(true)) OfferScenarioEvent(context, 204, kSecondOfficerOfB, kRulerA);
}

void HandleStrategyEvent205(StrategyEventContext* context) {
  if (HoldsScenarioArrangement(false)) OfferScenarioEvent(context, 205, kRulerA, kRulerB);
}
