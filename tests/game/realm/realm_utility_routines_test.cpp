// The realm utility routines over a small realm: officer lists, strength
// order, land holders, way of life, battle funds, weapon and land-feature
// lists and the small table helpers.

#include "game/realm/realm_utility_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <set>
#include <vector>

#include "engine/core/shared_random.h"

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/player_block.h"
#include "game/data/state/realm_master_readers.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/weapon_record.h"
#include "game/realm/battle_outcome_record.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/list_sort/list_sort.h"
#include "tests/game/realm/realm_world.h"

namespace {

// Pins down the realm's utility rules by placing a few officers, setting the player and the record
// fields a rule reads, and then checking both the return value and the records. Plain tests cover
// list and clearing helpers that need no world, while the fixtures cover rules that read the
// global tables, and EditOfficerFavourites adds stratagem weights on top. Output buffers are often
// filled with a marker such as -7, 99 or 0x5A first, so that untouched places can be told from
// written ones. The battle slot test depends on call order: FillBattleMemberSlots remembers the
// members that CopyBattleMemberSlots later hands out.
class RealmUtilityRoutines : public realm_world::RealmWorld {
 protected:
  static OfficerRecord* Officer(int32_t officer) { return GetRealmOfficer(officer); }
  static InfluenceRecord* Influence(int32_t influence) {
    return GetInfluenceRecord(GetInfluenceTable(), influence);
  }
  // The land an officer stands on is kept in live.extra as a signed byte. The default of -1 leaves
  // him on no land, which matters to the holder rules below.
  static void Place(int32_t officer, int32_t influence, int32_t position, int32_t land = -1) {
    Serve(officer, influence);
    SetOfficerPosition(officer, position);
    Officer(officer)->live.extra = static_cast<int8_t>(land);
  }
};

// ------------------------------------------------------------ officer lists

TEST(RealmOfficerListRoutines, AppendAddsOnlyNewOfficers) {
  const int32_t list[] = {4, 9, 2};
  struct Case {
    int32_t officer;
    std::vector<int32_t> expected;
  };
  // 9 is already listed, and -1 and 2103 lie just outside the officer ids 0..2102, so these three
  // leave the list alone. 0 and 2102 are new and go to the end.
  const Case cases[] = {
      {9, {4, 9, 2}}, {-1, {4, 9, 2}}, {2103, {4, 9, 2}}, {0, {4, 9, 2, 0}}, {2102, {4, 9, 2, 2102}},
  };
  for (const Case& c : cases) {
    std::vector<int32_t> out(8, -7);
    // Starting at -1 shows that the count is written even when nothing is appended.
    int32_t count = -1;
    AppendOfficerUnique(3, list, c.officer, out.data(), &count);
    ASSERT_EQ(count, static_cast<int32_t>(c.expected.size())) << c.officer;
    EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), out.begin())) << c.officer;
    EXPECT_EQ(out[count], -7) << "nothing written past the count";
  }
  int32_t out[1] = {-7};
  int32_t count = -1;
  // With a count of 0 the three entries behind the list pointer must be ignored. Copying any of
  // them would overrun the single output place.
  AppendOfficerUnique(0, list, 5, out, &count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(out[0], 5);
}

TEST(RealmOfficerListRoutines, AppendToAFullListAddsNothing) {
  std::vector<int32_t> list(kOfficerListCapacity, 3);
  std::vector<int32_t> out(kOfficerListCapacity + 1, -7);
  int32_t count = 0;
  // Officer 5 is valid and not in the list, so only the full capacity can keep him out. The extra
  // place behind the output catches a write past the end.
  AppendOfficerUnique(kOfficerListCapacity, list.data(), 5, out.data(), &count);
  EXPECT_EQ(count, kOfficerListCapacity);
  EXPECT_EQ(out[kOfficerListCapacity], -7);
}

TEST(RealmOfficerListRoutines, JoinFillsTheWholeListAndDropsTheOverflow) {
  const int32_t a[] = {1, 2};
  const int32_t b[] = {7, 1, 9};
  std::vector<int32_t> out(kOfficerListCapacity, 55);
  int32_t count = 0;
  // Joining does not remove duplicates, so 1 appears twice. The places behind the joined entries
  // are set to -1 up to the full capacity, which means the output must always have that size.
  JoinOfficerLists(a, 2, b, 3, out.data(), &count);
  EXPECT_EQ(count, 5);
  EXPECT_EQ((std::vector<int32_t>(out.begin(), out.begin() + 6)), (std::vector<int32_t>{1, 2, 7, 1, 9, -1}));
  EXPECT_EQ(out.back(), -1);

  // Joined counts beyond one entry per officer would run past the list.
  std::vector<int32_t> big(kOfficerListCapacity, 4);
  // One place is left after the first list. 7 takes it, and the 1 and 9 that follow are dropped
  // without any sign except the capped count.
  JoinOfficerLists(big.data(), kOfficerListCapacity - 1, b, 3, out.data(), &count);
  EXPECT_EQ(count, kOfficerListCapacity);
  EXPECT_EQ(out.back(), 7);

  // The destination may be a source.
  std::vector<int32_t> self(kOfficerListCapacity, -1);
  self[0] = 8;
  // Both sources and the destination are one array. The 8 has to be read for the second list
  // before the -1 fill can overwrite anything still needed, giving 8, 8.
  JoinOfficerLists(self.data(), 1, self.data(), 1, self.data(), &count);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(self[1], 8);
}

