/*
 * Strategy events compete for one pending slot: an offer works out a priority, adds a bonus taken
 * from a way-of-life record, and replaces the pending event only when it is forced or beats the
 * best priority held in the context. The same record search drives the favouring pick, which
 * narrows a list of officers to those whose way of life links to the event and draws one. The
 * remaining routines narrow officer and land lists or read single values from the realm. The
 * officer filters differ only in the test they hand to KeepListedOfficers, and the active-officer
 * variants fill the output and then filter it in place.
 */
#include "game/realm/events/strategy_event_rules.h"

#include "engine/core/shared_random.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_officer_filters.h"
#include "game/realm/realm_officer_lists.h"
#include "game/realm/realm_residence_rules.h"
#include "game/realm/realm_services.h"

namespace {

constexpr int32_t kWayOfLifePairs = 10;
constexpr int32_t kVirtueBands = 5;
constexpr int32_t kLandListRoom = 24;

bool IsEventId(int32_t id) { return id >= 0 && id < kStrategyEventIds; }

// The way-of-life record of `way`, null outside 0..99 or without the table.
const StrategyEventRecord* WayOfLife(int32_t way) {
  if (way < 0 || way >= kRealmWayOfLifeRows) return nullptr;
  return GetStrategyEventRecord(static_cast<const RealmTable0*>(GetRealmTable0()), way);
}

// The first pair of the record that names `id`; -1 when none does.
int32_t FindWayOfLifePair(const StrategyEventRecord* record, int32_t id) {
  // A null record counts as having no pairs, so the result of WayOfLife can be passed in
  // unchecked.
  if (record == nullptr) return -1;
  for (int32_t pair = 0; pair < kWayOfLifePairs; ++pair) {
    // When two pairs name the same id, the earlier one decides the bonus; they are not added up.
    if (GetStrategyEventField(record, STRATEGY_EVENT_LINK, pair) == id) return pair;
  }
  return -1;
}

}  // namespace

// ------------------------------------------------------------------ the offer

bool OfferStrategyEvent(int32_t wayOfLife, StrategyEventContext* context, int32_t id, bool force) {
  if (context == nullptr) return false;
  int32_t priority = GetStrategyEventPriority(context, id);
  const StrategyEventRecord* way = WayOfLife(wayOfLife);
  // An id outside the event range skips the search, so a link word outside that range can't count
  // as a match.
  const int32_t pair = IsEventId(id) ? FindWayOfLifePair(way, id) : -1;
  // With a definition priority of 30 and a bonus of 20 the offer goes in at 50, which beats a best
  // of 40 but not another 50.
  if (pair >= 0) priority += GetStrategyEventField(way, STRATEGY_EVENT_LINK_VALUE, pair);
  return OfferStrategyEventAtPriority(context, id, priority, force);
}

bool OfferStrategyEventAtPriority(StrategyEventContext* context, int32_t id, int32_t priority, bool force) {
  if (context == nullptr) return false;
  // This and the genericMode reset come before the refusals below, so even an offer that loses on
  // priority has cleared them.
  GetRealmServices().clearSharedMessageState();
  context->genericMode = 0;
  if (force) {
    context->runnerState = 0;
    context->presentationRequest = 0;
    InitStrategyEventState(&context->state);
    // Set after the reset, so that the reset can't overwrite the mark.
    context->state.forced = 1;
  }
  if (!IsEventId(id)) return false;
  // A tie keeps the event offered earlier, so the order of offers matters. A negative priority
  // reads as a huge unsigned number: -1 beats everything except another -1.
  if (!force && static_cast<uint32_t>(priority) <= static_cast<uint32_t>(context->state.bestPriority)) return false;
  context->state.bestPriority = priority;
  context->state.pendingEvent = id;
  return true;
}

// --------------------------------------------------------- the favouring pick

int32_t ListOfficersFavouringEvent(int32_t* out, int32_t id, const int32_t* list, int32_t count) {
  if (out == nullptr || list == nullptr || !IsEventId(id)) return 0;
  int32_t kept = 0;
  for (int32_t i = 0; i < BoundedOfficerCount(count); ++i) {
    const int32_t officer = list[i];
    if (IsOfficer(officer) && FindWayOfLifePair(WayOfLife(GetOfficerPersonalValue(officer)), id) >= 0) {
      // kept never runs ahead of i, so out may be the same array as list: each write lands on an
      // entry already read.
      out[kept++] = officer;
    }
  }
  return kept;
}

