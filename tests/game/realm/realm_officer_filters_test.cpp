// The officer-list filters of the realm rules and strategy events, the
// plain pick and its draws, the removal of one entry, of listed values and
// of the player's circle, the shuffle and group order of a list, and the
// selection of unlock records.

#include "game/realm/realm_officer_filters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/force_slot_record.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "tests/game/realm/realm_world.h"

namespace {

// Checks list functions that take officer ids in and write the surviving or reordered ids to a
// caller's buffer, with the new length going through a count pointer or a return value. The tests
// put officers in the world with Serve, overwrite single fields through Live, run one function and
// compare the counted front of the buffer using Of. Several calls pass the same array as input and
// output. The shared random seed is set before a draw so that the test can replay the same draws
// afterwards.
class RealmOfficerFilters : public realm_world::RealmWorld {
 protected:
  static std::vector<int32_t> Of(const int32_t* list, int32_t count) { return {list, list + count}; }
  static OfficerStateBlock* Live(int32_t officer) { return &GetRealmOfficer(officer)->live; }
};

// The input runs from high id to low, so a filter that walked the officer table instead of the
// list would give the wrong order. The entry 3000 names no officer and must drop out of each
// result.
TEST_F(RealmOfficerFilters, FiltersKeepTheOrderAndReadTheStoredFields) {
  // officer, influence, land, position, linked officer
  const int32_t rows[][5] = {{10, 2, 4, 6, 30}, {11, -1, 4, 9, -1}, {12, 2, 5, 5, 30}, {13, 3, 4, 6, 31}};
  for (const auto& r : rows) {
    Serve(r[0], r[1]);
    Live(r[0])->extra = static_cast<int8_t>(r[2]);
    Live(r[0])->officerClass = static_cast<int8_t>(r[3]);
    Live(r[0])->link = static_cast<int16_t>(r[4]);
  }
  Live(13)->state = 2;  // out of play: the filters do not look
  const int32_t input[] = {13, 12, 3000, 11, 10};
  const int32_t positions[] = {5, 9};
  int32_t out[5];
  // No filter result can have this length, so a filter that failed to write the count would be
  // noticed.
  int32_t count = -1;
  FilterOfficersByInfluence(out, &count, 2, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{12, 10}));
  FilterOfficersByInfluence(out, &count, -1, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{11})) << "-1 keeps the officers without one";
  // Officer 13 has state 2 and is still listed here, because the land value alone decides.
  FilterOfficersByLand(out, &count, 4, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{13, 11, 10}));
  FilterOfficersByPosition(out, &count, 6, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{13, 10}));
  FilterOfficersByPositions(out, &count, positions, 2, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{12, 11}));
  FilterOfficersLinkedTo(out, &count, 30, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{12, 10}));
  // Officer 11 does store -1 as its link, yet it is not matched. This differs from the influence
  // filter above, where -1 is a usable key.
  FilterOfficersLinkedTo(out, &count, -1, input, 5);
  EXPECT_EQ(count, 0) << "no link is nobody's link";

  int32_t list[] = {13, 12, 11, 10};
  // The matches 12 and 10 move from places 1 and 3 to places 0 and 1. Writing over the input works
  // because a kept id never lands behind an entry that is still to be read.
  FilterOfficersByInfluence(list, &count, 2, list, 4);
  EXPECT_EQ(Of(list, count), (std::vector<int32_t>{12, 10})) << "in place";
  // A negative input length counts as an empty list and still sets the count to 0.
  FilterOfficersByInfluence(list, &count, 2, list, -3);
  EXPECT_EQ(count, 0);
}