TEST(RealmOfficerListRoutines, SpecialOfficersAndPageCounts) {
  int32_t special = 0;
  // The walk runs one id past each end, so a true answer for an invalid id would also upset the
  // total.
  for (int32_t officer = -1; officer <= 2103; ++officer) special += IsSpecialEventOfficer(officer) ? 1 : 0;
  EXPECT_EQ(special, 15);
  EXPECT_TRUE(IsSpecialEventOfficer(3));
  EXPECT_TRUE(IsSpecialEventOfficer(81));
  EXPECT_FALSE(IsSpecialEventOfficer(4));

  // Ten entries fill a page and there is always at least one page: 10 gives 1, 11 gives 2, 20
  // still gives 2 and 21 gives 3, while 0 and negative counts give 1.
  const int32_t counts[][2] = {{-3, 1}, {0, 1}, {1, 1}, {2, 1}, {10, 1}, {11, 2}, {20, 2}, {21, 3}};
  for (const auto& c : counts) EXPECT_EQ(GetPageCount10(c[0]), c[1]) << c[0];
}

TEST_F(RealmUtilityRoutines, AdoptableBrotherLeavesOutThePlayersCircle) {
  EXPECT_FALSE(IsAdoptableBrother(20)) << "no player";
  Place(10, 2, 1);
  SetPlayerOfficer(10);
  // Brotherhood needs the highest friendship (10); the position does not
  // matter.
  auto befriend = [](int32_t officer, int32_t influence, int32_t position, uint8_t friendship) {
    Place(officer, influence, position);
    Officer(officer)->live.rank = friendship;
  };
  for (int32_t officer : {20, 21, 22, 23, kRealmOfficer1700}) befriend(officer, 2, 5, 10);
  befriend(24, 2, 4, 10);
  befriend(25, 3, 5, 10);  // another influence
  befriend(26, 2, 5, 9);   // not friend enough
  befriend(27, 2, 10, 9);  // a position byte of 10 is no friendship
  // Officers 21, 22 and 23 have the right influence and full friendship, so only these recorded
  // ties can exclude them: second officer for 21, and the first and second pair entry for 22 and
  // 23.
  SetSecondOfficer(Player(), 21);
  SetOfficerPairEntry(22, 0, Player());
  SetOfficerPairEntry(23, 1, Player());
  Officer(10)->live.rank = 10;  // the player himself never counts
  const std::pair<int32_t, bool> cases[] = {{20, true},  {24, true},  {21, false}, {22, false},
                                            {23, false}, {25, false}, {26, false}, {27, false}, {kRealmOfficer1700, false},
                                            {10, false}, {-1, false}, {2103, false}};
  for (const auto& [officer, adoptable] : cases) EXPECT_EQ(IsAdoptableBrother(officer), adoptable) << officer;

  // Officer 20 qualified a moment ago and has not changed, so the answer turns on the player's own
  // influence.
  Officer(10)->live.influence = -1;  // a player without influence has no brothers
  EXPECT_FALSE(IsAdoptableBrother(20));
}

TEST_F(RealmUtilityRoutines, StrengthOrderComparesCappedScores) {
  // Band 3 without the parameter file: ten times 0.7 of the fourth ability,
  // capped by amount 1 of the officer's own funds.
  struct Row {
    int32_t officer;
    uint16_t ability;
    int32_t troops;
    int32_t score;
  };
  // Ability 100 gives 700, under the 5000 of officer 1 but capped at 300 for officer 2. Ability
  // 200 gives 1400 and is capped at 300 as well, which creates the tie. Ability 500 gives 3500,
  // and the negative amount brings the score to 0 instead of below it.
  const Row officers[] = {{1, 100, 5000, 700}, {2, 100, 300, 300}, {3, 200, 300, 300}, {4, 500, -20, 0}};
  for (const Row& o : officers) {
    Serve(o.officer, 0);
    Officer(o.officer)->live.statW4 = o.ability;
    Officer(o.officer)->live.counters.counter1 = o.troops;
    EXPECT_EQ(GetOfficerStrengthScore(o.officer), o.score) << o.officer;
  }
  EXPECT_EQ(GetOfficerStrengthScore(2103), 0);
  // The comparison is true when the first officer is the weaker one, here 300 against 700.
  EXPECT_TRUE(CompareOfficerStrengthScore(2, 1));
  EXPECT_FALSE(CompareOfficerStrengthScore(1, 2));
  EXPECT_FALSE(CompareOfficerStrengthScore(2, 3)) << "ties are false both ways";
  EXPECT_FALSE(CompareOfficerStrengthScore(3, 2));
  EXPECT_TRUE(CompareOfficerStrengthScore(4, 2));
  // Officer 4 compared as weaker just above. Once he has no person the comparison is false in both
  // directions, as it is for an id outside the officers.
  SetRootOfficerPerson(4, -1);
  EXPECT_FALSE(CompareOfficerStrengthScore(4, 2)) << "no person";
  EXPECT_FALSE(CompareOfficerStrengthScore(2, 4));
  EXPECT_FALSE(CompareOfficerStrengthScore(2103, 2));
}

