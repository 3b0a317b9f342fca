/*
 * Finds out for events 11 to 16 whether an officer approaches the player, and which one. A handler
 * tests the player's position and the state of his influence, builds a list of officers, narrows
 * it through filters that take the same array as source and target, and picks one from what is
 * left. Except in 11, the turn test comes after the pick, so the pick and any draw it makes also
 * happen on turns when nothing is offered. Moving that test would change the sequence of random
 * numbers.
 */
#include "game/realm/events/joining_events.h"

#include <cstdint>

#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/events/event_handler_steps.h"
#include "game/realm/events/officer_bond_lists.h"
#include "game/realm/events/service_offer_events.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_front_lists.h"
#include "game/realm/realm_land_lists.h"

namespace {

constexpr int32_t kParamLinkedFriendshipMost = 8;
constexpr int32_t kJoinParamFriendship = 10;
constexpr int32_t kJoinParamVirtue = 11;
constexpr int32_t kParamFreeFriendship = 29;
constexpr int32_t kJoinOfficersPerInfluence = 60;
constexpr int32_t kJoinLordPosition = 4;
constexpr int32_t kJoinFallenHolderPosition = 5;
constexpr int32_t kJoinVagabondPosition = 7;
constexpr int32_t kJoinFreePosition = 9;

bool IsJoinRulerPosition(int32_t position) { return position == 0 || position == 1; }

int32_t JoinPlayerVirtue() {
  const OfficerRecord* player = GetRealmOfficer(GetPlayerOfficerIndex());
  return player != nullptr ? player->live.score : 0;
}

// The player's virtue reaches parameter 11 (signed).
bool IsPlayerVirtuous() {
  // The record is tested apart from the value: JoinPlayerVirtue gives 0 without one, which could
  // pass a parameter of 0 or less.
  return GetRealmOfficer(GetPlayerOfficerIndex()) != nullptr && JoinPlayerVirtue() >= EventParameter(kJoinParamVirtue);
}

// How many of the five lord slots of the player's influence hold an officer.
int32_t CountFilledLordSlots() {
  const InfluenceRecord* influence = GetInfluenceRecord(GetInfluenceTable(), GetPlayerOfficerValue());
  if (influence == nullptr) return 0;
  int32_t filled = 0;
  for (const int16_t lord : influence->members) filled += IsOfficer(lord) ? 1 : 0;
  return filled;
}

// The lands the player's officer holds himself; none without one, so the
// lands held by nobody never count as his.
int32_t CountPlayerHeldLands() {
  int32_t held[kRealmLandListRoom];
  return ListLandsHeldBy(GetPlayerOfficerIndex(), held);
}

void Offer(StrategyEventContext* context, int32_t id, int32_t officer) {
  if (OfferStrategyEvent(GetOfficerPersonalValue(officer), context, id, false)) context->state.officerSlots[0] = officer;
}

// The active officers with friendship at least parameter `friendship`
// holding position 9.
int32_t ListFreeFriends(int32_t* list, int32_t friendship) {
  int32_t count = ListActiveOfficers(list);
  // `friendship` is a parameter number, not a level: event 11 passes 29 and event 12 passes 10.
  FilterOfficersByMinLevel(list, &count, EventParameter(friendship), list, count);
  FilterOfficersByPosition(list, &count, kJoinFreePosition, list, count);
  return count;
}

// The officers of the player's influence of negative virtue in
// `position`, the player left out, lowest virtue first; the favoured one
// or the first of them; -1 for none.
int32_t ChooseUnvirtuousMember(int32_t id, int32_t position) {
  int32_t list[kOfficerCount];
  int32_t count = ListActiveMembers(list, GetPlayerOfficerValue(), true, false);
  FilterOfficersWithNegativeVirtue(list, &count, list, count);
  FilterOfficersByPosition(list, &count, position, list, count);
  if (count == 0) return -1;
  // Sorted before the pick because list[0] is the fallback: of virtues -5, -40 and -12 it is the
  // officer at -40. An empty list must be turned away before this, or list[0] would be read unset.
  SortOfficersByVirtueAscending(list, count);
  const int32_t favoured = PickOfficerFavouringEvent(id, list, count);
  return favoured >= 0 ? favoured : list[0];
}

}  // namespace

void HandleStrategyEvent11(StrategyEventContext* context) {
  if (EventPlayerPosition() != kJoinFreePosition || !IsEventTurn(6, 3)) return;
  // Drawn before the candidates are known, so the number is used up even if nobody qualifies.
  if (EventDraw(2) != 0) return;
  int32_t list[kOfficerCount];
  int32_t count = ListFreeFriends(list, kParamFreeFriendship);
  // A free player holds position 9 himself and could pass the filters, so he is taken out here.
  // Event 12 needs no such step: its player holds position 7, which the filter for 9 drops.
  RemoveFromIndexList(list, &count, GetPlayerOfficerIndex());
  if (count == 0) return;
  Offer(context, 11, PickOfficerForEvent(11, list, count));
}

