// The command screens' realm rules: the influence relation table and the
// personality weights, the officer list filters and sort, the player
// circle and the command availability tests.

#include "game/realm/realm_command_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/data/state/threshold_block.h"
#include "game/realm/player_purse.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_utility_routines.h"
#include "tests/game/realm/realm_world.h"

namespace {

// Fixture for the command rules. The helpers write straight into the realm tables that the rules
// read, so a test lays out officers, personality rows and rulers first and then calls a rule.
// Officers name their personality by row number, which is why the row given to Traits and the
// third argument of Person have to match.
class CommandRules : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    // The base set-up has to come first: the threshold block fetched next is written through its
    // pointer at once.
    RealmWorld::SetUp();
    // Virtue bands: 0 below 0, 1 for 0..99, 2 for 100..199, 3 for
    // 200..299, 4 from 300.
    ThresholdBlock* bands = GetThresholdBlock();
    // Both bounds belong to the band, so each low is one above the previous high and no virtue
    // from -9999 to 9999 falls between two bands.
    const int16_t lows[5] = {-9999, 0, 100, 200, 300};
    const int16_t highs[5] = {-1, 99, 199, 299, 9999};
    for (int32_t i = 0; i < 5; ++i) {
      bands->a[i] = lows[i];
      bands->b[i] = highs[i];
    }
  }
  static OfficerRecord* Officer(int32_t officer) { return GetRealmOfficer(officer); }
  static StrategyEventRecord* Row(int32_t n) { return &GetRealmTable0()->records[n]; }
  // Fills the row's bytes from index 0. Bytes past the end of the list keep what they held.
  static void Traits(int32_t row, std::initializer_list<uint8_t> traits) {
    int32_t i = 0;
    for (uint8_t t : traits) Row(row)->bytes[i++] = t;
  }
  // Officer with a person, in play, of an influence, with a personality and
  // a virtue.
  static void Person(int32_t officer, int32_t influence, int32_t way = 0, int16_t virtue = 50) {
    Serve(officer, influence);
    // The personality number is kept as a signed byte. The values used here, -1 to 120, all fit.
    Officer(officer)->master.byteG = static_cast<int8_t>(way);
    Officer(officer)->live.score = virtue;
  }
  // Sets both sides of a rulership, the influence's leader and the officer's position 1. It does
  // not demote an earlier ruler, so a test that changes rulers has to reset the old one's position
  // itself.
  static void Rule(int32_t influence, int32_t ruler) {
    SetInfluenceLeader(GetInfluenceRecord(GetInfluenceTable(), influence), ruler);
    SetOfficerPosition(ruler, 1);
  }
};

// ------------------------------------------------------ the relation table