// ------------------------------------------------------------- land holders

TEST_F(RealmUtilityRoutines, HolderStandingOnHisLandIsNotReplaced) {
  // Three conditions meet in this test: whether the present holder stands on the land, whether the
  // newcomer's position may hold land, and whether both ids are valid. Position 4 may hold land
  // and position 6 may not.
  Place(1, 0, 1, 5);  // holder of land 5, standing on it
  Place(2, 1, 4, 9);
  Place(3, 1, 6, 9);
  SetLandHolder(5, 1);
  EXPECT_FALSE(SetLandHolderOfficer(5, 2)) << "refused although officer 2 may hold lands";
  EXPECT_EQ(GetLandHolder(5), 1);

  // Only the holder's whereabouts change here, and that is enough to lift the refusal for officer
  // 2.
  SetOfficerLand(1, 6);  // the holder has left
  EXPECT_FALSE(SetLandHolderOfficer(5, 3)) << "position 6 holds no land";
  EXPECT_TRUE(SetLandHolderOfficer(5, 2));
  EXPECT_EQ(GetLandHolder(5), 2);

  EXPECT_FALSE(SetLandHolderOfficer(24, 2));
  EXPECT_FALSE(SetLandHolderOfficer(-1, 2));
  EXPECT_FALSE(SetLandHolderOfficer(5, 2103));

  // The ruler of an influence.
  Influence(7)->leader = 1;
  SetLandHolder(8, 3);  // officer 3 stands on land 9
  EXPECT_TRUE(SetLandHolderToRuler(7, 8));
  EXPECT_EQ(GetLandHolder(8), 1);
  Influence(6)->leader = -1;
  EXPECT_FALSE(SetLandHolderToRuler(6, 8));
  EXPECT_FALSE(SetLandHolderToRuler(40, 8));
  EXPECT_FALSE(SetLandHolderToRuler(7, 24));
  // The ruler already holds land 8, yet the call still returns false once he stands on it. A false
  // result therefore does not mean that someone else holds the land.
  SetOfficerLand(1, 8);
  EXPECT_FALSE(SetLandHolderToRuler(7, 8)) << "the holder now stands on it";
}

// ------------------------------------------------------------- way of life

TEST_F(RealmUtilityRoutines, WayOfLifeIsAdoptedOnce) {
  // The chronicle keeps the adopted way of life in the player block's last
  // word; clearing the current way of life leaves it.
  auto chronicled = [this] { return GetPlayerBlockField(&Player()->player, PLAYER_BLOCK_VALUE_E); };
  AdoptPlayerWayoflife(5);
  EXPECT_EQ(Player()->valueByte, 5);
  EXPECT_EQ(chronicled(), 5);
  EXPECT_TRUE(TestValueBlockFlag(Player(), 5));
  // The first adoption posts event 8. The list is emptied after the adoption of 6, so that the
  // repeated 5 can be seen to post nothing.
  EXPECT_EQ(PostedEvents(), std::vector<int32_t>{8});

  AdoptPlayerWayoflife(6);
  PostedEvents().clear();
  AdoptPlayerWayoflife(5);
  EXPECT_EQ(Player()->valueByte, 6) << "an adopted way of life does not come back";
  EXPECT_TRUE(PostedEvents().empty());

  EXPECT_EQ(chronicled(), 6);
  // -1 is a valid argument that clears the current way of life to 255. It posts no event and
  // leaves the chronicle and the adopted set alone.
  AdoptPlayerWayoflife(-1);
  EXPECT_EQ(Player()->valueByte, 0xFF);
  EXPECT_EQ(chronicled(), 6);
  EXPECT_TRUE(TestValueBlockFlag(Player(), 6)) << "clearing keeps the adopted set";
  // 100 and -2 lie just outside the accepted -1..99 and change nothing.
  AdoptPlayerWayoflife(100);
  AdoptPlayerWayoflife(-2);
  EXPECT_EQ(Player()->valueByte, 0xFF);
  // This check has to come before 99 is adopted, because a first adoption posts an event.
  EXPECT_TRUE(PostedEvents().empty());
  AdoptPlayerWayoflife(99);
  EXPECT_EQ(Player()->valueByte, 99);
}