int32_t PickOfficerFavouringEvent(int32_t id, const int32_t* list, int32_t count) {
  int32_t favouring[kOfficerCount];
  const int32_t found = ListOfficersFavouringEvent(favouring, id, list, count);
  if (found == 0) return -1;
  // found is at least 1 here, so the bound of the draw is never 0.
  return favouring[RandomInt(static_cast<uint32_t>(found))];
}

// -------------------------------------------------------------- officer lists

void FilterNonVagavondRulers(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count) {
  int32_t rulers[kRealmInfluenceCount];
  for (int32_t influence = 0; influence < kRealmInfluenceCount; ++influence) {
    const int32_t ruler = GetInfluenceRuler(influence);
    // Influences without a valid ruler, or whose ruler is at position 7, hold -1, which no listed
    // officer can equal.
    rulers[influence] = IsOfficer(ruler) && !IsRulerPosition7(influence) ? ruler : -1;
  }
  KeepListedOfficers(out, outCount, in, count, [&](int32_t officer, const OfficerRecord&) {
    for (const int32_t ruler : rulers) {
      if (ruler == officer) return true;
    }
    return false;
  });
}

void FilterOfficersByVirtueBandAtMost(int32_t* out, int32_t* outCount, int32_t band, const int32_t* in,
                                      int32_t count) {
  // The caller's count keeps its old value on this path, so it must be set before the call.
  if (band >= kVirtueBands) return;
  KeepListedOfficers(out, outCount, in, count,
               [&](int32_t officer, const OfficerRecord&) { return GetOfficerValueBand(officer) <= band; });
}

void FilterOfficersByVirtueBandAtLeast(int32_t* out, int32_t* outCount, int32_t band, const int32_t* in,
                                       int32_t count) {
  if (band >= kVirtueBands) return;
  KeepListedOfficers(out, outCount, in, count,
               [&](int32_t officer, const OfficerRecord&) { return GetOfficerValueBand(officer) >= band; });
}

void FilterOfficersWithNegativeVirtue(int32_t* out, int32_t* outCount, const int32_t* in, int32_t count) {
  KeepListedOfficers(out, outCount, in, count, [](int32_t, const OfficerRecord& r) { return r.live.score < 0; });
}

void FilterOfficersByVirtueAtLeast(int32_t* out, int32_t* outCount, int32_t virtue, const int32_t* in,
                                   int32_t count) {
  // The narrowing wraps: 40000 becomes -25536, which lets far more officers through than the
  // number suggests.
  const auto limit = static_cast<int16_t>(virtue);
  KeepListedOfficers(out, outCount, in, count, [&](int32_t, const OfficerRecord& r) { return r.live.score >= limit; });
}

void FilterOfficersByFriendshipBelow(int32_t* out, int32_t* outCount, int32_t friendship, const int32_t* in,
                                     int32_t count) {
  // Only the low byte counts: 300 compares as 44, and 256 compares as 0, below which no officer
  // falls.
  const auto limit = static_cast<uint8_t>(friendship);
  KeepListedOfficers(out, outCount, in, count, [&](int32_t, const OfficerRecord& r) { return r.live.rank < limit; });
}

void FilterOfficersOfOppositeGender(int32_t* out, int32_t* outCount, int32_t gender, const int32_t* in,
                                    int32_t count) {
  const int32_t kept = gender == 0 ? 1 : 0;
  // An officer whose byteD is neither 0 nor 1 passes for no gender.
  KeepListedOfficers(out, outCount, in, count, [&](int32_t, const OfficerRecord& r) { return r.master.byteD == kept; });
}

void ListActiveRulers(int32_t* out, int32_t* outCount) {
  if (out == nullptr) return;
  // ListActiveOfficers writes the officers into out and returns their count before the filter
  // starts, so out serves as both input and output.
  FilterNonVagavondRulers(out, outCount, out, ListActiveOfficers(out));
}

