#pragma once
// The small steps the strategy-event handlers are written in: the realm
// parameters, the draws and chances on the shared generator, and the few
// realm values nearly every handler reads.
//
// A draw steps the shared generator once, also when its result decides
// nothing further; a handler draws only where its rule tests a chance, so
// the order of these calls is part of each rule.
//
// Threads: the thread that steps the residence.

#include <cstdint>

#include "engine/core/shared_random.h"
#include "game/data/state/master_data_load.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_officer_lists.h"

// Parameter n: trunc(entry n / 1000), the quotient rounded to single
// precision first; ratio n the quotient itself.
inline int32_t EventParameter(int32_t n) { return GetParameterAInt(n); }
inline float EventRatio(int32_t n) { return GetParameterA(n); }

// Draw mod n: one step, (x >> 16) mod n. A modulus of 0 or less still
// steps and reads 0.
inline uint32_t EventDraw(int32_t n) {
  const uint32_t x = NextRandom();
  return n > 0 ? x % static_cast<uint32_t>(n) : 0u;
}
// A chance of p percent: one draw mod 100 below p as unsigned numbers, so
// a negative p always succeeds.
inline bool EventChance(int32_t p) { return EventDraw(100) < static_cast<uint32_t>(p); }

// The calendar's turn counter; 0 without the calendar.
inline uint32_t EventTurn() {
  const RealmCalendarBlock* calendar = GetRealmCalendarBlock();
  return calendar != nullptr ? calendar->monthCount : 0u;
}
// The turn is at least `least` and a multiple of `every`.
inline bool IsEventTurn(uint32_t least, uint32_t every) {
  const uint32_t turn = EventTurn();
  return turn >= least && turn % every == 0;
}
// The position of the player's officer; -1 without one.
inline int32_t EventPlayerPosition() { return GetOfficerPosition(GetPlayerOfficerIndex()); }
// The member whose way of life favours event `id`, else a plain pick; -1
// for an empty list.
inline int32_t PickOfficerForEvent(int32_t id, const int32_t* list, int32_t count) {
  const int32_t favoured = PickOfficerFavouringEvent(id, list, count);
  return favoured >= 0 ? favoured : PickRandomFromList(list, count);
}

// The active officers of `influence` into `out` (room for every officer),
// without the player's officer and without the player's circle when asked;
// their count.
inline int32_t ListActiveMembers(int32_t* out, int32_t influence, bool withoutPlayer, bool withoutCircle) {
  int32_t count = ListActiveOfficers(out);
  FilterOfficersByInfluence(out, &count, influence, out, count);
  if (withoutPlayer) RemoveFromIndexList(out, &count, GetPlayerOfficerIndex());
  if (withoutCircle) FilterOutPlayerCircle(out, &count);
  return count;
}
