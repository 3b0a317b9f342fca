/*
 * Picks an officer from outside the player's influence for strategy events 3 to 10 and puts him
 * into event slot 0 once the event is accepted. Events 7 to 10 need a player in position 5 or 6,
 * events 3 to 6 one in position 9. The handlers share one path: check the player, list active
 * officers by friendship and position, narrow the list, shuffle it and offer its first entry. The
 * list is a local array filtered in place, its count carried beside it. The filters and two sorts
 * can also be called from outside.
 */
#include "game/realm/events/service_offer_events.h"

#include <cstdint>

#include "engine/core/math/scalar_math.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/events/event_handler_steps.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_front_lists.h"
#include "game/realm/realm_land_lists.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_officer_lists.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kServiceLandRoom = 24;
// Reached at 60 officers in play: an influence with 59 keeps its candidate in
// DropLastFullInfluence.
constexpr int32_t kFullInfluence = 60;
constexpr uint32_t kServiceFirstTurn = 4;
constexpr uint32_t kServiceTurnStep = 2;
constexpr int32_t kUnpostedPlayer = 9;
// Positions asked of the candidate, not of the player: events 4, 5, 6, 8, 9 and 10 look for 0 or
// 1, events 3 and 7 for 2 to 5.
constexpr int32_t kRulerPositions[] = {0, 1};
constexpr int32_t kOfficerPositions[] = {2, 3, 4, 5};

// The listed officer's influence record when its influence byte is 0..39.
const InfluenceRecord* ServedInfluence(const OfficerRecord& record) {
  return GetRealmInfluence(record.live.influence);
}

// Ratio p times ratio q in single precision, truncated toward zero; kept
// inside the 32-bit range, so a parameter file out of all measure cannot
// make the conversion undefined.
int32_t ProductThreshold(int32_t p, int32_t q) {
  // Ratios of 1.5 and 333 multiply to 499.5 and give 499, so a merit of 499 already meets the
  // threshold.
  return hxgl::SaturateToInt(EventRatio(p) * EventRatio(q));
}

// The five merit counters of an officer, read as signed 32-bit numbers.
struct Merit {
  int32_t total;
  int32_t counterA;
  int32_t counterB;
  // The tallies are the record's running sums sumA and sumB. Events 4 to 6 judge by them together
  // with the total, events 8 to 10 by the two counters.
  int32_t tallyA;
  int32_t tallyB;
};

Merit MeritOf(const OfficerRecord& record) {
  return {static_cast<int32_t>(record.live.total), static_cast<int32_t>(record.live.counterA),
          static_cast<int32_t>(record.live.counterB), static_cast<int32_t>(record.live.sumA),
          static_cast<int32_t>(record.live.sumB)};
}

// The sum of two counters without a 32-bit overflow.
int64_t Sum(int32_t a, int32_t b) { return static_cast<int64_t>(a) + b; }

// The player's officer record; null without the realm player record or
// for an officer outside 0..2102.
const OfficerRecord* PlayerOfficer() {
  if (GetRealmPlayerRecord() == nullptr) return nullptr;
  return GetRealmOfficer(GetPlayerOfficerIndex());
}

// The active officers outside the player's influence with friendship at
// least parameter `friendship` and one of the positions; their count.
int32_t ListServiceCandidates(int32_t* out, int32_t friendship, const int32_t* positions, int32_t positionCount) {
  // The array needs room for kOfficerCount ids, because the whole active list is written before
  // anything is dropped. `friendship` is a row number for EventParameter and not a level: 10 means
  // the level stored in row 10.
  int32_t count = ListActiveOfficers(out);
  ExcludeOfficersOfInfluence(out, &count, GetPlayerOfficerValue(), out, count);
  FilterOfficersByMinLevel(out, &count, EventParameter(friendship), out, count);
  FilterOfficersByPositions(out, &count, positions, positionCount, out, count);
  return count;
}

// The post filters of the events.
enum class Post { kStrategist, kMarshal, kLord, kAny };