TEST_F(RealmOfficerFilters, InfluenceExclusionAndFriendshipFloor) {
  // officer, influence, friendship
  const int32_t rows[][3] = {{20, 2, 7}, {21, -1, 200}, {22, 3, 6}, {23, 2, 5}};
  for (const auto& r : rows) {
    Serve(r[0], r[1]);
    // The friendship floor is compared with this unsigned byte, so 200 stays 200 and does not turn
    // negative.
    Live(r[0])->rank = static_cast<uint8_t>(r[2]);
  }
  const int32_t input[] = {23, 22, 3000, 21, 20};
  int32_t out[5];
  int32_t count = -1;
  // Officer 21 has no influence and therefore stays, while 3000 goes although it does not belong
  // to influence 2 either.
  ExcludeOfficersOfInfluence(out, &count, 2, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{22, 21}));
  ExcludeOfficersOfInfluence(out, &count, -1, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{23, 22, 20})) << "-1 drops the officers without one";
  // The floor is inclusive: 22 with exactly 6 stays and 23 with 5 goes.
  FilterOfficersByMinLevel(out, &count, 6, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{22, 21, 20}));
  // 456 is 256 + 200, so its low byte is 200 and only officer 21 reaches it. Comparing the full
  // 456 would keep nobody.
  FilterOfficersByMinLevel(out, &count, 256 + 200, input, 5);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{21})) << "the low byte, unsigned";
}

TEST_F(RealmOfficerFilters, APickDrawsOnlyAmongSeveral) {
  SetRandomSeed(99);
  const int32_t list[] = {40, 41, 42};
  EXPECT_EQ(PickRandomFromList(list, 0), -1);
  EXPECT_EQ(PickRandomFromList(list, 1), 40);
  EXPECT_EQ(PickRandomFromList(nullptr, 3), -1);
  // None of the three calls above may use up a draw, or later random results would shift. The
  // comparison below also relies on the seed still being 99.
  EXPECT_EQ(GetRandomSeed(), 99u);
  const int32_t picked = PickRandomFromList(list, 3);
  // Setting the seed back replays the draw that the pick used, which shows that the index is one
  // draw modulo the length.
  SetRandomSeed(99);
  EXPECT_EQ(picked, list[NextRandom() % 3]);
}

TEST_F(RealmOfficerFilters, RemovalTakesTheFirstMatchAndThePlayersCircle) {
  int32_t list[] = {5, 6, 5, 7};
  int32_t count = 4;
  RemoveFromIndexList(list, &count, 9);
  EXPECT_EQ(Of(list, count), (std::vector<int32_t>{5, 6, 5, 7})) << "not listed: nothing changes";
  // Only the 5 at place 0 goes. The 5 at place 2 stays and moves down with the rest.
  RemoveFromIndexList(list, &count, 5);
  EXPECT_EQ(Of(list, count), (std::vector<int32_t>{6, 5, 7}));
  EXPECT_EQ(list[3], -1) << "the freed place holds none, not 7 again";
  int32_t single[] = {8};
  count = 1;
  RemoveFromIndexList(single, &count, 8);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(single[0], -1) << "an emptied list's first entry is none";

  Player()->secondOfficer = 21;
  // This gives 22 its tie to the player through pair entry 1, while 21 is tied through
  // secondOfficer. Both leave the list below together with kRealmOfficer1700, and the -1 at its
  // end stays.
  SetOfficerPairEntry(22, 1, Player());
  int32_t circle[] = {20, kRealmOfficer1700, 21, 23, 22, -1};
  count = 6;
  FilterOutPlayerCircle(circle, &count);
  EXPECT_EQ(Of(circle, count), (std::vector<int32_t>{20, 23, -1}));
  // With no second officer the field holds -1. Removing that value like an id would wrongly take
  // the -1 out of the list.
  Player()->secondOfficer = -1;
  int32_t none[] = {-1, 20};
  count = 2;
  FilterOutPlayerCircle(none, &count);
  EXPECT_EQ(Of(none, count), (std::vector<int32_t>{-1, 20})) << "no companion removes no -1";
}

