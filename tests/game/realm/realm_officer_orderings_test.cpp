// The realm's officer and influence orderings: the order each key gives
// (ties included), that every one is a strict weak order over officers,
// ties and ids without a person, where those ids go, and the influence
// ordering's vagabond bands.

#include "game/realm/realm_officer_orderings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/list_sort/list_sort.h"
#include "tests/game/realm/realm_world.h"

namespace {

using realm_world::InfluenceAt;
using realm_world::OfficerAt;

// Every pair and triple of `ids`: irreflexive, asymmetric, transitive, and
// "neither goes after the other" transitive as well.
void ExpectStrictWeakOrder(IdOrder after, const std::vector<int32_t>& ids, const char* name) {
  const auto tied = [after](int32_t a, int32_t b) { return !after(&a, &b) && !after(&b, &a); };
  for (int32_t a : ids) {
    EXPECT_FALSE(after(&a, &a)) << name << " " << a;
    for (int32_t b : ids) {
      EXPECT_FALSE(after(&a, &b) && after(&b, &a)) << name << " " << a << " " << b;
      for (int32_t c : ids) {
        EXPECT_TRUE(!(after(&a, &b) && after(&b, &c)) || after(&a, &c)) << name << " " << a << " " << b << " " << c;
        EXPECT_TRUE(!(tied(a, b) && tied(b, c)) || tied(a, c)) << name << " " << a << " " << b << " " << c;
      }
    }
  }
}

std::vector<int32_t> Sorted(std::vector<int32_t> ids, IdOrder after, bool descending = false) {
  std::vector<int32_t> work(ids.size());
  MergeSortIds(0, static_cast<uint32_t>(ids.size() - 1), ids.data(), work.data(), after, descending);
  return ids;
}

class RealmOfficerOrderings : public realm_world::RealmWorld {};

// Officers 10..13 carry the keys; 14 has the same key as 11; 15 has no
// person, 2103 and -1 are no officers.
TEST_F(RealmOfficerOrderings, EachKeyOrdersTheOfficersAndTiesEqualKeys) {
  struct Case {
    const char* name;
    IdOrder after;
    std::function<void(OfficerRecord*, int32_t)> set;
    int32_t values[4];  // of officers 10..13; 14 takes 11's
    std::vector<int32_t> ascending;  // officers 10..13 in the order produced
  };
  const Case cases[] = {
      {"counter B", &CompareOfficerCounterB, [](OfficerRecord* r, int32_t v) { r->live.counterB = static_cast<uint32_t>(v); },
       {7, 3, 999999, 0}, {13, 11, 10, 12}},
      {"position", &CompareOfficerPosition, [](OfficerRecord* r, int32_t v) { r->live.officerClass = static_cast<int8_t>(v); },
       {9, 1, 4, -1}, {13, 11, 12, 10}},
      {"rank value", &CompareOfficerRankValue, [](OfficerRecord* r, int32_t v) { r->live.level = static_cast<uint8_t>(v); },
       {98, 3, 250, 0}, {12, 10, 11, 13}},
      {"level", &CompareOfficersByLevel, [](OfficerRecord* r, int32_t v) { r->live.rank = static_cast<uint8_t>(v); },
       {5, 1, 10, 0}, {12, 10, 11, 13}},
      {"stat", &CompareOfficerStat, [](OfficerRecord* r, int32_t v) { r->live.statW4 = static_cast<uint16_t>(v); },
       {500, 40000, 1, 1000}, {11, 13, 10, 12}},
      {"second resource", &CompareOfficerSecondResource,
       [](OfficerRecord* r, int32_t v) { r->live.counters.counter1 = v; }, {-5, 0, 999999, -999999}, {12, 11, 10, 13}},
      // Without the parameter file every band factor is 0.7: 10 x trunc(0.7 s).
      {"scaled stat", &CompareOfficerScaledStat, [](OfficerRecord* r, int32_t v) { r->live.statW4 = static_cast<uint16_t>(v); },
       {100, 102, 1000, 0}, {12, 11, 10, 13}},
  };
  for (const Case& c : cases) {
    for (int32_t officer = 10; officer <= 15; ++officer) Serve(officer, 2);
    SetRootOfficerPerson(15, -1);
    for (int32_t i = 0; i < 4; ++i) c.set(OfficerAt(10 + i), c.values[i]);
    c.set(OfficerAt(14), c.values[1]);
    c.set(OfficerAt(15), c.values[2]);
    EXPECT_EQ(Sorted({10, 11, 12, 13}, c.after), c.ascending) << c.name;
    std::vector<int32_t> reversed(c.ascending.rbegin(), c.ascending.rend());
    EXPECT_EQ(Sorted({10, 11, 12, 13}, c.after, true), reversed) << c.name << " descending";
    const int32_t a = 11;
    const int32_t b = 14;
    EXPECT_FALSE(c.after(&a, &b)) << c.name << ": equal keys tie";
    EXPECT_FALSE(c.after(&b, &a)) << c.name;
    ExpectStrictWeakOrder(c.after, {10, 11, 12, 13, 14, 15, 2103, -1}, c.name);
  }
}

TEST_F(RealmOfficerOrderings, IdsWithoutAnOfficerGoBehindEveryOfficer) {
  for (int32_t officer : {20, 21, 22}) Serve(officer, 2);
  SetRootOfficerPerson(22, -1);
  OfficerAt(20)->live.statW4 = 10;
  OfficerAt(21)->live.statW4 = 900;
  OfficerAt(22)->live.statW4 = 5000;  // the best stat, but no person
  EXPECT_EQ(Sorted({22, -1, 20, 2103, 21}, &CompareOfficerStat), (std::vector<int32_t>{21, 20, 22, -1, 2103}));
  for (IdOrder after : {&CompareOfficerPosition, &ComparePreferPosition4, &CompareOfficerWeightedStat}) {
    const int32_t none = 22;
    const int32_t officer = 20;
    EXPECT_TRUE(after(&none, &officer));
    EXPECT_FALSE(after(&officer, &none));
  }
}

TEST_F(RealmOfficerOrderings, CountersAddWithoutWrapping) {
  for (int32_t officer : {30, 31, 32, 33}) Serve(officer, 2);
  const uint32_t pairs[4][2] = {{0xFFFFFFFFu, 2u}, {0, 5}, {3, 2}, {600000, 0}};
  for (int32_t i = 0; i < 4; ++i) {
    OfficerAt(30 + i)->live.counterA = pairs[i][0];
    OfficerAt(30 + i)->live.counterB = pairs[i][1];
  }
  // 31 and 32 both sum to 5; a 32-bit sum would put 30 (1) first.
  const std::vector<int32_t> order = Sorted({30, 31, 32, 33}, &CompareOfficerCountersAB);
  EXPECT_EQ(order.back(), 30);
  EXPECT_EQ(order[2], 33);
  ExpectStrictWeakOrder(&CompareOfficerCountersAB, {30, 31, 32, 33, 2103}, "counters");
}

TEST_F(RealmOfficerOrderings, WeightedStatLosesAHundredthPerBandPoint) {
  Serve(40, 2);
  OfficerAt(40)->live.statW4 = 200;
  OfficerAt(40)->live.band = 250;
  EXPECT_FLOAT_EQ(GetOfficerWeightedStat(40), 97.5f * 200.0f);
  EXPECT_EQ(GetOfficerWeightedStat(2103), 0.0f);
  Serve(41, 2);
  OfficerAt(41)->live.statW4 = 200;
  OfficerAt(41)->live.band = 0;
  Serve(42, 2);
  OfficerAt(42)->live.statW4 = 196;  // 19,600: between 41's 20,000 and 40's 19,500
  OfficerAt(42)->live.band = 0;
  EXPECT_EQ(Sorted({40, 42, 41}, &CompareOfficerWeightedStat), (std::vector<int32_t>{41, 42, 40}));
}

TEST_F(RealmOfficerOrderings, PositionPreferencesMoveOnePostToTheFront) {
  const int32_t positions[] = {2, 4, 9, 4, 3};
  for (int32_t i = 0; i < 5; ++i) {
    Serve(50 + i, 2);
    OfficerAt(50 + i)->live.officerClass = static_cast<int8_t>(positions[i]);
  }
  struct Case {
    IdOrder after;
    int32_t post;
  };
  for (const Case& c : {Case{&ComparePreferPosition4, 4}, Case{&ComparePreferPosition3, 3},
                        Case{&ComparePreferPosition2, 2}}) {
    const std::vector<int32_t> order = Sorted({50, 51, 52, 53, 54}, c.after);
    const int32_t front = c.post == 4 ? 2 : 1;
    for (int32_t i = 0; i < 5; ++i) {
      EXPECT_EQ(GetOfficerPosition(order[i]) == c.post, i < front) << c.post << " at " << i;
    }
    ExpectStrictWeakOrder(c.after, {50, 51, 52, 53, 54, 2103, -1}, "post");
  }
}

// Officer 60 holds three lands, 61 one, 62 none and 63 two; ranked with
// the descending flag the officer holding most lands comes first.
TEST_F(RealmOfficerOrderings, LandsHeldRanksTheLargestHolderFirst) {
  for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = -1;
  const int32_t holders[][2] = {{0, 60}, {5, 60}, {23, 60}, {7, 61}, {1, 63}, {2, 63}};
  for (int32_t officer = 60; officer <= 63; ++officer) Serve(officer, 2);
  for (const auto& h : holders) GetLandRecord(h[0])->rulingOfficer = static_cast<int16_t>(h[1]);
  const int32_t a = 60;
  const int32_t b = 63;
  EXPECT_TRUE(CompareLandsHeld(&a, &b));
  EXPECT_FALSE(CompareLandsHeld(&b, &a));
  EXPECT_FALSE(CompareLandsHeld(&a, &a));
  EXPECT_EQ(Sorted({62, 61, 60, 63}, &CompareLandsHeld, true), (std::vector<int32_t>{60, 63, 61, 62}));
  EXPECT_EQ(Sorted({62, 61, 60, 63}, &CompareLandsHeld), (std::vector<int32_t>{62, 61, 63, 60}));
}

// Officers 0..99 rank 3 whatever their post: after a ruler, before an
// officer at position 2; the others go by post 1, 2, 3, then the rest.
TEST_F(RealmOfficerOrderings, PositionPriorityPutsTheRulerFirstAndMainOfficersNext) {
  const int32_t posts[][2] = {{50, 9}, {200, 1}, {201, 2}, {202, 3}, {203, 4}, {204, 7}};
  for (const auto& p : posts) {
    Serve(p[0], 2);
    OfficerAt(p[0])->live.officerClass = static_cast<int8_t>(p[1]);
  }
  const int32_t expected[][2] = {{50, 3}, {200, 4}, {201, 2}, {202, 1}, {203, 0}, {204, 0}};
  for (const auto& e : expected) EXPECT_EQ(GetOfficerPositionPriority(e[0]), e[1]) << e[0];
  OfficerAt(50)->live.officerClass = 1;
  EXPECT_EQ(GetOfficerPositionPriority(50), 3) << "a main officer keeps 3 as ruler too";
  EXPECT_EQ(Sorted({203, 202, 201, 50, 200}, &ComparePositionPriority), (std::vector<int32_t>{200, 50, 201, 202, 203}));
  ExpectStrictWeakOrder(&ComparePositionPriority, {50, 200, 201, 202, 203, 204}, "position priority");
}

// The signed band score, lowest first with the flag zero.
TEST_F(RealmOfficerOrderings, BandedScorePutsTheLowestScoreFirst) {
  const int32_t scores[][2] = {{70, 300}, {71, -9999}, {72, 0}, {73, 9999}, {74, -1}};
  for (const auto& s : scores) {
    Serve(s[0], 2);
    OfficerAt(s[0])->live.score = static_cast<int16_t>(s[1]);
  }
  EXPECT_EQ(Sorted({70, 71, 72, 73, 74}, &CompareBandedScore), (std::vector<int32_t>{71, 74, 72, 70, 73}));
  EXPECT_EQ(Sorted({70, 71, 72, 73, 74}, &CompareBandedScore, true), (std::vector<int32_t>{73, 70, 72, 74, 71}));
  ExpectStrictWeakOrder(&CompareBandedScore, {70, 71, 72, 73, 74}, "banded score");
}

TEST_F(RealmOfficerOrderings, VagabondBandsGoBeforeOtherInfluences) {
  // Influence 3 and 6 are bands (ruler of position 7), 4 is ruled by a
  // position-1 officer, 5's position-7 ruler has no person.
  const int32_t rulers[4][2] = {{3, 60}, {4, 61}, {5, 62}, {6, 63}};
  for (const auto& r : rulers) {
    Serve(r[1], r[0]);
    InfluenceAt(r[0])->leader = static_cast<int16_t>(r[1]);
    OfficerAt(r[1])->live.officerClass = r[1] == 61 ? 1 : 7;
  }
  SetRootOfficerPerson(62, -1);
  const std::vector<int32_t> order = Sorted({4, 40, 3, -1, 5, 6}, &ComparePreferVagavondInfluence);
  EXPECT_EQ(std::min(order[0], order[1]), 3);
  EXPECT_EQ(std::max(order[0], order[1]), 6);
  ExpectStrictWeakOrder(&ComparePreferVagavondInfluence, {3, 4, 5, 6, 40, -1, 1000}, "bands");
  const int32_t above = 40;
  const int32_t band = 3;
  EXPECT_TRUE(ComparePreferVagavondInfluence(&above, &band)) << "an id above 39 is no band";
}

}  // namespace