void FilterByPost(int32_t* list, int32_t* count, Post post) {
  switch (post) {
    case Post::kStrategist:
      return FilterOfficersOfInfluenceWithoutStrategist(list, count, list, *count);
    case Post::kMarshal:
      return FilterOfficersOfInfluenceWithoutMarshal(list, count, list, *count);
    case Post::kLord:
      // A lord's post asks two things: the candidate himself holds at least two lands, and his
      // influence still has an unfilled lord entry.
      FilterOfficersHoldingTwoLands(list, count, list, *count);
      return FilterOfficersOfInfluenceWithFreePost(list, count, list, *count);
    case Post::kAny:
      return;
  }
}

void OfferService(StrategyEventContext* context, int32_t id, int32_t ruler) {
  if (!IsOfficer(ruler)) return;
  // The slot is written after the event is accepted, so a declined offer leaves slot 0 as it was.
  if (OfferStrategyEvent(GetOfficerPersonalValue(ruler), context, id, false)) context->state.officerSlots[0] = ruler;
}

// -------------------------------------------- a player in position 5 or 6

bool PassesPostedMerit(int32_t id, const Merit& m) {
  // Event 10 looks at counter B, event 9 at counter A and event 8 at their sum, widened so that
  // two large counters cannot wrap into a negative number.
  switch (id) {
    case 10:
      return m.counterB >= ProductThreshold(144, 36);
    case 9:
      return m.counterA >= ProductThreshold(145, 35);
    case 8:
      return Sum(m.counterA, m.counterB) >= ProductThreshold(143, 37);
    default:
      // Event 7 takes a band of the total with its upper end left out. With thresholds of 300 and
      // 500, totals of 300 and 499 pass and 500 does not. The upper end is the product event 8
      // uses for its counter sum.
      return ProductThreshold(142, 38) <= m.total && m.total < ProductThreshold(143, 37);
  }
}

void OfferServiceToPostedPlayer(StrategyEventContext* context, int32_t id, int32_t friendship, Post post) {
  const OfficerRecord* player = PlayerOfficer();
  if (player == nullptr) return;
  const int32_t position = player->live.officerClass;
  if ((position != 5 && position != 6) || !PassesPostedMerit(id, MeritOf(*player))) return;
  int32_t list[kOfficerCount];
  // Event 7, which names no post, takes candidates in positions 2 to 5; the three post events go
  // to positions 0 and 1.
  int32_t count = post == Post::kAny ? ListServiceCandidates(list, friendship, kOfficerPositions, 4)
                                     : ListServiceCandidates(list, friendship, kRulerPositions, 2);
  // Runs before the post filter, so when an influence's best-liked candidate fails the post test,
  // no less friendly one from that influence takes his place.
  FilterOfficersTopFriendshipPerInfluence(list, &count, list, count);
  FilterByPost(list, &count, post);
  if (count == 0) return;
  ShuffleIndexList(list, list, count);
  // The player's influence needs at least three more officers in play than the circle count. With
  // 7 officers and a circle of 4 the result is 2 and the event goes on; with 6 it is 1 and the
  // event stops.
  if (CountInfluenceOfficersInPlay(GetPlayerOfficerValue()) - CountPlayerCircleInPlay() - 1 < 2) return;
  // Tested after the shuffle here, so the list is shuffled even on a turn that is then turned
  // down. The handlers for a player without a post test the turn first.
  if (!IsEventTurn(kServiceFirstTurn, kServiceTurnStep)) return;
  OfferService(context, id, list[0]);
}

// ------------------------------------------------ a player without a post

bool PassesUnpostedMerit(int32_t id, const Merit& m) {
  // Each event has two ways to pass: a total at the high parameter with the event's own tally
  // reached, or a total at the lower threshold t with the tallies still low.
  switch (id) {
    case 6: {
      const int32_t t = ProductThreshold(140, 36);
      return (m.total >= EventParameter(221) && m.tallyB >= ProductThreshold(141, 36)) ||
             (m.total >= t && m.tallyA < ProductThreshold(141, 35) &&
              static_cast<uint32_t>(m.tallyB) < static_cast<uint32_t>(t));
    }
    case 5: {
      const int32_t t = ProductThreshold(141, 35);
      return (m.total >= EventParameter(220) && m.tallyA >= t) ||
             (m.total >= t && m.tallyA < t &&
              static_cast<uint32_t>(m.tallyB) < static_cast<uint32_t>(ProductThreshold(140, 36)));
    }
    default: {
      const int32_t t = ProductThreshold(139, 37);
      const int64_t tallies = Sum(m.tallyA, m.tallyB);
      // With t at 400, a total of 450 passes when the tallies add up to 300. At 400 or more in
      // tallies the total has to reach parameter 219 instead.
      return (m.total >= EventParameter(219) && tallies >= t) || (m.total >= t && tallies < t);
    }
  }
}