TEST_F(RealmUtilityRoutines, RecordedWayOfLifeIsAlwaysTheLastOne) {
  auto last = [this] { return GetPlayerBlockField(&Player()->player, PLAYER_BLOCK_VALUE_E); };
  RecordWayOfLife(5);
  EXPECT_EQ(Player()->valueByte, 5);
  EXPECT_EQ(last(), 5);
  EXPECT_TRUE(TestValueBlockFlag(Player(), 5));
  EXPECT_EQ(PostedEvents(), std::vector<int32_t>{8});

  RecordWayOfLife(6);
  PostedEvents().clear();
  // The second reach of 5 splits the two stores: the current value stays at 6, while the last one
  // goes back to 5.
  RecordWayOfLife(5);
  EXPECT_TRUE(PostedEvents().empty()) << "a second reach reports nothing";
  EXPECT_EQ(Player()->valueByte, 6) << "the current way of life is the first reach's";
  EXPECT_EQ(last(), 5) << "but the last way of life follows every reach";

  // Here -1 is ignored like any other value out of range, whereas AdoptPlayerWayoflife takes it as
  // a request to clear.
  for (int32_t outside : {-1, 100, -2}) RecordWayOfLife(outside);
  EXPECT_EQ(Player()->valueByte, 6);
  EXPECT_EQ(last(), 5);
  EXPECT_TRUE(PostedEvents().empty());
}

// ------------------------------------------------ edit officer favourites

class EditOfficerFavourites : public RealmUtilityRoutines {
 protected:
  static constexpr int32_t kEdit = 850;
  // Weight = factor x use counter; factor and counter set per stratagem.
  static void Use(int32_t stratagem, int8_t factor, int32_t count) {
    // The factor is a signed byte, so a test can give a stratagem a negative weight.
    GetStratagemRecord(GetStratagemTable(), stratagem)->bytes[3] = factor;
    SetCounter128(Player(), stratagem, count);
  }
  // The four bytes are stored signed. Reading them as unsigned turns the -1 of an empty place into
  // 255, which cannot be mistaken for one of the 128 stratagem ids.
  static std::vector<int32_t> Favourites(int32_t officer = kEdit) {
    const int8_t* bytes = Officer(officer)->master.byteGroup1;
    return {uint8_t(bytes[0]), uint8_t(bytes[1]), uint8_t(bytes[2]), uint8_t(bytes[3])};
  }
};

TEST_F(EditOfficerFavourites, HeaviestFourAreKeptAndEmptyPlacesGet255) {
  struct Case {
    const char* name;
    std::vector<std::array<int32_t, 3>> uses;  // stratagem, factor, count
    std::vector<int32_t> expected;
  };
  // In the first case the weights are 10 for stratagem 3, 60 for 9, 25 for 4, 40 for 70 and 1 for
  // 2, so 9, 70, 4 and 3 are kept and 2 falls out. In the second, 5 and 8 both weigh 20 and the
  // lower id comes first.
  const Case cases[] = {
      {"a unique top four in weight order", {{3, 1, 10}, {9, 2, 30}, {4, 5, 5}, {70, 1, 40}, {2, 1, 1}},
       {9, 70, 4, 3}},
      {"equal weights above the fourth place keep table order", {{8, 2, 10}, {5, 4, 5}, {1, 1, 3}, {0, 1, 2}},
       {5, 8, 1, 0}},
      {"fewer than four weighted stratagems", {{12, 3, 3}, {100, 1, 20}}, {100, 12, 255, 255}},
      {"a factor below 1 or an unused stratagem weighs nothing",
       {{6, 0, 200}, {7, -3, 200}, {11, 9, 0}, {20, 1, 1}},
       {20, 255, 255, 255}},
      {"nothing used at all", {}, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    // All 128 weights are cleared for each case, or the stratagems of the case before would still
    // compete.
    for (int32_t i = 0; i < 128; ++i) Use(i, 0, 0);
    for (const auto& use : c.uses) Use(use[0], static_cast<int8_t>(use[1]), use[2]);
    StoreEditOfficerFavouriteStratagems(kEdit);
    EXPECT_EQ(Favourites(), c.expected) << c.name;
  }
}

TEST_F(EditOfficerFavourites, ATieForTheFourthPlaceIsDrawnAtRandom) {
  // Five stratagems tie at the top: four are kept, which four the shared
  // generator decides. Then only the fourth place ties: three stay fixed.
  const std::vector<int32_t> tied = {10, 20, 30, 40, 50};
  for (int32_t s : tied) Use(s, 2, 7);
  std::set<std::vector<int32_t>> seen;
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    // A fixed seed per round makes the draw repeatable, so the test cannot fail by chance from one
    // run to the next.
    SetRandomSeed(seed);
    StoreEditOfficerFavouriteStratagems(kEdit);
    std::vector<int32_t> kept = Favourites();
    std::set<int32_t> distinct(kept.begin(), kept.end());
    EXPECT_EQ(distinct.size(), 4u) << seed;
    for (int32_t s : kept) EXPECT_NE(std::find(tied.begin(), tied.end(), s), tied.end()) << seed;
    // Sorting removes the order of the places, so that two results count as different only when
    // different stratagems were kept.
    std::sort(kept.begin(), kept.end());
    seen.insert(kept);
  }
  EXPECT_GT(seen.size(), 1u) << "the dropped stratagem changes with the generator";

  // These weigh 81, 72 and 63 against 14 for each of the five tied ones. They take the first three
  // places in that order and leave one place to draw for.
  Use(1, 9, 9);
  Use(2, 8, 9);
  Use(3, 7, 9);
  seen.clear();
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SetRandomSeed(seed);
    StoreEditOfficerFavouriteStratagems(kEdit);
    const std::vector<int32_t> kept = Favourites();
    EXPECT_EQ(std::vector<int32_t>(kept.begin(), kept.begin() + 3), (std::vector<int32_t>{1, 2, 3})) << seed;
    EXPECT_NE(std::find(tied.begin(), tied.end(), kept[3]), tied.end()) << seed;
    // No sorting is needed this time: the first three places are fixed, so two results can differ
    // only in the fourth.
    seen.insert(kept);
  }
  EXPECT_GT(seen.size(), 1u);
}