TEST_F(RealmOfficerFilters, InfluenceAbsenceAndPairExclusion) {
  // officer, influence
  const int32_t rows[][2] = {{30, 2}, {31, -1}, {32, 3}, {33, 4}, {34, -1}};
  for (const auto& r : rows) Serve(r[0], r[1]);
  const int32_t input[] = {34, 33, 3000, 32, 31, 30};
  struct Case {
    const char* what;
    int32_t a, b;
    std::vector<int32_t> kept;
  };
  // In the first case 30 and 32 go by their influences 2 and 3. In the second, -1 drops 31 and 34
  // while 4 drops 33. The last case still loses 3000, since an id without an officer is dropped
  // whatever the keys are.
  const Case cases[] = {
      {"both influences dropped", 2, 3, {34, 33, 31}},
      {"-1 drops those without one", -1, 4, {32, 30}},
      {"keys naming nobody keep all", 39, 38, {34, 33, 32, 31, 30}},
  };
  int32_t out[6];
  int32_t count = -1;
  for (const Case& c : cases) {
    ExcludeOfficersOfTwoInfluences(out, &count, c.a, c.b, input, 6);
    EXPECT_EQ(Of(out, count), c.kept) << c.what;
  }
  FilterOfficersWithoutInfluence(out, &count, input, 6);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{34, 31}));
  // 40 lies above the influences 0..39 but is not the "none" value, so officer 31 leaves the
  // result.
  Live(31)->influence = 40;
  FilterOfficersWithoutInfluence(out, &count, input, 6);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{34})) << "only a stored 255 is none";
}

TEST_F(RealmOfficerFilters, LinkedOfficerAbsenceAndTheInfluencePurses) {
  // officer, influence, linked officer
  const int32_t rows[][3] = {{40, 2, 41}, {41, 2, -1}, {42, 3, 2103}, {43, 40, -1}, {44, -1, 0}};
  for (const auto& r : rows) {
    Serve(r[0], r[1]);
    Live(r[0])->link = static_cast<int16_t>(r[2]);
  }
  // An influence of 40 has no purse to compare, so 43 is missing from each of the purse cases
  // below.
  Live(43)->influence = 40;
  const int32_t input[] = {44, 43, 3000, 42, 41, 40};
  int32_t out[6];
  int32_t count = -1;
  FilterOfficersWithoutLinkedOfficer(out, &count, input, 6);
  EXPECT_EQ(Of(out, count), (std::vector<int32_t>{43, 42, 41})) << "2103 links nobody; 0 is an officer";

  GetInfluencePurse(2)->counter0 = 500;
  GetInfluencePurse(2)->counter2 = 20;
  GetInfluencePurse(3)->counter0 = 499;
  GetInfluencePurse(3)->counter2 = 900;
  struct Case {
    const char* what;
    bool third;
    int32_t amount;
    std::vector<int32_t> kept;
  };
  // The amount is an inclusive minimum on counter0 or counter2 of the officer's influence. At 500,
  // influence 2 passes with exactly 500 and influence 3 fails with 499. At 21 in counter2,
  // influence 2 fails with 20 and influence 3 passes with 900.
  const Case cases[] = {
      {"first resource, exactly the amount", false, 500, {41, 40}},
      {"first resource, a little less", false, 499, {42, 41, 40}},
      {"third resource", true, 21, {42}},
      {"a negative amount still needs an influence 0..39", true, -5, {42, 41, 40}},
  };
  for (const Case& c : cases) {
    if (c.third) {
      FilterByInfluenceResourceThird(out, &count, c.amount, input, 6);
    } else {
      FilterByInfluenceResourceFirst(out, &count, c.amount, input, 6);
    }
    EXPECT_EQ(Of(out, count), c.kept) << c.what;
  }

  int32_t list[3] = {7, -1, -1};
  int32_t listed = 1;
  // Only the first 9 is added, taking the length from 1 to 2. The listed 7, the second 9, -1 and
  // 2103 leave both list and length alone.
  for (const int32_t officer : {7, 9, -1, 2103, 9}) AppendOfficerOnce(list, &listed, officer);
  EXPECT_EQ(Of(list, listed), (std::vector<int32_t>{7, 9})) << "each officer once, non-officers never";
}

