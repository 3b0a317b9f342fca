/*
 * Answers, for two ids, whether the left one sorts after the right one, and sorts officer picks
 * with such tests. The officer orderings go through KeyAfter, which first settles ids without a
 * person and then compares one key per officer; a descending order negates its key so that the
 * same greater-than serves. The plain comparators skip the person test and compare counts,
 * priorities or scores directly. SortOfficerIdsInListOrder picks one of the KeyAfter orderings and
 * passes it to the shared merge sort. Nothing is kept between calls.
 */
#include "game/realm/realm_officer_orderings.h"

// Sections: the ranked officers, the officer orderings, the plain officer
// comparators, the influence ordering, the list order of the officer picks.

#include "game/data/state/officer_record.h"
#include "game/data/state/officer_start_values.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_record_routines.h"
#include "game/ui/list_sort/list_sort.h"

namespace {

constexpr int32_t kVagabondBandsFirst = 0;
constexpr int32_t kOtherInfluences = 1;

// ------------------------------------------------------- the ranked officers

const OfficerRecord* RankedOfficer(const int32_t* id) {
  if (id == nullptr) return nullptr;
  const OfficerRecord* record = GetRealmOfficer(*id);
  return record != nullptr && OfficerHasPerson(record) ? record : nullptr;
}

// The left id goes after the right one: an id that ranks no officer goes
// behind every officer, two such ids tie, and two officers go by their
// keys (`Key` answers a value whose greater-than is the ordering).
template <typename Key>
bool KeyAfter(const int32_t* a, const int32_t* b, Key key) {
  const OfficerRecord* left = RankedOfficer(a);
  const OfficerRecord* right = RankedOfficer(b);
  // Id -1 against an officer gives true and the reverse gives false, while two unranked ids give
  // false both ways and so tie. Returning here also keeps the key from being called without a
  // record.
  if (left == nullptr || right == nullptr) return left == nullptr && right != nullptr;
  return key(*left, *a) > key(*right, *b);
}

// The matching post gets key 0 and the others key 1, so officers within either group tie and a
// stable sort leaves their earlier order alone.
template <int32_t Post>
bool PreferPosition(const int32_t* a, const int32_t* b) {
  return KeyAfter(a, b, [](const OfficerRecord& r, int32_t) { return r.live.officerClass == Post ? 0 : 1; });
}

}  // namespace

float GetOfficerWeightedStat(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  if (record == nullptr) return 0.0f;
  // The division is done in floating point, so small bands still count: band 50 with stat 80 gives
  // (100 - 0.5) x 80 = 7960.
  return (100.0f - static_cast<float>(record->live.band) / 100.0f) * static_cast<float>(record->live.statW4);
}

// ------------------------------------------------------ the officer orderings
// The descending keys rank by the negated value, so every test is the same
// greater-than.

bool CompareOfficerCounterB(const int32_t* a, const int32_t* b) {
  return KeyAfter(a, b, [](const OfficerRecord& r, int32_t) { return r.live.counterB; });
}

bool CompareOfficerCountersAB(const int32_t* a, const int32_t* b) {
  // Both counters are widened before the addition. In 32 bits 4294967295 + 1 would wrap to 0 and
  // put the largest sum first.
  return KeyAfter(a, b, [](const OfficerRecord& r, int32_t) {
    return static_cast<uint64_t>(r.live.counterA) + static_cast<uint64_t>(r.live.counterB);
  });
}

bool CompareOfficerPosition(const int32_t* a, const int32_t* b) {
  return KeyAfter(a, b, [](const OfficerRecord& r, int32_t) { return static_cast<int32_t>(r.live.officerClass); });
}

bool ComparePreferPosition4(const int32_t* a, const int32_t* b) { return PreferPosition<4>(a, b); }
bool ComparePreferPosition3(const int32_t* a, const int32_t* b) { return PreferPosition<3>(a, b); }
bool ComparePreferPosition2(const int32_t* a, const int32_t* b) { return PreferPosition<2>(a, b); }

// The key is the level field, whereas CompareOfficersByLevel uses the rank field. Levels 3 and 9
// become -3 and -9; -3 is greater, so the officer of level 3 goes after the one of level 9.
bool CompareOfficerRankValue(const int32_t* a, const int32_t* b) {
  return KeyAfter(a, b, [](const OfficerRecord& r, int32_t) { return -static_cast<int32_t>(r.live.level); });
}