TEST_F(EditOfficerFavourites, OnlyEditOfficersAreRanked) {
  Use(4, 1, 1);
  // 849 and 2050 sit just outside the ranked ids 850..2049, and -1 and 2103 lie outside the
  // officers, which is why the record pointer is tested before use. The 0x11 bytes show whether
  // the call wrote anything.
  for (int32_t officer : {849, 2050, -1, 2103}) {
    if (OfficerRecord* record = Officer(officer)) std::memset(record->master.byteGroup1, 0x11, 4);
    StoreEditOfficerFavouriteStratagems(officer);
    if (OfficerRecord* record = Officer(officer)) {
      EXPECT_EQ(record->master.byteGroup1[0], 0x11) << officer;
    }
  }
  // 2049 is the last id that is ranked. With a single weighted stratagem its other three places
  // become 255.
  StoreEditOfficerFavouriteStratagems(2049);
  EXPECT_EQ(Favourites(2049), (std::vector<int32_t>{4, 255, 255, 255}));
}

// Stock x signed unit value over all 128 stratagems, ranked with the
// descending flag: an empty stock is worth 0 whatever its unit value, and a
// stocked stratagem of negative value falls below the unstocked ones.
TEST_F(EditOfficerFavourites, StockValueRanksTheMostValuableStockFirst) {
  for (int32_t i = 0; i < 128; ++i) Use(i, 0, 0);
  Use(5, 3, 4);     // 12
  Use(9, -2, 10);   // -20
  Use(40, 100, 0);  // 0: nothing in stock
  Use(77, 1, 255);  // 255
  Use(100, 6, 2);   // 12, ties with 5
  EXPECT_EQ(GetStratagemStockValue(40), 0);
  EXPECT_EQ(GetStratagemStockValue(9), -20);
  EXPECT_EQ(GetStratagemStockValue(77), 255);
  std::array<int32_t, 128> ids{};
  std::array<int32_t, 128> work{};
  for (int32_t i = 0; i < 128; ++i) ids[i] = i;
  // The bounds are the first and last index, both included, so 127 covers all 128 ids. The work
  // array needs the same size as the ids.
  MergeSortIds(0, 127, ids.data(), work.data(), &CompareStratagemStockValue, true);
  EXPECT_EQ(ids[0], 77);
  // Stratagems 5 and 100 are both worth 12. They are compared as a set because their order between
  // themselves is not part of the rule.
  EXPECT_EQ(std::set<int32_t>({ids[1], ids[2]}), (std::set<int32_t>{5, 100}));
  EXPECT_EQ(ids[127], 9) << "a negative value goes below every unstocked stratagem";
  // Both are worth 0, stratagem 40 through its empty stock and 0 through having neither value nor
  // stock. Equal values must compare false both ways.
  const int32_t a = 40;
  const int32_t b = 0;
  EXPECT_FALSE(CompareStratagemStockValue(&a, &b));
  EXPECT_FALSE(CompareStratagemStockValue(&b, &a));
}

TEST_F(RealmUtilityRoutines, PlayerOfficerFlagKeepsItsRange) {
  // Without a player officer this call must leave no trace. Flag 3 would otherwise raise the total
  // counted at the end.
  SetPlayerOfficerFlag128(3);  // no player officer yet
  SetPlayerOfficer(12);
  SetPlayerOfficerFlag128(127);
  SetPlayerOfficerFlag128(128);
  SetPlayerOfficerFlag128(-1);
  const OfficerStateBlock& live = Officer(12)->live;
  EXPECT_TRUE(TestOfficerFlag128(&live, 127));
  // Counting all the flags shows that 128 and -1 did not wrap round onto some other bit: only 127
  // is set.
  int32_t set = 0;
  for (int32_t bit = 0; bit < 128; ++bit) set += TestOfficerFlag128(&live, bit) ? 1 : 0;
  EXPECT_EQ(set, 1);
}

// ------------------------------------------------------- campaign readiness