TEST_F(RealmOfficerFilters, ALandListedTwiceListsItsOfficersTwiceEvenInPlace) {
  // officer, land
  const int32_t rows[][2] = {{40, 3}, {41, 5}, {42, 3}, {43, 7}};
  for (const auto& r : rows) {
    Serve(r[0], 1);
    Live(r[0])->extra = static_cast<int8_t>(r[1]);
  }
  const int32_t lands[] = {3, -1, 3, 5};
  // The result can be longer than the input, so the buffer has spare places. 43 matches no land,
  // 42 and 40 match the doubled 3 twice and 41 matches 5 once, which makes five entries out of
  // four.
  int32_t list[8] = {43, 42, 41, 40};
  int32_t count = -1;
  FilterOfficersByLands(list, &count, list, 4, lands, 4);
  EXPECT_EQ(Of(list, count), (std::vector<int32_t>{42, 42, 41, 40, 40}))
      << "written once per matching key, the unread entries not overtaken";
  const int32_t input[] = {40, 41};
  FilterOfficersByLands(list, &count, input, 2, lands, 1);
  EXPECT_EQ(Of(list, count), (std::vector<int32_t>{40}));
  // A missing land list gives an empty result even when its length says 4.
  FilterOfficersByLands(list, &count, input, 2, nullptr, 4);
  EXPECT_EQ(count, 0);
}

TEST_F(RealmOfficerFilters, ListedValuesLeaveAFreshList) {
  // The function fills the whole officer-sized list and not just the kept part, so the destination
  // needs kOfficerCount places. The 77s would show any place left unwritten.
  std::vector<int32_t> list(kOfficerCount, 77);
  const int32_t source[] = {5, 6, 7, 6, 8};
  const int32_t excluded[] = {6, 9, 8};
  int32_t count = -1;
  RemoveListedValues(&count, list.data(), source, 5, excluded, 3);
  EXPECT_EQ(Of(list.data(), count), (std::vector<int32_t>{5, 7}));
  EXPECT_EQ(std::count(list.begin(), list.end(), -1), kOfficerCount - 2) << "every other entry -1";

  std::vector<int32_t> same(kOfficerCount, 77);
  const int32_t values[] = {1, 2, 3, 4};
  std::copy(values, values + 4, same.begin());
  RemoveListedValues(&count, same.data(), same.data(), 4, excluded, 0);
  EXPECT_EQ(Of(same.data(), count), (std::vector<int32_t>{1, 2, 3, 4})) << "in place, nothing excluded";
  EXPECT_EQ(same[4], -1);
  RemoveListedValues(&count, same.data(), same.data(), -2, excluded, 3);
  EXPECT_EQ(count, 0);
}

TEST_F(RealmOfficerFilters, TheShuffleSwapsForwardOneDrawPerPosition) {
  std::vector<int32_t> source(kOfficerCount, -1);
  for (int32_t i = 0; i < 6; ++i) source[i] = 10 + i;
  // A marker in the very last place proves that the copy covers the full list and not only the
  // counted entries.
  source[kOfficerCount - 1] = 99;
  std::vector<int32_t> out(kOfficerCount, 0);
  for (const int32_t few : {0, 1}) {
    SetRandomSeed(5);
    ShuffleIndexList(source.data(), out.data(), few);
    EXPECT_EQ(out, source) << few << ": copied whole, nothing drawn";
    EXPECT_EQ(GetRandomSeed(), 5u);
  }
  SetRandomSeed(5);
  ShuffleIndexList(source.data(), out.data(), 6);
  std::vector<int32_t> expected = source;
  SetRandomSeed(5);
  // Place i swaps with itself or a later counted place: the first draw is taken modulo 6, the
  // fifth modulo 2. Six entries therefore use five draws.
  for (int32_t i = 0; i + 1 < 6; ++i) std::swap(expected[i], expected[i + NextRandom() % (6 - i)]);
  const uint32_t afterFive = GetRandomSeed();
  EXPECT_EQ(out, expected);
  // The replay above moved the seed, so it is set again before measuring how many draws the
  // shuffle itself makes.
  SetRandomSeed(5);
  ShuffleIndexList(source.data(), out.data(), 6);
  EXPECT_EQ(GetRandomSeed(), afterFive) << "the last position draws nothing";

  int32_t shortList[3] = {1, 2, 3};
  // The array has just three places, so an officer-sized copy would run past its end. Sorting
  // afterwards checks that the members survived without fixing their order.
  ShuffleIndexList(shortList, shortList, 3);
  std::sort(shortList, shortList + 3);
  EXPECT_EQ(Of(shortList, 3), (std::vector<int32_t>{1, 2, 3})) << "in place only the counted entries";
}