// Removes the candidate nearest the end whose influence is full; at most
// one.
void DropLastFullInfluence(int32_t* list, int32_t* count) {
  // Walks from the end and closes the gap by moving later entries down, which keeps the order of
  // the rest. If B and C of A, B, C, D are full, C goes and A, B, D remain.
  for (int32_t i = *count - 1; i >= 0; --i) {
    if (CountInfluenceOfficersInPlay(GetOfficerInfluence(list[i])) < kFullInfluence) continue;
    for (int32_t j = i + 1; j < *count; ++j) list[j - 1] = list[j];
    --*count;
    return;
  }
}

void OfferServiceToUnpostedPlayer(StrategyEventContext* context, int32_t id, int32_t friendship, Post post) {
  if (!IsEventTurn(kServiceFirstTurn, kServiceTurnStep)) return;
  const OfficerRecord* player = PlayerOfficer();
  if (player == nullptr || player->live.officerClass != kUnpostedPlayer) return;
  if (!PassesUnpostedMerit(id, MeritOf(*player))) return;
  int32_t list[kOfficerCount];
  int32_t count = ListServiceCandidates(list, friendship, kRulerPositions, 2);
  // Comes before the post filter and before the shuffle, so which entry counts as last depends on
  // the order in which the candidates were listed.
  DropLastFullInfluence(list, &count);
  FilterByPost(list, &count, post);
  if (count == 0) return;
  // The shuffle has to come before the sort: the sort then puts the highest friendship first, and
  // the shuffle can matter just among officers of equal friendship. In the other order the sort
  // would be lost.
  ShuffleIndexList(list, list, count);
  SortOfficersByFriendshipDescending(list, count);
  OfferService(context, id, list[0]);
}

// ----------------------------------------------------------------- sorts

int32_t VirtueOf(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  // An id without a record counts as 0, which puts it at the front of the virtue order and at the
  // back of the friendship order.
  return record != nullptr ? record->live.score : 0;
}
int32_t FriendshipOf(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? record->live.rank : 0;
}
// Answers whether the left id belongs behind the right one. Equal values give false both ways, so
// neither is asked to move.
bool HigherVirtueGoesAfter(const int32_t* left, const int32_t* right) { return VirtueOf(*left) > VirtueOf(*right); }
bool LowerFriendshipGoesAfter(const int32_t* left, const int32_t* right) {
  return FriendshipOf(*left) < FriendshipOf(*right);
}

void SortOfficers(int32_t* list, int32_t count, IdOrder order) {
  const int32_t n = BoundedOfficerCount(count);
  // The last index is passed as an unsigned number, so an empty list must leave here: 0 - 1 would
  // become 4,294,967,295. The bounded count also keeps the sort within the work array.
  if (list == nullptr || n < 2) return;
  int32_t work[kOfficerCount];
  MergeSortIds(0, static_cast<uint32_t>(n - 1), list, work, order, false);
}

}  // namespace

// ---------------------------------------------------------------- filters

void FilterOfficersOfInfluenceWithoutStrategist(int32_t* out, int32_t* outCount, const int32_t* in,
                                                int32_t count) {
  KeepListedOfficers(out, outCount, in, count, [](int32_t, const OfficerRecord& record) {
    const InfluenceRecord* influence = ServedInfluence(record);
    // -1 marks the post as unfilled. An officer without a valid influence is dropped, since he has
    // no post to offer.
    return influence != nullptr && influence->third == -1;
  });
}

void FilterOfficersOfInfluenceWithoutMarshal(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count) {
  KeepListedOfficers(out, outCount, in, count, [](int32_t, const OfficerRecord& record) {
    const InfluenceRecord* influence = ServedInfluence(record);
    return influence != nullptr && influence->second == -1;
  });
}

void FilterOfficersOfInfluenceWithFreePost(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count) {
  KeepListedOfficers(out, outCount, in, count, [](int32_t, const OfficerRecord& record) {
    const InfluenceRecord* influence = ServedInfluence(record);
    if (influence == nullptr) return false;
    // One unfilled entry is enough; an influence whose entries are all taken drops its officer
    // from the list.
    for (const int16_t lord : influence->members) {
      if (lord == -1) return true;
    }
    return false;
  });
}