TEST_F(RealmUtilityRoutines, CampaignReadinessOfThePlayerFollowsTheMonth) {
  for (int32_t influence : {2, 5}) {
    Place(influence * 10, influence, 1);
    SetInfluenceLeader(Influence(influence), influence * 10);
  }
  Place(21, 2, 3);
  // The player is a subject here and not the ruler, so influence 2 counts as his own through his
  // service alone.
  SetPlayerOfficer(21);  // the player serves influence 2
  Calendar()->monthCount = 14;
  InfluenceState* own = GetInfluenceState(Influence(2));
  InfluenceState* other = GetInfluenceState(Influence(5));

  // The player's influence goes by its first count against the calendar's month 14: 13 is not
  // ready and 14 is.
  own->counts[0] = 13;
  own->counts[1] = 1;  // the flag does not count for the player
  EXPECT_FALSE(IsInfluenceTargetReady(2));
  own->counts[0] = 14;
  own->counts[1] = 0;
  EXPECT_TRUE(IsInfluenceTargetReady(2));

  other->counts[0] = 14;  // the month does not count for the others
  EXPECT_FALSE(IsInfluenceTargetReady(5));
  other->counts[1] = 1;
  EXPECT_TRUE(IsInfluenceTargetReady(5));

  // The flag of influence 5 is still 1 from the step before, so the missing ruler alone makes it
  // unready.
  SetInfluenceLeader(Influence(5), -1);
  EXPECT_FALSE(IsInfluenceTargetReady(5)) << "no ruler";
  EXPECT_FALSE(IsInfluenceTargetReady(40));
  EXPECT_FALSE(IsInfluenceTargetReady(-1));
}

// ----------------------------------------------------------- battle results

TEST_F(RealmUtilityRoutines, BattleFundsGoToInfluencesAndTheFreePlayer) {
  Place(10, -1, 9);  // the player, without influence
  SetPlayerOfficer(10);
  Place(11, -1, 9);  // another officer without influence
  Place(12, 3, 5);
  Place(13, 4, 5);
  SetRootOfficerPerson(13, -1);  // no person: skipped
  // The start is close to the limit, so the two entries of officer 12, 700 and 600, would bring
  // the sum to 1,000,300 and the clamp has to act.
  Influence(3)->resources.counter1 = 999'000;
  BattleOutcomeRecord outcome{};
  for (auto& side : outcome.sides) {
    // Unused entries carry no officer but an amount of 500, so funds paid out for an empty entry
    // would show up in the totals.
    for (BattleOutcomeEntry& entry : side) entry = {-1, 500};
  }
  outcome.sides[0][0] = {10, 120};
  outcome.sides[0][1] = {11, 300};
  // Officer 12 appears on both sides, here in a late entry, so both sides must be walked and their
  // amounts added up.
  outcome.sides[0][19] = {12, 700};
  outcome.sides[1][4] = {12, 600};
  outcome.sides[1][5] = {13, 50};
  outcome.sides[1][6] = {2103, 50};
  ApplyBattleFundsChanges(&outcome);
  EXPECT_EQ(Officer(10)->live.counters.counter1, 120);
  // The 300 of officer 11 goes nowhere: an officer without influence receives funds only if he is
  // the player.
  EXPECT_EQ(Officer(11)->live.counters.counter1, 0);
  EXPECT_EQ(Influence(3)->resources.counter1, 999'999) << "clamped";
  EXPECT_EQ(Influence(3)->resources.counter0, 0);
  EXPECT_EQ(Influence(4)->resources.counter1, 0);

  BattleOutcomeRecord loss{};
  for (auto& side : loss.sides) {
    for (BattleOutcomeEntry& entry : side) entry = {-1, 0};
  }
  // The lower limit mirrors the upper one: -999,000 less 30,000 would be -1,029,000 and stops at
  // -999,999.
  Influence(3)->resources.counter1 = -999'000;
  loss.sides[1][0] = {12, -30000};
  ApplyBattleFundsChanges(&loss);
  EXPECT_EQ(Influence(3)->resources.counter1, -999'999);
  ApplyBattleFundsChanges(nullptr);
}

// ------------------------------------------------------ weapon and land lists

TEST_F(RealmUtilityRoutines, UnownedWeaponsOfATypeAndGrade) {
  WeaponTable* table = GetWeaponTable();
  ASSERT_NE(table, nullptr);
  auto make = [table](int32_t id, int16_t type, int8_t grade, uint8_t flags) {
    WeaponRecord* weapon = GetWeaponRecord(table, id);
    weapon->type = type;
    weapon->grade = grade;
    weapon->flags = flags;
  };
  // Bit 0x08 decides whether a weapon is listed: 0x08 and 0x0F have it, 0x07 does not. Weapons 7
  // and 2 are made out of order to show that the result follows the ids.
  make(7, 12, 3, 0x08);
  make(2, 12, 3, 0x0F);
  make(30, 12, 3, 0x08);   // owned
  make(31, 12, 3, 0x07);   // not listed
  make(32, 12, 4, 0x08);   // another grade
  make(33, 13, 3, 0x08);   // another type
  make(4415, 12, 3, 0x08);
  make(4416, 12, 3, 0x08);  // beyond the range
  // Weapon 30 matches in type, grade and flags, so this ownership mark is the only thing that
  // leaves it out.
  SetWeaponFlag(30, Player(), true);
  std::vector<int32_t> out(kUnownedWeaponIdLimit, -1);
  ASSERT_EQ(ListUnownedWeapons(out.data(), 12, 3), 3);
  EXPECT_EQ((std::vector<int32_t>(out.begin(), out.begin() + 3)), (std::vector<int32_t>{2, 7, 4415}));
  EXPECT_EQ(ListUnownedWeapons(out.data(), 125, 3), 0);
  EXPECT_EQ(ListUnownedWeapons(out.data(), -1, -1), 0) << "unset records do not match an invalid type";
  EXPECT_EQ(ListUnownedWeapons(out.data(), 12, 8), 0);
}

TEST_F(RealmUtilityRoutines, LandFeaturesFollowTheSideRecordsCount) {
  RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), 6);
  ASSERT_NE(side, nullptr);
  LandRecord* land = GetLandRecord(6);
  // This is the order in which the features are gathered: two state bytes, the adjustment, then
  // the land's further bytes. The sixth value is there to show that it is never copied.
  const int8_t bytes[6] = {4, 5, 6, 7, 8, 9};
  land->stateBytes[0] = 4;
  land->stateBytes[1] = 5;
  land->adjustment = 6;
  land->bytes[0] = 7;
  land->bytes[1] = 8;
  land->bytes[2] = 9;

  struct Case {
    uint8_t count;
    int32_t copied;
  };
  // The count comes from the side record's byte12. Up to 5 it also says how many features are
  // copied, but 6 copies none and is still reported as 6, so the count alone does not prove that
  // the slots were filled.
  const Case cases[] = {{0, 0}, {2, 2}, {5, 5}, {6, 0}};
  for (const Case& c : cases) {
    side->byte12 = c.count;
    LandFeatureList element;
    element.land = 6;
    std::fill(std::begin(element.features), std::end(element.features), int8_t{-9});
    ListLandFeatures(&element);
    EXPECT_EQ(element.count, c.count);
    for (int32_t i = 0; i < kLandFeatureSlots; ++i) {
      EXPECT_EQ(element.features[i], i < c.copied ? bytes[i] : -9) << int{c.count} << " feature " << i;
    }
  }
  LandFeatureList outside;
  outside.land = 24;
  outside.count = 3;
  // A land outside the table leaves the element untouched, so the count of 3 set above is still
  // there.
  ListLandFeatures(&outside);
  EXPECT_EQ(outside.count, 3);
}