TEST_F(CommandRules, RelationsCostFourPerTraitPointAndFiftyPerBand) {
  // Rows 1 and 2 are equal, so rulers 10 and 11 have trait distance 0 even though their
  // personality numbers differ.
  Traits(1, {2, 4, 6, 8});
  Traits(2, {2, 4, 6, 8});
  Traits(3, {3, 4, 4, 8});  // distance 3 from row 1
  Person(10, 0, 1, 50);
  Person(11, 1, 2, 60);   // same band as 10
  Person(12, 4, 3, 150);  // one band up
  // Personality 120 yields zeros for all four traits, which puts this ruler 2+4+6+8 = 20 points
  // away from row 1.
  Person(14, 5, 120, 50);  // no personality: all traits 0
  Rule(0, 10);
  Rule(1, 11);
  Rule(4, 12);
  Rule(5, 14);
  // The player serves influence 2 under ruler 13 and plans 3, 6, 6, 10.
  Person(13, 2, 1, 50);
  Rule(2, 13);
  // The player is not the ruler of his influence: his virtue 250 is band 3, ruler 13's 50 is band
  // 1. The different bands show whose virtue the table uses.
  Person(20, 2, 1, 250);
  SetPlayerOfficer(20);
  for (int32_t i = 0; i < 4; ++i) SetResourceByte(Player(), i, static_cast<uint8_t>(i == 0 ? 3 : i == 3 ? 10 : 6));

  // Holding the table as a struct member lets make_unique put it on the heap, which it would
  // refuse for a bare array of known bound.
  struct Holder {
    InfluenceRelationTable cells;
  };
  auto holder = std::make_unique<Holder>();
  InfluenceRelationTable& table = holder->cells;
  // No computed cell can exceed 120, so a 777 left after the build marks a cell that was not
  // written.
  for (auto& row : table) {
    for (int32_t& cell : row) cell = 777;
  }
  BuildInfluenceRelationTable(table);
  const InfluenceRelationTable& t = table;
  EXPECT_EQ(t[0][1], 120) << "same personality and band";
  EXPECT_EQ(t[1][0], 120);
  // Row 1 against row 3 is 1+0+2+0 = 3 points, costing 12, and bands 1 and 2 cost 50, which leaves
  // 58 in both directions.
  EXPECT_EQ(t[0][4], 120 - 12 - 50);
  EXPECT_EQ(t[4][0], 120 - 12 - 50);
  EXPECT_EQ(t[0][5], 120 - 4 * 20) << "no personality counts as traits 0";
  EXPECT_EQ(t[0][3], 120) << "influence without a ruler";
  EXPECT_EQ(t[3][0], 120);
  EXPECT_EQ(t[3][3], 120);
  // Towards the player's influence: the plan's levels (distance 1+2+0+2
  // from row 1) and the player's band 3 against the ruler's band 1.
  EXPECT_EQ(t[0][2], 120 - 4 * 5 - 50 * 2);
  // Row 3 is 3, 4, 4, 8 against the plan's 3, 6, 6, 10, and band 2 is one below the player's band
  // 3: 120 - 24 - 50 = 46. With ruler 13's band 1 the band cost would look the same, so the cell
  // for influence 0 above is what tells the two apart.
  EXPECT_EQ(t[4][2], 120 - 4 * (0 + 2 + 2 + 2) - 50 * 1);
  // The player's own row is not rewritten, save its diagonal.
  EXPECT_EQ(t[2][0], 777);
  EXPECT_EQ(t[2][39], 777);
  EXPECT_EQ(t[2][2], 120);

  // The lookup returns the cell as stored, in the row of the influence the player serves and the
  // column asked for. It does not compute a relation of its own.
  EXPECT_EQ(GetPlayerInfluenceRelation(t, 0), 777);
  table[2][5] = -33;
  EXPECT_EQ(GetPlayerInfluenceRelation(t, 5), -33);
  // Columns run from 0 to 39. An index on either side of that gives 0 and reads no cell.
  EXPECT_EQ(GetPlayerInfluenceRelation(t, 40), 0);
  EXPECT_EQ(GetPlayerInfluenceRelation(t, -1), 0);
  SetOfficerInfluence(20, -1);
  EXPECT_EQ(GetPlayerInfluenceRelation(t, 5), 0) << "the player serves no influence";
}

TEST_F(CommandRules, PersonalityWeights) {
  Traits(1, {1, 2, 5, 2});
  Traits(2, {1, 2, 5, 2});
  Person(10, 0, 1, 50);
  Person(11, 0, 2, 60);
  Person(12, 0, 2, 150);
  Person(13, 0, 100, 50);
  EXPECT_FLOAT_EQ(CalcTraitTwoWeight(10), 1.0f);
  EXPECT_FLOAT_EQ(CalcTraitSumFactor(10), 0.0f);
  // Officer 13 has no personality row, so the weight falls to 0 while the sum factor goes to 1,
  // the reverse of officer 10.
  EXPECT_FLOAT_EQ(CalcTraitTwoWeight(13), 0.0f);
  EXPECT_FLOAT_EQ(CalcTraitSumFactor(13), 1.0f);
  EXPECT_FLOAT_EQ(CalcTraitSumFactor(2103), 1.0f);
  EXPECT_FLOAT_EQ(CalcPersonalityCompatibility(10, 11), 1.0f);
  // Equal traits but bands 1 and 2. The 50 for one band leaves 50 of 100, and averaging 0.5 with 1
  // gives 0.75.
  EXPECT_FLOAT_EQ(CalcPersonalityCompatibility(10, 12), 0.75f);
  EXPECT_FLOAT_EQ(CalcPersonalityCompatibility(10, 13), 1.0f) << "no personality";
  EXPECT_FLOAT_EQ(CalcPersonalityCompatibility(10, 2103), 1.0f);
  // Only the first trait now differs, 3 against 1. Two points at 4 each leave 92 of 100, so the
  // result is (0.92 + 1) / 2 = 0.96.
  Traits(2, {3, 2, 5, 2});
  EXPECT_FLOAT_EQ(CalcPersonalityCompatibility(10, 11), (92.0f / 100.0f + 1.0f) * 0.5f);
}

