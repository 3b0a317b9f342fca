/*
 * Decides when the events around the player and his companion are offered and which officers they
 * name. The shared clock is the turn stamp of the bond: each handler requires a number of turns,
 * read from an event parameter, to have passed since it. Event 22 and the pair events divide the
 * companions between them, a listed pair going to its own event and others to 22; 21 waits until
 * one of these has happened. The handlers write officer slots after an accepted offer, so they
 * leave them alone when it is refused.
 */
#include "game/realm/events/companion_events.h"

#include "game/data/state/officer_record.h"
#include "game/realm/events/event_handler_steps.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"

namespace {

// These four are indices handed to EventParameter; the friendship threshold and the turn counts
// are the values found there.
constexpr int32_t kParamBondFriendship = 10;
constexpr int32_t kParamBondTurns = 43;
constexpr int32_t kParamFollowUpTurns = 44;
constexpr int32_t kParamPresentTurns = 45;
constexpr int32_t kFirstBondEvent = 22;
constexpr int32_t kLastBondEvent = 31;
constexpr int32_t kPresentEvent = 34;
constexpr int32_t kPresentAbsentEvent = 35;
constexpr uint8_t kAbsentState = 255;

struct OfficerPair {
  int32_t event;
  int32_t a;
  int32_t b;
};
// The rows must stay in event order without gaps, because PairEvent finds its row by subtraction:
// event 27 is row 27 - 23 = 4, officers 14 and 7.
constexpr OfficerPair kPairs[] = {
    {23, 22, 38}, {24, 28, 43}, {25, 5, 39},  {26, 29, 57}, {27, 14, 7},
    {28, 13, 40}, {29, 2, 76},  {30, 47, 49}, {31, 41, 59},
};

int32_t Player() { return GetRealmPlayerOfficer(GetRealmPlayerRecord()); }
int32_t Companion() { return GetSecondOfficer(GetRealmPlayerRecord()); }

bool IsOfficer1700Absent() {
  const OfficerRecord* record = GetRealmOfficer(kRealmOfficer1700);
  // The cast makes a state of -1 in a signed byte equal to 255. A missing record does not count as
  // absent.
  return record != nullptr && static_cast<uint8_t>(record->live.state) == kAbsentState;
}

// The stamp is set and `turns` have passed since it (unsigned).
bool HasBondLasted(int32_t parameter) {
  const auto stamp = static_cast<uint32_t>(GetCompanionTurnStamp());
  // A stamp of 0 means no bond and never passes. With stamp 100 and a parameter of 12 the answer
  // is true from turn 112 on.
  return stamp != 0 && stamp + static_cast<uint32_t>(EventParameter(parameter)) <= EventTurn();
}

// The companion is in play with friendship at least parameter 10 and the
// bond has lasted parameter `turns` turns.
bool HoldsBond(int32_t turns) {
  const int32_t companion = Companion();
  if (!IsOfficer(companion) || !IsOfficerInPlay(companion)) return false;
  // The comparison is unsigned, so a negative parameter would become a huge threshold that keeps
  // the bond from counting.
  if (GetRealmOfficer(companion)->live.rank < static_cast<uint32_t>(EventParameter(kParamBondFriendship))) {
    return false;
  }
  return HasBondLasted(turns);
}

// Either of the two may be the player: the row {22, 38} also fits player 38 with companion 22.
bool IsPair(const OfficerPair& pair, int32_t x, int32_t y) {
  return (pair.a == x && pair.b == y) || (pair.a == y && pair.b == x);
}

// Event 22 uses this to stay out of the way of the pair events.
bool IsAnySpecialPair(int32_t x, int32_t y) {
  for (const OfficerPair& pair : kPairs) {
    if (IsPair(pair, x, y)) return true;
  }
  return false;
}

void OfferBond(StrategyEventContext* context, int32_t id) {
  if (!OfferStrategyEvent(-1, context, id, false)) return;
  context->state.officerSlots[0] = Player();
  context->state.officerSlots[1] = Companion();
}

// `id` must be one of the events in kPairs, since it is turned into an index without a range
// check. An event that has happened is not offered again.
void PairEvent(StrategyEventContext* context, int32_t id) {
  if (HasStrategyEventHappened(id) || !HoldsBond(kParamBondTurns)) return;
  const OfficerPair& pair = kPairs[id - kPairs[0].event];
  if (IsPair(pair, Player(), Companion())) OfferBond(context, id);
}

}  // namespace