bool CompareOfficersByLevel(const int32_t* a, const int32_t* b) {
  return KeyAfter(a, b, [](const OfficerRecord& r, int32_t) { return -static_cast<int32_t>(r.live.rank); });
}

bool CompareOfficerStat(const int32_t* a, const int32_t* b) {
  return KeyAfter(a, b, [](const OfficerRecord& r, int32_t) { return -static_cast<int32_t>(r.live.statW4); });
}

bool CompareOfficerWeightedStat(const int32_t* a, const int32_t* b) {
  return KeyAfter(a, b, [](const OfficerRecord&, int32_t id) { return -GetOfficerWeightedStat(id); });
}

bool CompareOfficerScaledStat(const int32_t* a, const int32_t* b) {
  return KeyAfter(a, b, [](const OfficerRecord&, int32_t id) { return -GetOfficerBandedValue10(id); });
}

bool CompareOfficerSecondResource(const int32_t* a, const int32_t* b) {
  // Widened before the negation: the amount may be any 32-bit value.
  return KeyAfter(a, b, [](const OfficerRecord& r, int32_t) { return -static_cast<int64_t>(r.live.counters.counter1); });
}

// ------------------------------------------- the plain officer comparators

namespace {

int32_t CountHeldLands(int32_t officer) {
  uint32_t count = 0;
  // Each pass clears the lowest set bit, so the loop runs once per land held: binary 1011 becomes
  // 1010, then 1000, then 0, which counts 3.
  for (uint32_t lands = GetLandsHeldBy(officer); lands != 0; lands &= lands - 1) ++count;
  return static_cast<int32_t>(count);
}

int32_t BandedScoreOf(int32_t officer) {
  const OfficerRecord* record = GetRealmOfficer(officer);
  return record != nullptr ? static_cast<int32_t>(record->live.score) : 0;
}

}  // namespace

bool CompareLandsHeld(const int32_t* left, const int32_t* right) {
  if (left == nullptr || right == nullptr) return false;
  return CountHeldLands(*left) > CountHeldLands(*right);
}

int32_t GetOfficerPositionPriority(int32_t officer) {
  // This test must stay ahead of the position switch, or an officer of 0..99 in position 1 would
  // get 4 instead of 3.
  if (officer >= 0 && officer <= 99) return 3;
  if (GetRealmOfficer(officer) == nullptr) return 0;
  switch (GetOfficerPosition(officer)) {
    case 1: return 4;
    case 2: return 2;
    case 3: return 1;
    default: return 0;
  }
}

bool ComparePositionPriority(const int32_t* left, const int32_t* right) {
  if (left == nullptr || right == nullptr) return false;
  // The less-than is deliberate: priority 1 against 4 answers true, so the lower priority goes
  // after the higher one.
  return GetOfficerPositionPriority(*left) < GetOfficerPositionPriority(*right);
}

bool CompareBandedScore(const int32_t* left, const int32_t* right) {
  if (left == nullptr || right == nullptr) return false;
  return BandedScoreOf(*left) > BandedScoreOf(*right);
}

// ----------------------------------------------------- the influence ordering

bool ComparePreferVagavondInfluence(const int32_t* a, const int32_t* b) {
  const auto rank = [](const int32_t* id) {
    // The range is checked before IsRulerPosition7 is asked, so a null or out-of-range id ranks
    // with the other influences.
    const bool band = id != nullptr && *id >= 0 && *id < kRealmInfluenceCount && IsRulerPosition7(*id);
    return band ? kVagabondBandsFirst : kOtherInfluences;
  };
  return rank(a) > rank(b);
}

// ---------------------------------------- the list order of the officer picks

bool SortOfficerIdsInListOrder(int32_t* ids, int32_t count, OFFICER_ORDER_ID order) {
  if (ids == nullptr || count < 0 || count > kOfficerCount) return false;
  IdOrder compare = nullptr;
  switch (order) {
    case OFFICER_ORDER_CLASS: compare = &CompareOfficerPosition; break;
    case OFFICER_ORDER_COUNTER: compare = &CompareOfficerCountersAB; break;
  }
  if (compare == nullptr) return false;
  // The sort takes the index of the last entry, not a count, so an empty list must leave here:
  // count - 1 would turn into 4294967295. The order is checked earlier, so an unknown one answers
  // false even for a short list.
  if (count < 2) return true;
  // Scratch space for the merge, sized for the largest count the first test lets through.
  int32_t work[kOfficerCount];
  MergeSortIds(0, static_cast<uint32_t>(count - 1), ids, work, compare, false);
  return true;
}