// The officer picks' list order: position for the class order, the two
// counters' sum for the counter order; what cannot be sorted is refused
// and left as it was.
TEST_F(RealmOfficerOrderings, TheListOrderOfTheOfficerPicks) {
  const int32_t classes[3] = {5, 2, 4};
  const uint32_t counters[3] = {1, 30, 7};
  for (int32_t i = 0; i < 3; ++i) {
    Serve(20 + i, 3);
    OfficerAt(20 + i)->live.officerClass = static_cast<int8_t>(classes[i]);
    OfficerAt(20 + i)->live.counterA = counters[i];
    OfficerAt(20 + i)->live.counterB = counters[i];
  }
  int32_t byClass[3] = {20, 21, 22};
  ASSERT_TRUE(SortOfficerIdsInListOrder(byClass, 3, OFFICER_ORDER_CLASS));
  EXPECT_EQ(std::vector<int32_t>(byClass, byClass + 3), (std::vector<int32_t>{21, 22, 20}));
  int32_t byCounters[3] = {20, 21, 22};
  ASSERT_TRUE(SortOfficerIdsInListOrder(byCounters, 3, OFFICER_ORDER_COUNTER));
  EXPECT_EQ(std::vector<int32_t>(byCounters, byCounters + 3), (std::vector<int32_t>{20, 22, 21}));

  int32_t one[1] = {22};
  EXPECT_TRUE(SortOfficerIdsInListOrder(one, 1, OFFICER_ORDER_CLASS)) << "one id is in order";
  int32_t kept[2] = {20, 21};
  EXPECT_FALSE(SortOfficerIdsInListOrder(nullptr, 2, OFFICER_ORDER_CLASS));
  EXPECT_FALSE(SortOfficerIdsInListOrder(kept, -1, OFFICER_ORDER_CLASS));
  EXPECT_FALSE(SortOfficerIdsInListOrder(kept, kOfficerCount + 1, OFFICER_ORDER_CLASS)) << "more ids than officers";
  EXPECT_FALSE(SortOfficerIdsInListOrder(kept, 2, static_cast<OFFICER_ORDER_ID>(7)));
  EXPECT_EQ(kept[0], 20);
  EXPECT_EQ(kept[1], 21);
}