TEST_F(RealmOfficerFilters, GroupsOrderMainThenEditThenOthersStably) {
  std::vector<int32_t> source(kOfficerCount, -1);
  const int32_t ids[] = {500, 900, 3, 2100, 850, 99, 2049, 120, 0};
  std::copy(std::begin(ids), std::end(ids), source.begin());
  std::vector<int32_t> out(kOfficerCount, 0);
  // 3, 99 and 0 come first, then 900, 850 and 2049, then 500, 2100 and 120. Each group keeps its
  // source order, so 900 stays ahead of 850.
  SortOfficerGroups(out.data(), source.data(), 9);
  EXPECT_EQ(Of(out.data(), 9), (std::vector<int32_t>{3, 99, 0, 900, 850, 2049, 500, 2100, 120}));
  EXPECT_EQ(out[9], -1) << "the rest of the list copied";
  SortOfficerGroups(out.data(), source.data(), 1);
  EXPECT_EQ(out, source) << "one entry: a plain copy";
}

TEST_F(RealmOfficerFilters, UnlockedSelectionsKeepTheirForm) {
  struct Case {
    std::vector<int32_t> flagged;
    std::vector<int32_t> expected;
  };
  // 16 opens and 17 closes each list. The order of flagging does not matter: 3, 4, 2 gives 2, 4,
  // 3. Record 3 comes after the others and is left out when 16 and three more are already listed.
  // 19 and 39 add nothing.
  const Case cases[] = {
      {{}, {16, 17}},
      {{0, 1, 3}, {16, 0, 1, 3, 17}},
      {{2}, {16, 2, 17}},
      {{3, 4, 2}, {16, 2, 4, 3, 17}},
      {{0, 1, 18, 3}, {16, 0, 1, 18, 17}},
      {{19, 39}, {16, 17}},
  };
  for (const Case& c : cases) {
    // Flags stay set until the table is initialised again, so without this a case would also see
    // the records of the cases before it.
    InitForceSlots(GetForceSlotTable());
    for (const int32_t n : c.flagged) MarkUnlockRecord(n);
    int32_t list[kUnlockSelectionRoom] = {};
    SetRandomSeed(11);
    const int32_t count = BuildUnlockedSelection(list);
    EXPECT_EQ(Of(list, count), c.expected);
    EXPECT_EQ(GetRandomSeed(), 11u) << "two candidates or fewer draw nothing";
  }
}

TEST_F(RealmOfficerFilters, ADrawAmongThreeNeverTakesTheLast) {
  for (const int32_t n : {2, 4, 5, 3}) MarkUnlockRecord(n);
  for (uint32_t seed = 0; seed < 16; ++seed) {
    SetRandomSeed(seed);
    int32_t list[kUnlockSelectionRoom] = {};
    ASSERT_EQ(BuildUnlockedSelection(list), 5);
    EXPECT_EQ(list[0], 16);
    EXPECT_EQ(list[4], 17);
    EXPECT_NE(list[1], 5) << "seed " << seed;
    std::vector<int32_t> middle(list + 1, list + 4);
    std::sort(middle.begin(), middle.end());
    EXPECT_EQ(middle, (std::vector<int32_t>{2, 4, 5})) << "3 stays out once four are listed";
    SetRandomSeed(seed);
    // The first draw is taken modulo 2 although three candidates wait, so it picks 2 or 4 and 5
    // cannot lead. The seed is set again because building the list used it up.
    EXPECT_EQ(list[1], NextRandom() % 2 == 0 ? 2 : 4);
  }
}

}  // namespace