int32_t GetCompanionTurnStamp() {
  const RealmPlayerRecord* player = GetRealmPlayerRecord();
  return player != nullptr ? player->player.valueA : 0;
}

void HandleStrategyEvent21(StrategyEventContext* context) {
  bool followed = false;
  // The loop ends at the first event of 22 to 31 found to have happened; one is enough.
  for (int32_t id = kFirstBondEvent; id <= kLastBondEvent && !followed; ++id) followed = HasStrategyEventHappened(id);
  if (!followed || !IsOfficer1700Absent()) return;
  const int32_t companion = Companion();
  // Friendship is not asked for here, unlike in HoldsBond; being in play and the elapsed turns
  // suffice.
  if (!IsOfficer(companion) || !IsOfficerInPlay(companion) || !HasBondLasted(kParamFollowUpTurns)) return;
  if (OfferStrategyEvent(-1, context, 21, false)) context->state.officerSlots[0] = GetPlayerOfficerIndex();
}

void HandleStrategyEvent22(StrategyEventContext* context) {
  if (HasStrategyEventHappened(22) || !HoldsBond(kParamBondTurns)) return;
  if (!IsAnySpecialPair(Player(), Companion())) OfferBond(context, 22);
}

// A handler receives the context alone, so each of these nine supplies its own event id, which
// selects both the history test and the pair.
void HandleStrategyEvent23(StrategyEventContext* context) { PairEvent(context, 23); }
void HandleStrategyEvent24(StrategyEventContext* context) { PairEvent(context, 24); }
void HandleStrategyEvent25(StrategyEventContext* context) { PairEvent(context, 25); }
void HandleStrategyEvent26(StrategyEventContext* context) { PairEvent(context, 26); }
void HandleStrategyEvent27(StrategyEventContext* context) { PairEvent(context, 27); }
void HandleStrategyEvent28(StrategyEventContext* context) { PairEvent(context, 28); }
void HandleStrategyEvent29(StrategyEventContext* context) { PairEvent(context, 29); }
void HandleStrategyEvent30(StrategyEventContext* context) { PairEvent(context, 30); }
void HandleStrategyEvent31(StrategyEventContext* context) { PairEvent(context, 31); }

void HandleStrategyEvent34(StrategyEventContext* context) {
  // Once 35 has happened this handler offers nothing more; whether 34 has happened is not asked.
  if (HasStrategyEventHappened(kPresentAbsentEvent)) return;
  const OfficerRecord* officer1700 = GetRealmOfficer(kRealmOfficer1700);
  // The reverse of the condition for event 21: officer 1700 needs a record and a state other than
  // 255.
  if (officer1700 == nullptr || static_cast<uint8_t>(officer1700->live.state) == kAbsentState) return;
  if (!HasBondLasted(kParamPresentTurns)) return;
  const int32_t companion = Companion();
  if (!IsOfficer(companion)) return;
  // A companion who is a valid officer but out of play selects 35 instead of ending the handler,
  // and is still named in slot 1.
  const bool present = GetRealmOfficer(companion) != nullptr && IsOfficerInPlay(companion);
  if (!OfferStrategyEvent(-1, context, present ? kPresentEvent : kPresentAbsentEvent, false)) return;
  context->state.officerSlots[0] = GetPlayerOfficerIndex();
  context->state.officerSlots[1] = companion;
  context->state.officerSlots[2] = kRealmOfficer1700;
}
