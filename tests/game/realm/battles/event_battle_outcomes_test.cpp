// The event battles' outcome rules: ids without a rule, a fallen
// influence shared out among its neighbours (also when a land has none),
// the land-1 and land-11 rules with their holders making way, the fall of
// officer 55's influence into new ones and the rise of officer 28's band.
// The realm is AftermathWorld's with the lands in a ring (land n borders
// n - 1 and n + 1); the scenario's officers serve influence 3 (E).

#include "game/realm/battles/event_battle_outcomes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "engine/core/shared_random.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/battles/realm_battle_context.h"
#include "game/realm/realm_campaigns.h"
#include "tests/game/realm/battles/aftermath_world.h"

namespace aftermath_test {
namespace {

constexpr int32_t kE = 3;

class EventBattleTest : public AftermathWorld {
 protected:
  EventBattleTest() {
    overrides_ = {{82, 1000},  {84, 2000},  {86, 3000},  {88, 4000},  {90, 5000},   {92, -200000}, {94, 7000},
                  {96, 8000},  {98, -200000}, {100, 10000}, {102, 11000}, {106, 12000}, {108, 13000}};
  }
  void SetUp() override {
    AftermathWorld::SetUp();
    Ring();
  }
  static void Ring() {
    for (int32_t land = 0; land < 24; ++land) {
      RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
      for (int8_t& neighbour : side->five) neighbour = -1;
      side->five[0] = static_cast<int8_t>((land + 23) % 24);
      side->five[1] = static_cast<int8_t>((land + 1) % 24);
    }
  }
  void Reset() {
    Rebuild();
    Ring();
  }
  static std::vector<int32_t> Lands(const int32_t* lands, int32_t count) {
    return std::vector<int32_t>(lands, lands + count);
  }
  static const CounterBlock& Purse(int32_t influence) { return Influence(influence)->resources; }
  int32_t lands_[24] = {};
  int32_t count_ = -1;
};

TEST_F(EventBattleTest, IdsWithoutARuleChangeNothing) {
  for (const int32_t id : {11, 121, 122, 0, 29, 119, -1, 999}) {
    SCOPED_TRACE(id);
    lands_[0] = 3;
    count_ = 5;
    EXPECT_EQ(ApplyEventBattleOutcome(id, true, lands_, &count_), kEventBattleNoRow);
    EXPECT_EQ(count_, 0);
    EXPECT_EQ(lands_[0], -1);
    EXPECT_EQ(GetLandHolder(5), 20);
  }
  EXPECT_EQ(ApplyEventBattleOutcome(10, true, nullptr, nullptr), 3164);
}

TEST_F(EventBattleTest, AFallenInfluenceIsSharedOutAmongItsNeighbours) {
  // Officer 37 rules E from land 9 and holds 9 and 10; 40 and 41 stand in
  // land 10. Land 9 borders no other influence at first; land 10 borders
  // D's land 11.
  Rule(kE, 37, 9);
  Hold(10, 37);
  Hold(11, 22);
  Officer(40, kE, 6, 10, 37);
  Officer(41, kE, 6, 10, 37);
  InfluenceState& campaign = Influence(kA)->state;
  InitInfluenceState(&campaign);
  campaign.landBytes[kCampaignTargetLand] = 9;
  EXPECT_EQ(EventBattleOfficer37(true, lands_, &count_), 3164);
  EXPECT_EQ(Lands(lands_, count_), (std::vector<int32_t>{9, 10}));
  EXPECT_EQ(GetLandHolder(10), 20);
  EXPECT_EQ(GetLandHolder(9), 20);  // on the second pass, beside land 10
  EXPECT_EQ(GetOfficerInfluence(40), kD);
  EXPECT_EQ(GetOfficerInfluence(41), kD);
  EXPECT_EQ(Influence(kE)->leader, -1);
  EXPECT_EQ(Rec(37)->live.state, 2);
  EXPECT_EQ(campaign.landBytes[kCampaignTargetLand], -1);
}

TEST_F(EventBattleTest, AtMostFiveOfficersFollowALandAndNeverPastSixty) {
  struct Case {
    int32_t inD;  // D's officers beyond its four
    int32_t moved;
  };
  for (const Case c : {Case{0, 5}, Case{54, 2}, Case{60, 0}}) {
    SCOPED_TRACE(c.inD);
    Reset();
    Rule(kE, 37, 9);
    Hold(9, 37);
    Hold(10, 22);
    for (int32_t i = 0; i < 7; ++i) Officer(400 + i, kE, 6, 9, 37);
    for (int32_t i = 0; i < c.inD; ++i) Officer(500 + i, kD, 6, 5, 20);
    GetRealmCalendarBlock()->flagWord = 0;
    EventBattleOfficer37(true, lands_, &count_);
    int32_t moved = 0;
    for (int32_t i = 0; i < 7; ++i) moved += GetOfficerInfluence(400 + i) == kD ? 1 : 0;
    EXPECT_EQ(moved, c.moved);
    // Without the execution setting officer 37 stays in play.
    EXPECT_EQ(Rec(37)->live.state, 1);
  }
}

TEST_F(EventBattleTest, TheNamedOfficerLeavesPlayOnlyWithTheExecutionSetting) {
  // Each rule won through the dispatch, once with the setting and once
  // without; `officer` is the one its rule may remove from play.
  struct Case {
    int32_t id;
    int32_t officer;
    void (*scenario)();
  };
  const Case cases[] = {
      {10, 37, [] { Rule(kE, 37, 9); }},
      {12, 35, [] { Rule(kE, 35, 15); }},
      {14, 36,
       [] {
         Officer(4, kA, 6, 0, 10);
         Rule(kE, 36, 1);
       }},
      {30, 55,
       [] {
         Officer(2, kA, 6, 0, 10);
         Rule(kE, 55, 20);
       }},
      {120, 510,
       [] {
         Rule(kE, 785, 11);
         Officer(28, -1, 9, 3, -1);
         Officer(510, kD, 6, 5, 20);
       }},
  };
  for (const Case& c : cases) {
    for (const bool execution : {true, false}) {
      SCOPED_TRACE(testing::Message() << "id " << c.id << (execution ? " with" : " without") << " executions");
      Reset();
      c.scenario();
      GetRealmCalendarBlock()->flagWord = execution ? 1 : 0;
      EXPECT_NE(ApplyEventBattleOutcome(c.id, true, lands_, &count_), kEventBattleNoRow);
      EXPECT_EQ(Rec(c.officer)->live.state, execution ? 2 : 1);
    }
  }
}

TEST_F(EventBattleTest, ALandWithoutForeignNeighboursEndsTheSharing) {
  Rule(kE, 35, 15);
  EXPECT_EQ(EventBattleOfficer35(true, lands_, &count_), 3170);
  EXPECT_EQ(Lands(lands_, count_), (std::vector<int32_t>{15}));
  EXPECT_EQ(Influence(kE)->leader, -1);
}

TEST_F(EventBattleTest, ALostBattleAddsTheRealmParameterToTheInfluence) {
  Rule(kE, 35, 15);
  EXPECT_EQ(EventBattleOfficer35(false, lands_, &count_), 3171);
  EXPECT_EQ(count_, 0);
  EXPECT_EQ(Purse(kE).counter0, 2);
  EXPECT_EQ(Purse(kE).counter1, 2);
  EXPECT_EQ(Purse(kE).counter2, 2);
  EXPECT_EQ(Influence(kE)->leader, 35);
}

// ------------------------------------------------------------------ land 1

TEST_F(EventBattleTest, LandOneGoesToOfficerFourAndItsHolderMakesWay) {
  struct Case {
    const char* name;
    int32_t holder;         // of land 1: 36, lord 43 or officer 45
    bool livesInLand1;      // officer 36
    bool holdsLand2;        // officer 36 (else lord 44 holds it)
    int32_t land1After;
    int32_t officer42Land;  // E's officer 42 stood in land 1
    int32_t land2Holder;
  };
  const Case cases[] = {
      {"a lord makes way", 43, false, true, 4, 1, 36},
      {"36 takes his officers to his other land", 36, true, true, 4, 2, 36},
      {"36 takes over a lord's land", 36, true, false, 4, 2, 36},
      {"36 does not live there", 36, false, true, 4, 1, 36},
      {"an ordinary holder keeps it", 45, false, true, 45, 1, 36},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Officer(4, kA, 6, 0, 10);
    // E's lands are 1, 2 and (where 36 lives when not in land 1) 3, so
    // that no rule has two lands to draw from.
    Rule(kE, 36, c.livesInLand1 ? 1 : 3);
    Officer(43, kE, 4, 1, 36);
    Officer(44, kE, 4, 2, 36);
    Officer(45, kE, 6, 1, 36);
    Officer(46, kE, 6, 2, 44);
    Officer(42, kE, 6, 1, 36);
    Hold(1, c.holder);
    Hold(2, c.holdsLand2 ? 36 : 44);
    EXPECT_EQ(EventBattleLand1(true, lands_, &count_), 3176);
    EXPECT_EQ(GetLandHolder(1), c.land1After);
    EXPECT_EQ(GetOfficerLand(42), c.officer42Land);
    EXPECT_EQ(GetLandHolder(2), c.land2Holder);
    if (c.holder == 43) {
      EXPECT_EQ(GetOfficerPosition(43), kOfficerPositionFallenHolder);
      EXPECT_EQ(GetOfficerLand(43), 3);
    }
    if (!c.holdsLand2) {
      EXPECT_EQ(GetOfficerPosition(44), kOfficerPositionFallenHolder);
      EXPECT_EQ(GetOfficerLinkedOfficer(46), 36);
    }
    EXPECT_EQ(Purse(kE).counter0, 3);
    EXPECT_EQ(Purse(kA).counter0, 4);
  }
}

TEST_F(EventBattleTest, AOneLandInfluenceHandsItsLandOverAndFalls) {
  Officer(4, kA, 6, 0, 10);
  Rule(kE, 36, 1);
  Officer(42, kE, 6, 1, 36);
  Officer(43, kD, 6, 5, 36);  // follows 36 from another influence
  EXPECT_EQ(EventBattleLand1(true, lands_, &count_), 3176);
  EXPECT_EQ(Lands(lands_, count_), (std::vector<int32_t>{1}));
  EXPECT_EQ(GetLandHolder(1), 4);
  EXPECT_EQ(GetOfficerInfluence(42), -1);
  EXPECT_EQ(GetOfficerInfluence(43), -1);
  EXPECT_EQ(Influence(kE)->leader, -1);
  EXPECT_EQ(Rec(36)->live.state, 2);
  EXPECT_EQ(Purse(kA).counter0, 4);
  EXPECT_EQ(EventBattleLand1(false, lands_, &count_), 3177);
}

// ----------------------------------------------------------------- land 11

TEST_F(EventBattleTest, LandElevenRulesMoveTheLandAndPayBothSides) {
  struct Case {
    const char* name;
    int32_t id;
    bool won;
    int32_t row;
    int32_t land11;
    int32_t purseA;  // officer 4's influence, first resource
    int32_t purseE;  // officer 29's
  };
  const Case cases[] = {
      // A resource the rule takes below 0 stays at 0.
      {"attack won", 17, true, 3182, 4, 7 + 100, 0},
      {"attack lost", 17, false, 3183, 29, 100, 8 + 100},
      {"defence won", 16, true, 3188, 29, 0, 10 + 100},
      {"defence lost", 16, false, 3189, 4, 11 + 100, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Officer(4, kA, 6, 0, 10);
    Rule(kE, 29, 11);
    Hold(12, 29);
    Officer(42, kE, 6, 11, 29);
    Influence(kA)->resources = CounterBlock{100, 100, 100};
    Influence(kE)->resources = CounterBlock{100, 100, 100};
    EXPECT_EQ(ApplyEventBattleOutcome(c.id, c.won, lands_, &count_), c.row);
    EXPECT_EQ(Lands(lands_, count_), (std::vector<int32_t>{11}));
    EXPECT_EQ(GetLandHolder(11), c.land11);
    EXPECT_EQ(GetOfficerLand(42), c.land11 == 4 ? 12 : 11);
    EXPECT_EQ(Purse(kA).counter0, c.purseA);
    EXPECT_EQ(Purse(kE).counter0, c.purseE);
  }
}

// Officer 4 takes land 11 from a lord with its siege progress as it was,
// from officer 29 with it cleared; land 1 always comes cleared.
TEST_F(EventBattleTest, TheSiegeProgressOfAHandedOverLand) {
  struct Case {
    const char* name;
    int32_t land;
    int32_t holder;  // a lord (43) or the owner (29 for land 11, 36 for land 1)
    int32_t siegeAfter;
  };
  const Case cases[] = {
      {"land 11 from a lord", 11, 43, 5},
      {"land 11 from officer 29", 11, 29, 0},
      {"land 1 from a lord", 1, 43, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    Officer(4, kA, 6, 0, 10);
    const int32_t owner = c.land == 11 ? 29 : 36;
    Rule(kE, owner, 3);
    Hold(2, owner);
    Officer(43, kE, 4, c.land, owner);
    Hold(c.land, c.holder);
    GetLandRecord(c.land)->bytes[0] = 5;
    if (c.land == 11) {
      EventBattleLand11Attack(true, lands_, &count_);
    } else {
      EventBattleLand1(true, lands_, &count_);
    }
    EXPECT_EQ(GetLandHolder(c.land), 4);
    EXPECT_EQ(GetLandRecord(c.land)->bytes[0], c.siegeAfter);
  }
}

// -------------------------------------------------------------- officer 55

TEST_F(EventBattleTest, OfficerFiftyFivesInfluenceBreaksIntoNewOnes) {
  Officer(2, kA, 6, 0, 10);
  Rule(kE, 55, 20);
  Hold(19, 55);
  Officer(60, kE, 6, 20, 55);
  Officer(61, kE, 6, 20, 55);
  Officer(62, kE, 4, 20, 55);
  Rec(61)->live.total = 500;
  Officer(63, kE, 4, 21, 55);
  Hold(21, 63);
  Officer(64, kE, 6, 21, 63);
  Officer(65, kE, 4, 22, 55);  // a lord without followers
  Hold(22, 65);
  EXPECT_EQ(EventBattleOfficer55(true, lands_, &count_), 3194);
  EXPECT_EQ(Lands(lands_, count_), (std::vector<int32_t>{20}));
  // The highest post among those of land 20 leads them from land 19.
  const int32_t first = GetOfficerInfluence(62);
  ASSERT_TRUE(IsRealmInfluence(first));
  EXPECT_NE(first, kE);
  EXPECT_EQ(GetOfficerPosition(62), kOfficerPositionRuler);
  EXPECT_EQ(GetOfficerLand(62), 19);
  EXPECT_EQ(GetOfficerInfluence(60), first);
  EXPECT_EQ(GetOfficerInfluence(61), first);
  EXPECT_EQ(GetOfficerLand(61), 19);
  EXPECT_EQ(GetLandHolder(19), 62);
  // The lord with followers founds his own; the one without falls with E.
  const int32_t second = GetOfficerInfluence(63);
  ASSERT_TRUE(IsRealmInfluence(second));
  EXPECT_NE(second, first);
  EXPECT_EQ(GetOfficerInfluence(64), second);
  EXPECT_EQ(GetLandHolder(21), 63);
  EXPECT_EQ(GetOfficerInfluence(65), -1);
  EXPECT_EQ(Influence(kE)->leader, -1);
  EXPECT_EQ(Rec(55)->live.state, 2);
  EXPECT_EQ(GetLandHolder(20), 2);
  EXPECT_EQ(Purse(kA).counter0, 12);
  EXPECT_EQ(EventBattleOfficer55(false, lands_, &count_), 3195);
}

// Among equal posts the merit counters (A + B) decide, the least first;
// the merit total plays no part.
TEST_F(EventBattleTest, OfficerFiftyFivesFoundersTieIsBrokenByTheMeritCounters) {
  Officer(2, kA, 6, 0, 10);
  Rule(kE, 55, 20);
  Hold(19, 55);
  Officer(60, kE, 6, 20, 55);
  Officer(61, kE, 6, 20, 55);
  Rec(60)->live.total = 900000;
  Rec(60)->live.counterA = 300;
  Rec(60)->live.counterB = 300;
  Rec(61)->live.counterA = 1;
  EventBattleOfficer55(true, lands_, &count_);
  const int32_t founded = GetOfficerInfluence(61);
  ASSERT_TRUE(IsRealmInfluence(founded));
  EXPECT_EQ(GetOfficerPosition(61), kOfficerPositionRuler);
  EXPECT_EQ(Rec(61)->live.counterA, 0u);
  EXPECT_EQ(GetOfficerInfluence(60), founded);
  EXPECT_NE(GetOfficerPosition(60), kOfficerPositionRuler);
  EXPECT_EQ(GetLandHolder(19), 61);
}

// A holder of two lands of the fallen influence founds one influence and
// keeps both lands: a lord (whose post would hand his lands to officer 55
// as he leaves it) and a fallen holder.
TEST_F(EventBattleTest, AHolderOfTwoLandsFoundsOneInfluenceAndKeepsBoth) {
  Officer(2, kA, 6, 0, 10);
  Rule(kE, 55, 20);
  Officer(63, kE, 4, 21, 55);
  Hold(21, 63);
  Hold(23, 63);
  Officer(64, kE, 6, 21, 63);
  Officer(66, kE, 5, 2, 55);
  Hold(2, 66);
  Hold(3, 66);
  Officer(67, kE, 6, 2, 66);
  EventBattleOfficer55(true, lands_, &count_);
  for (const auto& [holder, follower, first, second] :
       {std::tuple{63, 64, 21, 23}, std::tuple{66, 67, 2, 3}}) {
    SCOPED_TRACE(holder);
    const int32_t founded = GetOfficerInfluence(holder);
    ASSERT_TRUE(IsRealmInfluence(founded));
    EXPECT_EQ(GetOfficerInfluence(follower), founded);
    int32_t ruled = 0;
    for (int32_t i = 0; i < kRealmInfluenceCount; ++i) ruled += Influence(i)->leader == holder ? 1 : 0;
    EXPECT_EQ(ruled, 1);
    EXPECT_EQ(GetLandHolder(first), holder);
    EXPECT_EQ(GetLandHolder(second), holder);
  }
}

// ------------------------------------------------------------- officer 785

TEST_F(EventBattleTest, OfficerTwentyEightsBandRisesFromLandsElevenAndTwelve) {
  Rule(kE, 785, 11);
  Hold(12, 785);
  Officer(28, -1, 9, 3, -1);
  Officer(5, kD, 6, 5, 20);  // a band member serving elsewhere
  Officer(510, kD, 6, 5, 20);
  Officer(42, kE, 6, 12, 785);
  EXPECT_EQ(EventBattleOfficer785(true, lands_, &count_), 3262);
  EXPECT_EQ(Lands(lands_, count_), (std::vector<int32_t>{11, 12}));
  const int32_t band = GetOfficerInfluence(28);
  ASSERT_TRUE(IsRealmInfluence(band));
  EXPECT_EQ(Influence(band)->leader, 28);
  EXPECT_EQ(Purse(band).counter1, 5000);
  EXPECT_EQ(GetOfficerPosition(28), kOfficerPositionRuler);
  EXPECT_EQ(GetOfficerLand(28), 12);
  EXPECT_EQ(GetOfficerInfluence(5), band);
  EXPECT_EQ(GetOfficerPosition(5), kOfficerPositionFallenHolder);
  EXPECT_EQ(GetOfficerLinkedOfficer(5), 28);
  EXPECT_EQ(GetOfficerInfluence(42), -1);
  EXPECT_EQ(Rec(510)->live.state, 2);
  EXPECT_EQ(EventBattleOfficer785(false, lands_, &count_), 3263);
}

}  // namespace
}  // namespace aftermath_test