void HandleStrategyEvent12(StrategyEventContext* context) {
  if (EventPlayerPosition() != kJoinVagabondPosition || !IsPlayerVirtuous()) return;
  // With 59 officers the event can still come; at 60 it stops.
  if (CountInfluenceOfficers(GetPlayerOfficerValue()) >= kJoinOfficersPerInfluence) return;
  int32_t list[kOfficerCount];
  const int32_t count = ListFreeFriends(list, kJoinParamFriendship);
  if (count == 0) return;
  const int32_t chosen = PickOfficerForEvent(12, list, count);
  if (IsEventTurn(6, 3)) Offer(context, 12, chosen);
}

void HandleStrategyEvent13(StrategyEventContext* context) {
  if (!IsJoinRulerPosition(EventPlayerPosition()) || !IsPlayerVirtuous()) return;
  const int32_t influence = GetPlayerOfficerValue();
  int32_t lands[kLandCount];
  const int32_t landCount = ListLandsOfInfluence(influence, lands);
  int32_t list[kOfficerCount];
  int32_t count = ListActiveOfficers(list);
  FilterOfficersByLands(list, &count, list, count, lands, landCount);
  FilterOfficersByPosition(list, &count, kJoinVagabondPosition, list, count);
  if (count == 0) return;
  const int32_t chosen = PickOfficerForEvent(13, list, count);
  // Both influences together must stay below the limit of one.
  const int32_t joined = CountInfluenceOfficers(GetOfficerInfluence(chosen));
  // If the leader's influence has 12 officers, the player's may have at most 47: 59 together pass,
  // 60 do not.
  if (CountInfluenceOfficers(influence) >= kJoinOfficersPerInfluence - joined) return;
  if (IsEventTurn(6, 3)) Offer(context, 13, chosen);
}

void HandleStrategyEvent14(StrategyEventContext* context) {
  if (!IsJoinRulerPosition(EventPlayerPosition())) return;
  if (CountInfluenceOfficers(GetPlayerOfficerValue()) < 4) return;
  // At least one of the five lord slots must be open, and the player must hold two lands or more
  // in his own name; lands held by others in his influence do not count.
  if (CountFilledLordSlots() == kInfluenceMemberCount || CountPlayerHeldLands() < 2) return;
  const int32_t chosen = ChooseUnvirtuousMember(14, kJoinFallenHolderPosition);
  if (chosen >= 0 && IsEventTurn(12, 5)) Offer(context, 14, chosen);
}

void HandleStrategyEvent15(StrategyEventContext* context) {
  if (!IsJoinRulerPosition(EventPlayerPosition())) return;
  const int32_t influence = GetPlayerOfficerValue();
  // An officer already in the post ends the event. Candidates come from position 4, whereas event
  // 14 takes them from position 5.
  if (CountInfluenceOfficers(influence) < 5 || IsOfficer(GetInfluenceOfficer4(influence))) return;
  const int32_t chosen = ChooseUnvirtuousMember(15, kJoinLordPosition);
  if (chosen >= 0 && IsEventTurn(12, 5)) Offer(context, 15, chosen);
}

void HandleStrategyEvent16(StrategyEventContext* context) {
  const int32_t position = EventPlayerPosition();
  if (position != 5 && position != 6) return;
  const int32_t leader = GetOfficerLinkedOfficer(GetPlayerOfficerIndex());
  // The player's own leader must be at position 0 or 1, while the candidates' leaders must be
  // prefects. With no lord slot filled the search is skipped.
  if (!IsOfficer(leader) || !IsJoinRulerPosition(GetOfficerPosition(leader)) || CountFilledLordSlots() == 0) return;
  int32_t list[kOfficerCount];
  int32_t count = ListActiveMembers(list, GetPlayerOfficerValue(), false, false);
  FilterOfficersByMinLevel(list, &count, EventParameter(kJoinParamFriendship), list, count);
  if (count == 0) return;
  FilterOfficersWhoseLinkedOfficerIsPrefect(list, &count, list, count);
  if (count == 0) return;
  // An upper bound, where the filter on the officer himself was a lower one: he must be close to
  // the player and his leader must not.
  FilterOfficersByLinkedOfficerFriendshipAtMost(list, &count, EventParameter(kParamLinkedFriendshipMost), list, count);
  if (count == 0) return;
  // Friendliest first, so that the fallback list[0] is the officer closest to the player.
  SortOfficersByFriendshipDescending(list, count);
  const int32_t favoured = PickOfficerFavouringEvent(16, list, count);
  const int32_t chosen = favoured >= 0 ? favoured : list[0];
  const int32_t linked = GetOfficerLinkedOfficer(chosen);
  // Turns 4, 8 and 12 pass, 10 does not. The leader is checked because he goes into slot 1.
  if (!IsOfficer(linked) || EventTurn() % 4 != 0) return;
  if (!OfferStrategyEvent(GetOfficerPersonalValue(chosen), context, 16, false)) return;
  context->state.officerSlots[0] = chosen;
  context->state.officerSlots[1] = linked;
}