TEST_F(CommandRules, WayoflifeCompatibility) {
  Traits(1, {2, 4, 6, 8});
  Traits(2, {3, 4, 4, 8});    // distance 3 from row 1
  Traits(3, {40, 0, 0, 20});  // distance 60 from row 1
  Person(10, 0, 1, 50);
  Person(11, 0, 2, 150);  // one band above 10
  Person(12, 0, 3, 350);  // three bands above 10
  Person(13, 0, 100, 50);
  Person(14, 0, -1, 50);
  struct Case {
    int32_t a, b, expected;
    const char* what;
  };
  // The "no floor" case works out at 120 - 240 - 150 = -270, so callers must expect negative
  // values. The cases without a usable pair return the full 120, the same as a perfect match.
  const Case cases[] = {
      {10, 10, 120, "an officer with himself"},
      {10, 11, 120 - 4 * 3 - 50, "traits and band apart"},
      {11, 10, 120 - 4 * 3 - 50, "symmetric"},
      {10, 12, 120 - 4 * 60 - 50 * 3, "no floor"},
      {10, 13, 120, "way of life 100"},
      {14, 10, 120, "no way of life"},
      {10, 2103, 120, "not an officer"},
      {-1, 10, 120, "no linked officer"},
  };
  for (const Case& c : cases) EXPECT_EQ(GetWayoflifeCompatibility(c.a, c.b), c.expected) << c.what;
}

// ------------------------------------------------------------ officer lists

TEST_F(CommandRules, AnOfficerTakesHisInfluencesColourElseHisOwn) {
  // Colour 11 differs from each officer's own colour, so the result shows which source was used.
  SetInfluenceColour(GetInfluenceRecord(GetInfluenceTable(), 4), 11);
  Serve(20, 4);
  Serve(21, -1);
  Officer(20)->master.byteE = 3;
  Officer(21)->master.byteE = 5;
  // An influence byte without a person behind it does not count.
  Officer(22)->master.byteE = 7;
  // Written directly into the record instead of through Serve, so the officer has an influence
  // number but no person. His own colour 7 must win over the influence's 11.
  Officer(22)->live.influence = 4;
  EXPECT_EQ(GetOfficerColourWord(20), 11);
  EXPECT_EQ(GetOfficerColourWord(21), 5);
  EXPECT_EQ(GetOfficerColourWord(22), 7);
  EXPECT_EQ(GetOfficerColourWord(-1), -1);
  EXPECT_EQ(GetOfficerColourWord(2103), -1);
}

TEST_F(CommandRules, ListFiltersKeepTheSourceOrder) {
  Row(1)->links[3].event = 120;
  Row(2)->links[9].event = 600;  // above 575: read as 577
  Person(10, 0, 1);
  Person(11, 1, 2);
  Person(12, 2, 100);  // no personality
  Person(13, 3, 1);
  Serve(14, -1);
  // Ids 2103 and -1 lie just outside the officer range of 0 to 2102. The filters have to pass over
  // them without ending the list there.
  const int32_t source[] = {13, 11, 2103, 12, 10, 14, -1};
  std::vector<int32_t> out(8, -5);
  int32_t count = -1;
  // Officers 13 and 10 both have row 1, where event 120 sits in link 3. They come out as 13, 10
  // because the source lists them that way, not by id.
  FilterOfficersByPersonalityEvent(out.data(), &count, source, 7, 120);
  EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + count), (std::vector<int32_t>{13, 10}));
  FilterOfficersByPersonalityEvent(out.data(), &count, source, 7, 577);
  EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + count), (std::vector<int32_t>{11}))
      << "ids above 575 read as none";
  FilterOfficersByPersonalityEvent(out.data(), &count, source, 0, 120);
  EXPECT_EQ(count, 0);

  *GetInfluencePurse(0) = CounterBlock{500, 0, 100};
  *GetInfluencePurse(1) = CounterBlock{499, 0, 900};
  *GetInfluencePurse(3) = CounterBlock{800, 0, 99};
  // The limit is inclusive: 500 passes and 499 does not. Officer 14 serves no influence, so there
  // is no purse to test and he drops out.
  FilterOfficersByInfluenceFunds(out.data(), &count, source, 7, 500);
  EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + count), (std::vector<int32_t>{13, 10}));
  FilterOfficersByInfluenceThirdCounter(out.data(), &count, source, 7, 100);
  EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + count), (std::vector<int32_t>{11, 10}));
  // The destination may be the source.
  std::vector<int32_t> self(source, source + 7);
  // Even a limit of 0 drops officer 14 and the two invalid ids, so serving an influence is a
  // condition of its own, apart from the amount.
  FilterOfficersByInfluenceFunds(self.data(), &count, self.data(), 7, 0);
  EXPECT_EQ(std::vector<int32_t>(self.begin(), self.begin() + count), (std::vector<int32_t>{13, 11, 12, 10}));
}

