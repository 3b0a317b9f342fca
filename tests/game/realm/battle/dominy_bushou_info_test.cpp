// The officer panels over a small realm: the values a panel shows for an
// officer (plate, level, experience, level counts, rating pips, way of
// life), the officer setters and the panels drawing nothing without an
// officer.

#include "game/realm/battle/dominy_bushou_info.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/data/state/growth_curve_block.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_record_routines.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/flushed_2d_entries.h"

namespace {

using realm_world::OfficerAt;

// Checks the values an officer panel shows and how two panel classes take their officer. The
// fixture serves four officers, makes officer 10 the player's and fills two rows of the growth
// curve, whose index is the stored level. The tests write to the officer, player or way-of-life
// records and call GetBushouInfoValues again, which derives the whole set of shown values from
// them. The last test goes through the panels themselves, where a refused or cleared officer
// decides whether DrawContents adds an entry to the 2D draw list.
class BushouInfoTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    for (int32_t officer : {10, 20, 21, 22}) Serve(officer, 0);
    SetRealmPlayerOfficer(Player(), 10);
    GrowthCurveBlock* curve = GetGrowthCurveBlock();
    ASSERT_NE(curve, nullptr);
    curve->b[4] = 7;  // capped at 3
    curve->c[4] = 5;
    curve->b[98] = 2;
    curve->c[98] = 12;  // capped at 8
  }
};

TEST_F(BushouInfoTest, RatingPipsCountUpToTheirThresholds) {
  // The thresholds 33, 66 and 99 belong to the lower count: 33 gives one pip and 34 gives two.
  // Anything above 99 gives four, and negative values still give one.
  const int32_t cases[][2] = {{-5, 1}, {0, 1}, {33, 1}, {34, 2}, {66, 2}, {67, 3}, {99, 3}, {100, 4}, {255, 4}};
  for (const auto& c : cases) EXPECT_EQ(RatingPipCount(c[0]), c[1]) << c[0];
}

// The stored level counts from 0 and is shown plus one, so 4 is shown as 5 and reads curve row 4:
// b 7 is held at 3, c 5 stays. Experience fills the bar at 999999, and 2000000 does not fill it
// further.
TEST_F(BushouInfoTest, TheProfileShowsLevelExperienceCountsAndRatings) {
  OfficerRecord* record = OfficerAt(20);
  struct Case {
    uint8_t level;
    uint32_t experience;
    int32_t shownLevel;
    float fill;
    int32_t countA;
    int32_t countB;
  };
  const Case cases[] = {
      {0, 0, 1, 0.0f, 0, 0},
      {4, 999999, 5, 1.0f, 3, 5},
      {98, 2000000, 99, 1.0f, 2, 8},
      {120, 0, 121, 0.0f, 1, 1},  // outside the level table: one pip each
  };
  for (const Case& c : cases) {
    record->live.level = c.level;
    record->live.total = c.experience;
    const BushouInfoValues v = GetBushouInfoValues(20);
    ASSERT_TRUE(v.shown);
    EXPECT_EQ(v.level, c.shownLevel) << int(c.level);
    EXPECT_FLOAT_EQ(v.experienceFill, c.fill) << int(c.level);
    EXPECT_EQ(v.countA, c.countA) << int(c.level);
    EXPECT_EQ(v.countB, c.countB) << int(c.level);
  }
  EXPECT_EQ(GetBushouInfoValues(20).experience, 0);
  // The number is capped like the bar: 2000000 is shown as 999999.
  record->live.total = 2000000;
  EXPECT_EQ(GetBushouInfoValues(20).experience, 999999);

  record->live.statW1 = 500;
  record->live.statW4 = 1000;
  // Filled pips come from the current percentage and shown pips from the ceiling. Pair 34 and 100
  // gives two filled out of four shown; pair 0 and 0 still gives one of each.
  const uint8_t current[4] = {33, 34, 100, 0};
  const uint8_t ceilings[4] = {33, 100, 100, 0};
  for (int32_t i = 0; i < 4; ++i) {
    record->live.percentages[i] = current[i];
    record->master.valueGroup[i] = ceilings[i];
  }
  const BushouInfoValues v = GetBushouInfoValues(20);
  EXPECT_FLOAT_EQ(v.abilityFills[0], 0.5f);
  EXPECT_FLOAT_EQ(v.abilityFills[3], 1.0f);
  EXPECT_EQ(v.abilities[4], 0);  // no master row
  const int32_t filled[4] = {1, 2, 4, 1};
  const int32_t shown[4] = {1, 4, 4, 1};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(v.ratingFilled[i], filled[i]) << i;
    EXPECT_EQ(v.ratingShown[i], shown[i]) << i;
  }
}

