/*
 * Tests whether an officer of the player's influence turns against it and offers the matching
 * event. The handlers share one shape: gather the influence's members, narrow that list, test the
 * turn or a draw, then pick one officer and write him into the context, through OfferDiscontent in
 * all but one. Nothing is kept between calls, so the context carries the whole result. The order
 * of the tests matters, because some steps draw at random: moving one across an early return
 * changes which draws are made.
 */
#include "game/realm/events/officer_discontent_events.h"

#include <cstdlib>

#include "game/data/state/counter_block.h"
#include "game/data/state/officer_record.h"
#include "game/realm/events/event_handler_steps.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_utility_routines.h"

namespace {

// Indexes for EventParameter, not the limits themselves; the limits are read when a handler runs.
constexpr int32_t kParamLowVirtue = 32;
constexpr int32_t kParamLeavingFriendship = 187;

constexpr int32_t kInfluenceRoom = 60;
constexpr int32_t kLeastOfficers = 3;
constexpr int32_t kFriendshipTop = 10;
constexpr int32_t kUnfriendly = 2;
constexpr int32_t kLordPosition = 4;

int32_t Player() { return GetPlayerOfficerIndex(); }

const OfficerRecord* Record(int32_t officer) { return GetRealmOfficer(officer); }
int32_t Virtue(int32_t officer) { return Record(officer) != nullptr ? Record(officer)->live.score : 0; }
int32_t Friendship(int32_t officer) { return Record(officer) != nullptr ? Record(officer)->live.rank : 0; }

// Offers `id` led by `officer`: slot 0 the player, slot 1 the officer, and
// the target word when `target` is an influence.
void OfferDiscontent(StrategyEventContext* context, int32_t id, int32_t officer, int32_t target) {
  // A refused offer returns before any write, so the slots and the target word keep what they
  // held. Callers without a target influence pass -1, which leaves the target word alone.
  if (!OfferStrategyEvent(GetOfficerPersonalValue(officer), context, id, false)) return;
  context->state.officerSlots[0] = Player();
  context->state.officerSlots[1] = officer;
  if (target >= 0) context->targetInfluence = target;
}

// The smallest influence other than `own` among those with a ruler
// 0..2102 and fewer than 60 officers: the only one of the fewest without
// a draw, else a pick among them; -1 when none.
int32_t SmallestOtherInfluence(int32_t own) {
  int32_t smallest[kRealmInfluenceCount];
  int32_t count = 0;
  int32_t least = kInfluenceRoom;
  for (int32_t i = 0; i < kRealmInfluenceCount; ++i) {
    if (i == own || !IsOfficer(GetInfluenceRuler(i))) continue;
    const int32_t officers = CountInfluenceOfficers(i);
    // Counts of 12, 9 and 9 run like this: 12 starts the list, the first 9 lowers the bar and
    // empties it, the second 9 joins, and the pick is between the last two.
    if (officers > least) continue;
    if (officers < least) {
      least = officers;
      count = 0;
    }
    // The bar starts at 60, so an influence with exactly 60 officers gets past both comparisons
    // above; this test is what keeps it out.
    if (officers < kInfluenceRoom) smallest[count++] = i;
  }
  return PickRandomFromList(smallest, count);
}

// The officers of L whose virtue runs against the ruler's the most; see
// the scan's rule below. `strict` adds the exclusions of event 267.
int32_t ScanOppositeVirtue(int32_t* best, const int32_t* list, int32_t count, int32_t ruler, bool strict) {
  const int32_t rulerVirtue = Virtue(ruler);
  const int32_t companion = GetSecondOfficer(GetRealmPlayerRecord());
  int32_t found = 0;
  int32_t most = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t officer = list[i];
    if (!IsOfficer(officer)) continue;
    const int32_t virtue = Virtue(officer);
    // Only opposite signs go on: -20 against a ruler's 35 passes, 20 against 35 does not, and a
    // virtue of 0 on either side opposes nothing.
    if (virtue == 0 || rulerVirtue == 0 || (virtue > 0) == (rulerVirtue > 0)) continue;
    const int32_t position = GetOfficerPosition(officer);
    if (position != 5 && position != 6 && position != 8) continue;
    if (strict && (IsPlayerPartnerOfficer(officer) || officer == companion || officer == kRealmOfficer1700)) {
      continue;
    }
    // Greater replaces the best, equal joins them.
    const int32_t size = std::abs(virtue);
    // Compares with `most` but leaves it unchanged; the caller raises the bar afterwards where it
    // should rise. With a bar of 30, a size of 40 empties the list and enters alone, 30 joins, and
    // 20 changes nothing.
    const auto weigh = [&] {
      if (size > most) found = 0;
      if (size >= most) best[found++] = officer;
    };
    const int32_t leader = GetOfficerLinkedOfficer(officer);
    if (leader == ruler) {
      // An officer who follows the ruler himself settles the scan; his
      // virtue is weighed but does not become the bar.
      weigh();
      // Members later in the list are not looked at, so the order of `list` affects the result. At
      // least one officer is returned here: either an earlier one set the bar, or this one beats
      // the initial 0.
      return found;
    }
    if (GetOfficerPosition(leader) != kLordPosition) continue;
    bool shared = false;
    // A leader other than the ruler counts only when another listed member follows him too. That
    // member may have any virtue or position, since only his link is compared.
    for (int32_t j = 0; j < count && !shared; ++j) {
      shared = j != i && GetOfficerLinkedOfficer(list[j]) == leader;
    }
    if (!shared) continue;
    weigh();
    if (size > most) most = size;
  }
  return found;
}