TEST_F(CommandRules, EditAndLeadingOfficersInPlay) {
  // The ids sit at the edges of the ranges: 99 and 100 around the end of the leading officers,
  // 2049 and 2050 around the end of the edit officers.
  for (int32_t officer : {0, 99, 100, 850, 2049, 2050}) Serve(officer, -1);
  // Officer 851 lies between two ids that are listed, so only his state 2, out of play, can keep
  // him off the list.
  Serve(851, -1, 2);
  std::vector<int32_t> out(kOfficerListCapacity, -5);
  int32_t count = -1;
  ListEditOfficersInPlay(out.data(), &count);
  EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + count), (std::vector<int32_t>{850, 2049}));
  ListLeadingOfficersInPlay(out.data(), &count);
  EXPECT_EQ(std::vector<int32_t>(out.begin(), out.begin() + count), (std::vector<int32_t>{0, 99}));
}

TEST_F(CommandRules, SortPutsTheHighestBandedValueFirst) {
  // Without the parameter file every officer is in the last level band
  // (factor 0.7), so the order follows the fourth stat.
  const int32_t stats[][2] = {{30, 100}, {31, 400}, {32, 200}, {33, 300}, {34, 50}};
  for (const auto& s : stats) {
    Serve(s[0], 0);
    Officer(s[0])->live.statW4 = static_cast<uint16_t>(s[1]);
  }
  std::vector<int32_t> source(kOfficerListCapacity, -1);
  const int32_t ids[] = {30, 31, 32, 33, 34};
  std::copy(ids, ids + 5, source.begin());
  // A marker in the last slot, far beyond the five sorted entries, shows how much of the list is
  // copied.
  source[kOfficerListCapacity - 1] = 99;
  std::vector<int32_t> sorted(kOfficerListCapacity, -5);
  SortOfficerList(sorted.data(), source.data(), 5);
  EXPECT_EQ(std::vector<int32_t>(sorted.begin(), sorted.begin() + 5), (std::vector<int32_t>{31, 33, 32, 30, 34}));
  EXPECT_EQ(sorted.back(), 99) << "the whole list is copied";

  // One list as destination and source; equal values keep their order.
  Officer(34)->live.statW4 = 100;
  std::vector<int32_t> pair = {34, 30};
  // The buffer must have full capacity even for two entries, since the routine copies the whole
  // list whatever the count.
  pair.resize(kOfficerListCapacity, -1);
  SortOfficerList(pair.data(), pair.data(), 2);
  EXPECT_EQ(pair[0], 34);
  EXPECT_EQ(pair[1], 30);

  // A count below 2 does nothing, not even the copy.
  std::vector<int32_t> untouched(kOfficerListCapacity, -5);
  SortOfficerList(untouched.data(), source.data(), 1);
  EXPECT_EQ(untouched[0], -5);
  // True means the first officer has the lower value and belongs after the second: 100 against 400
  // here. This is the reverse of a usual "comes before" predicate.
  EXPECT_TRUE(CompareOfficerBandedValue(&ids[0], &ids[1]));
  EXPECT_FALSE(CompareOfficerBandedValue(&ids[1], &ids[0]));
  // Were officer 40 treated as having value 0, he would rank below 31 and the result would be
  // true.
  const int32_t noPerson = 40;
  EXPECT_FALSE(CompareOfficerBandedValue(&noPerson, &ids[1])) << "an officer without a person compares equal";
}

// -------------------------------------------------------- the player circle