void FilterOfficersHoldingTwoLands(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count) {
  KeepListedOfficers(out, outCount, in, count, [](int32_t officer, const OfficerRecord&) {
    // Land indexes run from 0 to 23, so the array has room even for an officer who holds every
    // land.
    int32_t lands[kServiceLandRoom];
    return ListLandsHeldBy(officer, lands) >= 2;
  });
}

void FilterOfficersTopFriendshipPerInfluence(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count) {
  if (out == nullptr || outCount == nullptr) return;
  int32_t highest[kRealmInfluenceCount];
  // Starting at 1 means that an influence whose listed officers all have friendship 0 keeps none
  // of them.
  for (int32_t& h : highest) h = 1;
  if (in != nullptr) {
    for (int32_t i = 0; i < BoundedOfficerCount(count); ++i) {
      const OfficerRecord* record = GetRealmOfficer(in[i]);
      // The influence byte is used as an array index next, so an officer outside the valid
      // influences has to be skipped first.
      if (record == nullptr || !IsRealmInfluence(record->live.influence)) continue;
      int32_t& h = highest[record->live.influence];
      if (record->live.rank > h) h = record->live.rank;
    }
  }
  // A second pass is needed because the highest value is known just after the whole list is read;
  // it also lets `out` be the same array as `in`. Ties stay: friendships 7, 9 and 9 in one
  // influence keep both officers with 9.
  KeepListedOfficers(out, outCount, in, count, [&](int32_t, const OfficerRecord& record) {
    return IsRealmInfluence(record.live.influence) && record.live.rank == highest[record.live.influence];
  });
}

// ------------------------------------------------------------------ sorts

void SortOfficersByVirtueAscending(int32_t* list, int32_t count) { SortOfficers(list, count, HigherVirtueGoesAfter); }
void SortOfficersByFriendshipDescending(int32_t* list, int32_t count) {
  SortOfficers(list, count, LowerFriendshipGoesAfter);
}

// --------------------------------------------------------------- handlers

void HandleStrategyEvent10(StrategyEventContext* context) {
  // The first number is the event id, which also selects the merit test; the second is the
  // parameter row of the least friendship. That both are 10 here is a coincidence of this event,
  // as event 9 also uses row 10.
  OfferServiceToPostedPlayer(context, 10, 10, Post::kStrategist);
}
void HandleStrategyEvent9(StrategyEventContext* context) { OfferServiceToPostedPlayer(context, 9, 10, Post::kMarshal); }
void HandleStrategyEvent8(StrategyEventContext* context) { OfferServiceToPostedPlayer(context, 8, 9, Post::kLord); }
void HandleStrategyEvent7(StrategyEventContext* context) { OfferServiceToPostedPlayer(context, 7, 8, Post::kAny); }

void HandleStrategyEvent6(StrategyEventContext* context) {
  OfferServiceToUnpostedPlayer(context, 6, 10, Post::kStrategist);
}
void HandleStrategyEvent5(StrategyEventContext* context) {
  OfferServiceToUnpostedPlayer(context, 5, 10, Post::kMarshal);
}
void HandleStrategyEvent4(StrategyEventContext* context) { OfferServiceToUnpostedPlayer(context, 4, 9, Post::kLord); }

void HandleStrategyEvent3(StrategyEventContext* context) {
  const OfficerRecord* player = PlayerOfficer();
  if (player == nullptr || player->live.officerClass != kUnpostedPlayer) return;
  int32_t list[kOfficerCount];
  // Uses the same friendship row and positions as event 7, but asks for position 9 and has no
  // merit test and no count of the player's influence.
  int32_t count = ListServiceCandidates(list, 8, kOfficerPositions, 4);
  FilterOfficersTopFriendshipPerInfluence(list, &count, list, count);
  if (count == 0) return;
  ShuffleIndexList(list, list, count);
  // As in the handlers for a posted player, the turn is tested after the shuffle and just before
  // the offer.
  if (!IsEventTurn(kServiceFirstTurn, kServiceTurnStep)) return;
  OfferService(context, 3, list[0]);
}