void ListActiveOfficersWithVirtueAtLeast(int32_t* out, int32_t* outCount, int32_t virtue) {
  if (out == nullptr) return;
  FilterOfficersByVirtueAtLeast(out, outCount, virtue, out, ListActiveOfficers(out));
}

void ListActiveOfficersBelowFriendship(int32_t* out, int32_t* outCount, int32_t friendship) {
  if (out == nullptr) return;
  FilterOfficersByFriendshipBelow(out, outCount, friendship, out, ListActiveOfficers(out));
}

void ListActiveOfficersOfOtherGender(int32_t* out, int32_t* outCount, int32_t gender) {
  if (out == nullptr) return;
  FilterOfficersOfOppositeGender(out, outCount, gender, out, ListActiveOfficers(out));
}

// ---------------------------------------------------------------------- lands

int32_t CountLandGarrison(int32_t land) {
  if (!IsRealmLand(land)) return 0;
  const int32_t holder = GetLandHolder(land);
  // The influence is reached through the holder, so a land whose holder is no officer or serves no
  // influence counts 0, whoever is stationed there.
  const int32_t influence = IsOfficer(holder) ? GetOfficerInfluence(holder) : -1;
  if (!IsRealmInfluence(influence)) return 0;
  int32_t garrison = 0;
  for (int32_t officer = 0; officer < kOfficerCount; ++officer) {
    if (IsOfficerInPlay(officer) && GetOfficerLand(officer) == land && GetOfficerInfluence(officer) == influence) {
      ++garrison;
    }
  }
  return garrison;
}

void FilterLandsHeldBy(int32_t* out, int32_t* outCount, int32_t holder, const int32_t* lands, int32_t count) {
  if (out == nullptr || outCount == nullptr) return;
  int32_t kept = 0;
  // A bad holder or a null list still reaches the end and reports a count of 0.
  if (IsOfficer(holder) && lands != nullptr) {
    // The input may be longer than the 24 lands (with repeats); the output
    // never is, as it names each land once.
    for (int32_t i = 0; i < BoundedOfficerCount(count); ++i) {
      const int32_t land = lands[i];
      if (!IsRealmLand(land) || GetLandHolder(land) != holder) continue;
      bool listed = false;
      // Looks back over the lands kept so far: {3, 7, 3}, all held by the holder, gives {3, 7}.
      for (int32_t j = 0; j < kept && !listed; ++j) listed = out[j] == land;
      if (!listed) out[kept++] = land;
    }
  }
  *outCount = kept;
}

void ListLandsWithValueAtMost(int32_t* out, int32_t* outCount, int32_t limit) {
  if (out == nullptr || outCount == nullptr) return;
  // Entries past the count stay -1: if only lands 2 and 5 pass, the list reads 2, 5, then 22 times
  // -1.
  for (int32_t i = 0; i < kLandListRoom; ++i) out[i] = -1;
  int32_t kept = 0;
  for (int32_t land = 0; land < kLandCount; ++land) {
    const LandRecord* record = GetLandRecord(land);
    if (record != nullptr && GetLandAdjustment(record) <= limit) out[kept++] = land;
  }
  *outCount = kept;
}

// ------------------------------------------------------------ small accessors

int32_t GetRuledInfluence(int32_t officer) {
  if (GetRealmPersonOfficer(officer) == nullptr) return -1;
  const int32_t influence = GetOfficerInfluence(officer);
  // Belonging to an influence is not enough; its ruler must be this very officer.
  return IsRealmInfluence(influence) && GetInfluenceRuler(influence) == officer ? influence : -1;
}

int32_t GetOfficerCounterB(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? static_cast<int32_t>(record->live.counterB) : 0;
}

int32_t GetOfficerCounterTotal(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? static_cast<int32_t>(record->live.total) : 0;
}

int32_t NormalizeMonth(int32_t month) {
  // 0 gives 12, and 12 gives 23 mod 12 + 1 = 12. Small negatives wrap through the addition: -1
  // becomes 10, which gives 11. This holds down to -11, which gives 1.
  return static_cast<int32_t>((static_cast<uint32_t>(month) + 11u) % 12u + 1u);
}