TEST_F(CommandRules, PlayerCircleLinks) {
  Person(20, 2);
  SetPlayerOfficer(20);
  EXPECT_FALSE(IsPlayerSecondOfficerInPlay());
  Person(21, 2);
  // Being in the same influence is not enough; the player's record has to name the officer.
  SetSecondOfficer(Player(), 21);
  EXPECT_TRUE(IsPlayerSecondOfficerInPlay());
  Person(kRealmOfficer1700, 2);
  Person(22, 2);
  SetOfficerPairEntry(22, 0, Player());
  // The test looks through the link fields of the circle's members: the second officer, officer
  // 1700 and the partner each point at one target here.
  Officer(21)->live.link = 30;
  Officer(kRealmOfficer1700)->live.link = 31;
  Officer(22)->live.link = 32;
  for (int32_t officer : {30, 31, 32}) EXPECT_TRUE(IsLinkedToPlayerCircle(officer)) << officer;
  EXPECT_FALSE(IsLinkedToPlayerCircle(33));
  EXPECT_FALSE(IsLinkedToPlayerCircle(-1));
  Serve(22, 2, 2);  // the partner leaves play
  EXPECT_FALSE(IsLinkedToPlayerCircle(32));
  Serve(21, 2, 2);
  EXPECT_FALSE(IsPlayerSecondOfficerInPlay());
  EXPECT_FALSE(IsLinkedToPlayerCircle(30));
}

// ------------------------------------------------------ command availability

TEST_F(CommandRules, AvailabilityNeedsThePlayerInAnInfluence) {
  EXPECT_FALSE(PlayerInfluenceHasRoom());
  Person(20, -1);
  SetPlayerOfficer(20);
  // The tests share one signature without arguments, so a single loop can check that each refuses
  // a player who serves no influence.
  for (bool (*test)() : {PlayerInfluenceHasRoom, PlayerInfluenceHasMoreThanTwo, PlayerInfluenceHasOtherOfficer,
                         PlayerInfluenceBelowCounterCap, IsInfluenceRulerOutsideCircle, CanFindPartnerCandidate,
                         IsRulerFriendshipAtLeast, IsPlayerRuler}) {
    EXPECT_FALSE(test());
  }
}

TEST_F(CommandRules, AvailabilityOfTheInfluencesCommands) {
  Person(20, 2);
  SetPlayerOfficer(20);
  Rule(2, 20);
  EXPECT_TRUE(IsPlayerRuler());
  EXPECT_TRUE(PlayerInfluenceHasRoom());
  EXPECT_FALSE(PlayerInfluenceHasMoreThanTwo());
  EXPECT_FALSE(PlayerInfluenceHasOtherOfficer()) << "only the player";
  EXPECT_TRUE(PlayerInfluenceBelowCounterCap());
  // The player himself counts as outside the circle here. Only the second officer and officer 1700
  // turn the answer to false further down.
  EXPECT_TRUE(IsInfluenceRulerOutsideCircle());

  // The circle does not count as other officers.
  Person(21, 2);
  SetSecondOfficer(Player(), 21);
  Person(kRealmOfficer1700, 2);
  EXPECT_TRUE(PlayerInfluenceHasMoreThanTwo());
  EXPECT_FALSE(PlayerInfluenceHasOtherOfficer());
  Person(22, 2);
  EXPECT_TRUE(PlayerInfluenceHasOtherOfficer());

  // One member at 999999 is enough to fail the test, although he is neither the player nor the
  // ruler.
  Officer(22)->live.counters.counter1 = 999999;
  EXPECT_FALSE(PlayerInfluenceBelowCounterCap());

  // A ruler from the circle.
  Rule(2, 21);
  // Rule left the player at position 1, so he has to be demoted by hand before the ruler test can
  // give false.
  SetOfficerPosition(20, 2);
  EXPECT_FALSE(IsInfluenceRulerOutsideCircle());
  EXPECT_FALSE(IsPlayerRuler());
  Rule(2, kRealmOfficer1700);
  EXPECT_FALSE(IsInfluenceRulerOutsideCircle());

  // Partner candidates: friendship 10 outside the circle.
  EXPECT_FALSE(CanFindPartnerCandidate());
  // Officer 22 is the only member outside the circle at this point, so his value alone turns the
  // answer.
  Officer(22)->live.rank = 10;
  EXPECT_TRUE(CanFindPartnerCandidate());
  Person(23, 2);
  Person(24, 2);
  // One partner fills only slot 0, so a candidate can still be found. Filling slot 1 as well is
  // what ends it.
  SetOfficerPairEntry(23, 0, Player());
  EXPECT_TRUE(CanFindPartnerCandidate());
  SetOfficerPairEntry(24, 1, Player());
  EXPECT_FALSE(CanFindPartnerCandidate()) << "both partner slots are filled";

  // Sixty officers in play fill the influence.
  for (int32_t officer = 100; officer < 155; ++officer) Person(officer, 2);
  // The loop adds 55 officers to the six already serving, so 61 are in play in influence 2.
  EXPECT_FALSE(PlayerInfluenceHasRoom());
}

}  // namespace