// Events 267 and 270: the player below the top, the ruler with a virtue,
// and the scan's officers among at least three members; the ruler, the
// members and the scan's result.
struct OppositeVirtue {
  // The arrays start without values; only the first memberCount and bestCount entries may be read.
  // Each member enters `best` at most once, so the two can share one capacity.
  int32_t members[kOfficerCount];
  int32_t memberCount = 0;
  int32_t best[kOfficerCount];
  int32_t bestCount = 0;
};
bool FindOppositeVirtue(OppositeVirtue* found, bool strict) {
  const int32_t position = EventPlayerPosition();
  if (position == 0 || position == 1) return false;
  const int32_t influence = GetPlayerOfficerValue();
  const int32_t ruler = GetInfluenceRuler(influence);
  if (!IsRealmInfluence(influence) || !IsOfficer(ruler) || Virtue(ruler) == 0) return false;
  // The scan reads this list both for its candidates and for the officers who share a leader, so
  // it must be filled first.
  found->memberCount = ListActiveMembers(found->members, influence, true, true);
  found->bestCount = ScanOppositeVirtue(found->best, found->members, found->memberCount, ruler, strict);
  return found->bestCount > 0 && found->memberCount >= kLeastOfficers;
}

// The second test drops turns divisible by 6: turn 12 fails, while turn 15 (15 % 6 = 3) depends on
// IsEventTurn alone.
bool IsOddThirdTurn() { return IsEventTurn(6, 3) && EventTurn() % 6 != 0; }

// Events 269 and 272: a top player whose virtue is low enough, with at
// least three officers beyond the player's circle (an unsigned count, so
// a larger circle passes too).
bool HasLowVirtueRule() {
  const int32_t position = EventPlayerPosition();
  if (position != 0 && position != 1) return false;
  if (Virtue(Player()) > EventParameter(kParamLowVirtue)) return false;
  // With 8 officers and a circle of 5 the difference is 3 and passes; 7 and 5 give 2 and fail; 4
  // and 6 give -2, which wraps to 4294967294 and passes.
  const auto others =
      static_cast<uint32_t>(CountInfluenceOfficers(GetPlayerOfficerValue()) - CountPlayerCircleInPlay());
  return others >= static_cast<uint32_t>(kLeastOfficers);
}

}  // namespace

void HandleStrategyEvent267(StrategyEventContext* context) {
  OppositeVirtue found;
  if (!FindOppositeVirtue(&found, true) || !IsEventTurn(6, 6)) return;
  OfferDiscontent(context, 267, PickOfficerForEvent(267, found.best, found.bestCount), -1);
}

void HandleStrategyEvent270(StrategyEventContext* context) {
  OppositeVirtue found;
  if (!FindOppositeVirtue(&found, false)) return;
  // Finding the target may draw among equally small influences, and it comes before the turn test,
  // so that draw is made even on turns when the event cannot be offered.
  const int32_t target = SmallestOtherInfluence(GetPlayerOfficerValue());
  if (target < 0 || !IsOddThirdTurn()) return;
  OfferDiscontent(context, 270, PickOfficerForEvent(270, found.best, found.bestCount), target);
}

void HandleStrategyEvent268(StrategyEventContext* context) {
  const int32_t influence = GetOfficerInfluence(Player());
  if (!IsRealmInfluence(influence)) return;
  int32_t members[kOfficerCount];
  int32_t count = ListActiveMembers(members, influence, true, true);
  FilterOfficersByLand(members, &count, GetPlayerLand(), members, count);
  int32_t kept = 0;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t position = GetOfficerPosition(members[i]);
    // Compacts in place: `kept` never runs ahead of `i`, so no unread entry is overwritten.
    if (position != 1 && position != 2 && position != 3 && position != 7) members[kept++] = members[i];
  }
  count = kept;
  const CounterBlock* purse = GetInfluencePurse(influence);
  // A missing purse counts as no funds and so takes the looser path below.
  const int32_t funds = purse != nullptr ? purse->counter2 : 0;
  // Funds decide how strict the event is. With money in the purse, only members at or below the
  // friendship bar stay, and the position, turn and draw tests further down apply too. Without
  // money, all of that is skipped and every member left can be picked.
  if (funds > 0) {
    const int32_t bar = EventParameter(kParamLeavingFriendship);
    kept = 0;
    for (int32_t i = 0; i < count; ++i) {
      if (Friendship(members[i]) <= bar) members[kept++] = members[i];
    }
    count = kept;
  }
  // The candidates come from the player's land alone, but the minimum of three is counted over the
  // whole influence.
  if (count == 0 || CountInfluenceOfficers(influence) < kLeastOfficers) return;
  if (funds > 0) {
    const int32_t position = EventPlayerPosition();
    // The draw stands last, so it is made only when position and turn already fit.
    if (position < 1 || position > 3 || !IsEventTurn(6, 6) || EventDraw(3) != 0) return;
  }
  OfferDiscontent(context, 268, PickOfficerForEvent(268, members, count), -1);
}