// ------------------------------------------------------------- small helpers

TEST_F(RealmUtilityRoutines, SmallTableHelpers) {
  EXPECT_STREQ(GetRealmTextRow2190(400), "");
  EXPECT_STREQ(GetRealmTextRow2190(-1), "");
  EXPECT_STREQ(GetRealmTextRow2190(0), "") << "the tables are not loaded";

  uint8_t choices[2] = {7, 7};
  // The call writes 0 and 1 for true and 1 and 0 for false, and it returns the opposite of its
  // argument.
  EXPECT_FALSE(SetTwoChoiceSelection(choices, true));
  EXPECT_EQ(choices[0], 0);
  EXPECT_EQ(choices[1], 1);
  EXPECT_TRUE(SetTwoChoiceSelection(choices, false));
  EXPECT_EQ(choices[0], 1);
  EXPECT_EQ(choices[1], 0);

  // One entry more than the table holds is allocated, and all start nonzero, so a clear that ran
  // too far would show in entry 40.
  CounterBlock incomes[kInfluenceIncomeEntries + 1];
  std::fill(std::begin(incomes), std::end(incomes), CounterBlock{5, 6, 7});
  ClearInfluenceIncomeTable(incomes);
  EXPECT_EQ(incomes[39].counter2, 0);
  EXPECT_EQ(incomes[0].counter0, 0);
  EXPECT_EQ(incomes[40].counter0, 5) << "only the 40 entries";
}

TEST(RealmTable5Clear, KeepsTheThirdAndFourthWordOfEachGroup) {
  RealmTable5 block;
  uint32_t words[sizeof block / 4];
  // Each word gets its own nonzero value, so a word that was kept can be told from one that was
  // cleared or moved.
  for (uint32_t i = 0; i < std::size(words); ++i) words[i] = i + 1;
  std::memcpy(&block, words, sizeof block);
  ClearRealmTable5(&block);
  std::memcpy(words, &block, sizeof block);
  // Word 4 starts the cleared stretch: it, then per group of five words
  // the first, second and fifth, then the two tail words.
  for (uint32_t i = 0; i < std::size(words); ++i) {
    bool cleared = i == 4 || i >= 50;
    if (i >= 5 && i < 50) {
      // In the first group, words 5 to 9, this clears 5, 6 and 9 and keeps 7 and 8. The pattern
      // repeats for nine groups up to word 49.
      const uint32_t inGroup = (i - 5) % 5;
      cleared = inGroup == 0 || inGroup == 1 || inGroup == 4;
    }
    EXPECT_EQ(words[i], cleared ? 0u : i + 1) << "word " << i;
  }
  ClearRealmTable5(nullptr);
}

// ------------------------------------------------------ battle member slots

TEST(BattleResultSlotsClear, EmptiesBothSidesWhole) {
  BattleResultSlots slots;
  // The fill leaves no field at its cleared value. Officers and values must then become -1, while
  // flags become 0.
  std::memset(&slots, 0x5A, sizeof slots);
  ClearBattleResultSlots(&slots);
  for (int32_t side = 0; side < kBattleResultSides; ++side) {
    for (int32_t i = 0; i < kBattleResultSlots; ++i) {
      EXPECT_EQ(slots.officers[side][i], -1) << side << " " << i;
      EXPECT_EQ(slots.values[side][i], -1) << side << " " << i;
      EXPECT_EQ(slots.flags[side][i], 0) << side << " " << i;
    }
  }
  ClearBattleResultSlots(nullptr);
}