TEST_F(BushouInfoTest, PlateAndGenderIcon) {
  // Officer 21 is named by the player's second-officer word and 22 by a pair entry, which gives
  // plates 61 and 60; an officer with neither gets 59. When 22 holds both, the pair entry wins.
  SetSecondOfficer(Player(), 21);
  SetOfficerPairEntry(22, 0, Player());
  EXPECT_EQ(GetPlayerPartnerOfficer(), 21);
  EXPECT_EQ(GetBushouInfoValues(21).plate, 61);
  EXPECT_EQ(GetBushouInfoValues(22).plate, 60);
  EXPECT_EQ(GetBushouInfoValues(20).plate, 59);
  SetSecondOfficer(Player(), 22);  // both a partner and the partner word
  EXPECT_EQ(GetBushouInfoValues(22).plate, 60);

  // Just 0 and 1 have an icon, 22 and 23; other values, negative ones included, give -1.
  const int8_t genders[][2] = {{0, 22}, {1, 23}, {2, -1}, {-1, -1}};
  for (const auto& g : genders) {
    OfficerAt(20)->master.byteD = g[0];
    EXPECT_EQ(GetBushouInfoValues(20).genderIcon, g[1]) << int(g[0]);
  }
}

TEST_F(BushouInfoTest, TheWayOfLifeOfThePlayerComesFromThePlayerRecord) {
  RealmTable0* ways = GetRealmTable0();
  ASSERT_NE(ways, nullptr);
  // The kind row is 2690 plus the kind, so 5 gives 2695. A kind without a text, such as 100, gives
  // -1 while the way of life itself is still shown.
  ways->records[12].tail[0] = 5;
  ways->records[40].tail[0] = 100;  // no kind text
  // Both officers carry 40 in their master data, so the 12 shown for officer 10 can come from
  // nowhere but the player record.
  OfficerAt(10)->master.byteG = 40;
  OfficerAt(20)->master.byteG = 40;
  Player()->valueByte = 12;
  const BushouInfoValues player = GetBushouInfoValues(10);
  EXPECT_EQ(player.wayOfLife, 12);
  EXPECT_EQ(player.wayOfLifeKindRow, 2695);
  const BushouInfoValues other = GetBushouInfoValues(20);
  EXPECT_EQ(other.wayOfLife, 40);
  EXPECT_EQ(other.wayOfLifeKindRow, -1);
  OfficerAt(20)->master.byteG = -1;
  EXPECT_EQ(GetBushouInfoValues(20).wayOfLife, -1);
}

TEST_F(BushouInfoTest, TheSettersAndThePanelsWithoutAnOfficer) {
  EXPECT_FALSE(GetBushouInfoValues(-1).shown);
  EXPECT_FALSE(GetBushouInfoValues(2103).shown);
  CDominyBushouInfo info;
  EXPECT_EQ(info.officer, -1);
  info.SetOfficer(20);
  // An id past the officers is ignored and 20 stays, whereas -1 is accepted and clears the panel.
  info.SetOfficer(2103);
  EXPECT_EQ(info.officer, 20);
  info.SetOfficer(-1);
  EXPECT_EQ(info.officer, -1);
  CDominyBushouInfo_2 second;
  second.SetOfficer(20);
  // This panel's setter refuses -1 as well, so it cannot be cleared this way and goes on showing
  // officer 20.
  second.SetOfficer(-1);
  EXPECT_EQ(second.officer, 20);

  ASSERT_TRUE(Create2DDrawList());
  info.DrawContents();
  EXPECT_EQ(CountFlushed2DEntries(), 0);
  info.SetOfficer(20);
  info.DrawContents();
  EXPECT_EQ(CountFlushed2DEntries(), 1);  // the whole panel as one range
  second.DrawContents();
  EXPECT_EQ(CountFlushed2DEntries(), 1);
  DestroyDrawList();
}

}  // namespace