void HandleStrategyEvent269(StrategyEventContext* context) {
  if (!HasLowVirtueRule() || !IsEventTurn(6, 6)) return;
  int32_t members[kOfficerCount];
  const int32_t count = ListActiveMembers(members, GetPlayerOfficerValue(), true, true);
  if (count == 0) return;
  OfferDiscontent(context, 269, PickOfficerForEvent(269, members, count), -1);
}

void HandleStrategyEvent272(StrategyEventContext* context) {
  if (!HasLowVirtueRule()) return;
  const int32_t influence = GetPlayerOfficerValue();
  int32_t members[kOfficerCount];
  int32_t count = ListActiveMembers(members, influence, true, true);
  // Starting at 10 caps the search: if no member is below 10, the bar stays there and the filter
  // gets 11.
  int32_t least = kFriendshipTop;
  for (int32_t i = 0; i < count; ++i) {
    if (Friendship(members[i]) < least) least = Friendship(members[i]);
  }
  // The limit is one above the minimum so that those at the minimum stay: friendships 7, 4 and 4
  // give a limit of 5 and leave the two officers at 4.
  FilterOfficersByFriendshipBelow(members, &count, least + 1, members, count);
  if (count == 0) return;
  const int32_t target = SmallestOtherInfluence(influence);
  if (target < 0 || !IsOddThirdTurn()) return;
  OfferDiscontent(context, 272, PickOfficerForEvent(272, members, count), target);
}

void HandleStrategyEvent271(StrategyEventContext* context) {
  if (EventPlayerPosition() != 1) return;
  const int32_t influence = GetPlayerOfficerValue();
  int32_t nearby[kOfficerCount];
  int32_t count = ListActiveMembers(nearby, influence, true, false);
  FilterOfficersByLand(nearby, &count, GetPlayerLand(), nearby, count);
  FilterOfficersByFriendshipBelow(nearby, &count, kUnfriendly, nearby, count);
  int32_t fifth[kOfficerCount];
  int32_t sixth[kOfficerCount];
  int32_t fifthCount = 0;
  int32_t sixthCount = 0;
  FilterOfficersByPosition(fifth, &fifthCount, 5, nearby, count);
  FilterOfficersByPosition(sixth, &sixthCount, 6, nearby, count);
  int32_t subordinates[kOfficerListCapacity];
  // Positions 5 and 6 are filtered separately from the same source and joined. From here `count`
  // is the size of `subordinates` and no longer belongs to `nearby`.
  JoinOfficerLists(fifth, fifthCount, sixth, sixthCount, subordinates, &count);
  FilterOutPlayerCircle(subordinates, &count);
  FilterOfficersLinkedTo(subordinates, &count, Player(), subordinates, count);
  if (count == 0 || CountInfluenceOfficers(influence) < kLeastOfficers) return;
  const int32_t target = SmallestOtherInfluence(influence);
  if (target < 0 || !IsOddThirdTurn() || EventDraw(3) != 0) return;
  OfferDiscontent(context, 271, PickOfficerForEvent(271, subordinates, count), target);
}

void HandleStrategyEvent273(StrategyEventContext* context) {
  if (EventPlayerPosition() != 1) return;
  int32_t members[kOfficerCount];
  int32_t count = ListActiveMembers(members, GetPlayerOfficerValue(), true, false);
  FilterOfficersByFriendshipBelow(members, &count, kUnfriendly, members, count);
  // No turn test guards this event; a draw of 0 out of five is the only brake, and it is made only
  // when there are candidates.
  if (count == 0 || EventDraw(5) != 0) return;
  const int32_t officer = PickOfficerForEvent(273, members, count);
  if (!OfferStrategyEvent(GetOfficerPersonalValue(officer), context, 273, false)) return;
  // Written here and not through OfferDiscontent because the slots are the other way round: the
  // officer first, the player second.
  context->state.officerSlots[0] = officer;
  context->state.officerSlots[1] = Player();
}