TEST_F(RealmUtilityRoutines, BattleMemberSlotsKeepTheMembersForTheResult) {
  // Band 3 without the parameter file: ten times 0.7 of the fourth ability.
  for (const auto& [officer, ability] : {std::pair{3, 100}, std::pair{7, 200}, std::pair{2102, 10}}) {
    Serve(officer, 0);
    Officer(officer)->live.statW4 = static_cast<uint16_t>(ability);
  }
  SetPlayerOfficer(7);
  // The selection mixes the awkward cases: empty places, the id 2103 just past the officers, and
  // officer 7 twice, who is also the player.
  const int32_t officers[kBattleSelectMembers] = {3, -1, 7, 2103, 2102, 7, -1, -1};
  int16_t values[kBattleSelectMembers] = {1, 2, 3, 4, 5, 6, 7, 8};
  BattleMemberDisplay display;
  std::memset(&display, 0x5A, sizeof display);
  FillBattleMemberSlots(officers, values, &display);
  // Only officers 0..2102 take their banded value; the others keep theirs.
  const int16_t expected[kBattleSelectMembers] = {700, 2, 1400, 4, 70, 1400, 7, 8};
  for (int32_t i = 0; i < kBattleSelectMembers; ++i) {
    // The banded value is written back into the caller's array and into both rows of the display,
    // and the officers are remembered as the current members.
    EXPECT_EQ(values[i], expected[i]) << i;
    EXPECT_EQ(display.values[0][i], expected[i]) << i;
    EXPECT_EQ(display.values[1][i], expected[i]) << i;
    EXPECT_EQ(GetCurrentBattleMembers()[i], officers[i]) << i;
  }
  EXPECT_EQ(display.playerSlot, 2) << "the first slot of the player's officer";
  EXPECT_EQ(display.counters[0], 0);
  EXPECT_EQ(display.counters[1], 0);

  // The first eight words are the members' values, and the last two go to the separate pair.
  const int32_t source[kBattleMemberSourceWords] = {10, 11, 12, 13, 14, 15, 16, 17, 40, 41};
  int32_t resultOfficers[kBattleResultSlots];
  int32_t resultValues[kBattleResultSlots];
  std::fill(std::begin(resultOfficers), std::end(resultOfficers), 99);
  std::fill(std::begin(resultValues), std::end(resultValues), 99);
  int32_t pair[2] = {0, 0};
  // The officers come from the members remembered by the earlier fill, not from the source. Result
  // slots beyond the selection get officer -1 and value 0.
  CopyBattleMemberSlots(resultOfficers, resultValues, source, pair);
  for (int32_t i = 0; i < kBattleResultSlots; ++i) {
    EXPECT_EQ(resultOfficers[i], i < kBattleSelectMembers ? officers[i] : -1) << i;
    EXPECT_EQ(resultValues[i], i < kBattleSelectMembers ? source[i] : 0) << i;
  }
  EXPECT_EQ(pair[0], 40);
  EXPECT_EQ(pair[1], 41);
  CopyBattleMemberSlots(resultOfficers, resultValues, nullptr, pair);
  EXPECT_EQ(resultValues[0], 0) << "no source: the values stay empty";
  EXPECT_EQ(pair[0], -1);
  EXPECT_EQ(pair[1], -1);

  // A selection without the player's officer has no player slot, and a null
  // argument changes nothing, not even the current members.
  SetPlayerOfficer(2000);
  FillBattleMemberSlots(officers, values, &display);
  EXPECT_EQ(display.playerSlot, -1);
  const int32_t others[kBattleSelectMembers] = {1, 1, 1, 1, 1, 1, 1, 1};
  // The officers differ from the remembered ones on purpose. If they were stored before the null
  // check, the first current member would now be 1 instead of 3.
  FillBattleMemberSlots(others, values, nullptr);
  EXPECT_EQ(GetCurrentBattleMembers()[0], 3);

  // A value past the 16-bit slot stops at its top instead of wrapping
  // round to a negative strength.
  Officer(3)->live.statW4 = 60000;
  FillBattleMemberSlots(officers, values, &display);
  EXPECT_EQ(values[0], INT16_MAX);
  EXPECT_EQ(display.values[1][0], INT16_MAX);
}

TEST(CommandRequestSlotsInit, KeepsTheFirstWordOnly) {
  CommandRequestSlots record;
  // The first word and the requests start with different values, so the test shows that only the
  // requests are set to -1.
  record.first = 42;
  std::fill(std::begin(record.requests), std::end(record.requests), 5);
  InitCommandRequestSlots(&record);
  EXPECT_EQ(record.first, 42);
  for (int32_t request : record.requests) EXPECT_EQ(request, -1);
  InitCommandRequestSlots(nullptr);
}

}  // namespace
