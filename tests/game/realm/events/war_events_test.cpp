// The war and frontier events: the conditions each handler tests in turn,
// the officers and the land it names in the event's slots, the draws it
// makes before an offer or a refusal, and the player's officer missing or
// out of range.
//
// The realm: lands border only where a test says so, every land is worth
// 10 and a land worth 3 or less is weak. Influence 0 is the player's
// (officer 100, ruled by 10 from land 0), influences 1, 2 and 3 are ruled
// by 20, 30 and 40 from lands 5, 8 and 12, which they hold.

#include "game/realm/events/war_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "game/data/state/land_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/events/strategy_event_rules.h"
#include "tests/game/realm/events/event_handler_world.h"

namespace {

// Puts a small realm together, runs one war handler on it and reads what it left: the pending
// event, the slots it filled and the random steps it used. WarEvents rebuilds the world in Reset
// and ends with the virtual Arrange, where a group of tests lays out its own lands and officers.
// The case tables change a few conditions through plain functions, and the loops then reset the
// world or set again what the cases touched. Step counts pin the order of checks, since an extra
// draw before a refusal would shift the draws that follow.
constexpr int32_t kPlayer = 100;
constexpr int32_t kFavouringWay = 7;
constexpr int16_t kStrongLand = 10;
constexpr int16_t kWeakLand = 0;

class WarEvents : public event_world::EventHandlerWorld {
 protected:
  // Reset runs here and not in a constructor, so its virtual call reaches the Arrange of the
  // derived fixture.
  void SetUp() override {
    EventHandlerWorld::SetUp();
    Reset(2000, 100);
  }
  // The world again, with parameter 70, the size ratio of a war, in
  // thousandths and parameter 69, the war's chance, in percent; then the
  // fixture's own arrangement.
  void Reset(int32_t warRatio, int32_t warChance) {
    // A fresh game state: Begin alone keeps the records of the last case.
    ReleaseGameState();
    // Values are stored in thousandths: 100 * 1000 means 100, and a warRatio of 2000 means that
    // one side must have twice the lands of the other.
    Begin({{2, 100 * 1000},
           {5, 100 * 1000},
           {28, 3 * 1000},
           {60, 0},
           {61, 40 * 1000},
           {69, warChance * 1000},
           {70, warRatio},
           {233, 5 * 1000}});
    // This must come before the Realm calls, which give the seats their holders; run later, it
    // would clear them again. No land has a holder or a neighbour until something below sets it.
    for (int32_t land = 0; land < kLandCount; ++land) {
      GetLandRecord(land)->rulingOfficer = -1;
      SetLandAdjustment(GetLandRecord(land), kStrongLand);
      Neighbours(land, {});
    }
    for (int32_t way = 0; way < kRealmWayOfLifeRows; ++way) Favours(way, {});
    Realm(0, 10, 0);
    Realm(1, 20, 5);
    Realm(2, 30, 8);
    Realm(3, 40, 12);
    for (int32_t ruler : {10, 20, 30, 40}) Virtue(ruler, 200);
    PlacePlayer(kPlayer, 0, 6, 0);
    Virtue(kPlayer, 0);
    Turn(12);
    // Comes last so that a fixture can override whatever the common world has set.
    Arrange();
  }
  virtual void Arrange() {}
  void Reset() { Reset(2000, 100); }
  // `ruler` rules `influence` from `land`, which he holds.
  static void Realm(int32_t influence, int32_t ruler, int32_t land) {
    Rule(influence, ruler, land);
    SetLandHolder(land, ruler);
  }
  // Writes the list of this one land only: Neighbours(0, {5}) does not make 0 a neighbour of 5.
  // The whole row is replaced, unused places hold -1, and the order is kept, which matters where a
  // handler takes the first match. The list may not be longer than the row.
  static void Neighbours(int32_t land, std::initializer_list<int8_t> lands) {
    RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
    ASSERT_NE(side, nullptr);
    for (int8_t& neighbour : side->five) neighbour = -1;
    int32_t i = 0;
    for (const int8_t l : lands) side->five[i++] = l;
  }
  static void Border(int8_t a, int8_t b) {
    Neighbours(a, {b});
    Neighbours(b, {a});
  }
  // Way of life `way` names exactly these events.
  static void Favours(int32_t way, std::initializer_list<int16_t> events) {
    StrategyEventRecord& row = GetRealmTable0()->records[way];
    // Clears the row first, so events named by an earlier case do not linger.
    for (StrategyEventLink& link : row.links) link = {kStrategyEventNone, 0};
    int32_t i = 0;
    for (const int16_t event : events) row.links[i++] = {event, 0};
  }
  // All favouring officers share way 7, and each call rewrites its row. Several officers can
  // favour the same event at once, but a call with another event changes what the earlier ones
  // favour.
  static void Favouring(int32_t officer, int16_t event) {
    Favours(kFavouringWay, {event});
    Officer(officer)->master.byteG = kFavouringWay;
  }
  static void Virtue(int32_t officer, int16_t virtue) { Officer(officer)->live.score = virtue; }
  static void Campaign(int32_t influence, uint16_t turn, int8_t target) {
    Influence(influence)->state.counts[0] = turn;
    Influence(influence)->state.landBytes[1] = target;
  }
  // Sets the mark on both sides, so the result does not depend on which influence's relations a
  // handler reads.
  static void Pact(int32_t a, int32_t b) {
    Influence(a)->relations[b].byte2 = 1;
    Influence(b)->relations[a].byte2 = 1;
  }
  // A number meant to lie past the officer records, as opposed to the -1 of a missing officer.
  static void NoPlayerOfficer() { Player()->playerOfficer = 5000; }

  // Runs `handler` and answers the pending event with the steps the
  // generator took.
  std::pair<int32_t, int32_t> RunCounting(StrategyEventHandler handler) {
    // The seed is taken before the run, because the steps are counted from it to the generator's
    // state afterwards.
    const uint32_t seed = GetRandomSeed();
    const int32_t pending = Run(handler);
    return {pending, StepsSince(seed)};
  }
};

constexpr StrategyEventHandler kHandlers[] = {HandleLastCampaignEvent, HandleAttackNeighbourLandEvent,
                                              HandlePlayerLandCovetedEvent, HandleThirdLandCovetedEvent,
                                              HandleNeighbourWarEvent};

// There is nothing to compare; the test passes when each handler returns without using the
// context. A new handler of this group belongs in kHandlers.
TEST_F(WarEvents, ANullContextIsLeftAlone) {
  for (const StrategyEventHandler handler : kHandlers) handler(nullptr);
}

// ------------------------------------------------------------ the last campaign

class LastCampaign : public WarEvents {
 protected:
  void Arrange() override {
    // Influences 2 and 3 are gone; the player's influence marches on the
    // seat of ruler 20 in this turn.
    Influence(2)->leader = -1;
    Influence(3)->leader = -1;
    SetOfficerPosition(kPlayer, 3);
    // Turn 12 is the current turn set by Reset and land 5 is where ruler 20 stands, so the
    // campaign conditions hold before a case changes them.
    Campaign(0, 12, 5);
  }
};

// The search goes from lords (position 4) to the marshal's post, the strategist's post and then
// the other ranks, leaving the player out. In the first case lord 101 comes before both marshal
// 102 and officer 103. A player at position 2 skips the two posts, so 103 is taken although 102
// and 104 hold them.
TEST_F(LastCampaign, TheCompanionInArmsComesFromTheLordsThePostsOrTheRanks) {
  struct Case {
    const char* name;
    int32_t playerPosition;
    std::initializer_list<std::pair<int32_t, int32_t>> members;  // officer, position
    int16_t marshal;
    int16_t strategist;
    int32_t companion;  // -1: no offer
  } cases[] = {
      {"a lord", 3, {{101, 4}, {103, 6}}, 102, -1, 101},
      {"no lord: the marshal's post", 3, {{103, 6}}, 102, -1, 102},
      {"no lord, no marshal: the strategist's post", 3, {{103, 6}}, -1, 104, 104},
      {"the player is the only lord", 4, {{103, 6}}, -1, -1, 103},
      {"the player holds the strategist's post and is left out", 3, {{103, 5}}, -1, kPlayer, 103},
      {"a marshal takes no post holder", 2, {{103, 5}}, 102, 104, 103},
      {"a marshal takes a lord", 2, {{101, 4}, {103, 5}}, 102, 104, 101},
      {"nobody but the player", 6, {}, -1, -1, -1},
      {"a player without a post", 9, {{101, 4}}, -1, -1, -1},
      {"the ruling player", 1, {{101, 4}}, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Moves all four officers out of the player's influence, so nobody from the last case remains
    // a candidate. Officers 102 and 104 are still found through the posts while placed in
    // influence 1, since the post words alone name them. No reset is needed, because each case
    // sets again all that it changes.
    for (int32_t officer = 101; officer <= 104; ++officer) Place(officer, 1, 6, 5);
    for (const auto& [officer, position] : c.members) Place(officer, 0, position, 0);
    Influence(0)->second = c.marshal;
    Influence(0)->third = c.strategist;
    SetOfficerPosition(kPlayer, c.playerPosition);
    const auto [pending, steps] = RunCounting(HandleLastCampaignEvent);
    ASSERT_EQ(pending, c.companion < 0 ? kNoPendingEvent : 114);
    EXPECT_EQ(steps, 0) << "one candidate is no pick";
    if (c.companion < 0) continue;
    EXPECT_EQ(Slot(0), kPlayer);
    EXPECT_EQ(Slot(1), c.companion);
    EXPECT_EQ(Slot(2), 10);
    EXPECT_EQ(Slot(3), 20);
  }
}

// Each case starts from a complete set of conditions and breaks or bends one. The cases are
// lambdas without captures held as plain function pointers, which works because the fixture's
// helpers they call are static. A band whose leader has position 7 does not count as a third
// influence.
TEST_F(LastCampaign, ItComesOnlyWithTwoInfluencesLeftInTheCampaignTurnOnTheEnemySeat) {
  struct Case {
    const char* name;
    void (*change)();
    bool offered;
  } cases[] = {
      {"as set", [] {}, true},
      {"a third influence", [] { Influence(2)->leader = 30; }, false},
      {"a third that is a vagabond band",
       [] {
         Influence(2)->leader = 30;
         SetOfficerPosition(30, 7);
       },
       true},
      {"the player's influence alone", [] { Influence(1)->leader = -1; }, false},
      {"another turn", [] { Turn(13); }, false},
      {"the enemy ruler away from the target", [] { SetOfficerLand(20, 6); }, false},
      {"the target held by nobody", [] { GetLandRecord(5)->rulingOfficer = -1; }, false},
      {"no campaign target", [] { Influence(0)->state.landBytes[1] = -1; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Provides a companion, so a refusal can only come from the condition that the case changed.
    Place(101, 0, 4, 0);
    c.change();
    EXPECT_EQ(Run(HandleLastCampaignEvent), c.offered ? 114 : kNoPendingEvent);
    Reset();
  }
}

TEST_F(LastCampaign, SeveralCandidatesArePickedWithOneDrawAndTheWayOfLifeAddsNothing) {
  Place(101, 0, 4, 0);
  Place(102, 0, 4, 0);
  // Gives way 0 a link with 25 for event 114. If that were added to the event's 50, the best
  // priority would read 75.
  GetRealmTable0()->records[0].links[0] = {114, 25};
  Player()->valueByte = 0;
  definitions[114].priority = 50;
  const auto [pending, steps] = RunCounting(HandleLastCampaignEvent);
  EXPECT_EQ(pending, 114);
  EXPECT_EQ(steps, 1);
  EXPECT_TRUE(Slot(1) == 101 || Slot(1) == 102) << Slot(1);
  EXPECT_EQ(context.state.bestPriority, 50u);
}

// ------------------------------------------------------ the attack proposal

class AttackNeighbour : public WarEvents {
 protected:
  void Arrange() override {
    // The ruling player holds lands 0 and 1; they border 5 (ruler 20
    // stationed there) and 8, whose ruler 30 stands in land 9. His only
    // officer is 110; officer 10 serves influence 1.
    Realm(0, kPlayer, 0);
    // Takes the former ruler out of influence 0, where he would be a second possible proposer
    // beside 110.
    Place(10, 1, 6, 5);
    SetLandHolder(1, kPlayer);
    Neighbours(0, {5});
    // Land 0 is the player's own and stands in the list to show that it is not taken as a target.
    Neighbours(1, {8, 0});
    SetOfficerLand(30, 9);
    // An emphasis of 3 gives a chance of 40 x 3 = 120, above any draw from 0 to 99, so the cases
    // do not depend on luck.
    SetResourceByte(Player(), 3, 3);
    Place(110, 0, 5, 0);
  }
};

// A bordering campaign target comes first, even with its holder at home; then a land whose holder
// is away; then any other neighbour. Lands under a pact with the player's influence drop out
// before that choice: without 8 only 5 is left, and without both there is no offer. A neighbour
// without a holder counts like one whose holder is away.
TEST_F(AttackNeighbour, TheTargetIsTheCampaignLandOrALandWhoseHolderIsAway) {
  struct Case {
    const char* name;
    void (*change)();
    int32_t target;  // -1: no offer
  } cases[] = {
      {"a holder away", [] {}, 8},
      {"the campaign's target", [] { Campaign(0, 0, 5); }, 5},
      {"a campaign target that borders nothing", [] { Campaign(0, 0, 12); }, 8},
      {"a pact leaves the stationed holder", [] { Pact(0, 2); }, 5},
      {"every neighbour under a pact",
       [] {
         Pact(0, 2);
         Pact(0, 1);
       },
       -1},
      {"a pact with an unrelated influence", [] { Pact(0, 3); }, 8},
      {"a neighbour held by nobody", [] { GetLandRecord(8)->rulingOfficer = -1; }, 8},
      {"no political emphasis", [] { SetResourceByte(Player(), 3, 0); }, -1},
      {"a player serving a ruler", [] { SetOfficerPosition(kPlayer, 2); }, -1},
      {"nobody but the player to propose it", [] { Officer(110)->live.influence = -1; }, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    ASSERT_EQ(Run(HandleAttackNeighbourLandEvent), c.target < 0 ? kNoPendingEvent : 262);
    if (c.target >= 0) {
      EXPECT_EQ(Slot(0), 110);
      EXPECT_EQ(Slot(10), c.target);
    }
    Reset();
  }
}

TEST_F(AttackNeighbour, WithEveryHolderAtHomeTheTargetIsDrawnAndEmphasisZeroDrawsNothing) {
  // Ruler 30 now stands in his own land 8, so no neighbour is preferred and 5 and 8 are equal
  // candidates.
  SetOfficerLand(30, 8);
  auto [pending, steps] = RunCounting(HandleAttackNeighbourLandEvent);
  EXPECT_EQ(pending, 262);
  EXPECT_TRUE(Slot(10) == 5 || Slot(10) == 8) << Slot(10);
  // The chance, the shuffle of the player and 110 (the player leaves the
  // list after it), the shuffle of the two lands and the pick from them.
  EXPECT_EQ(steps, 4);
  SetResourceByte(Player(), 3, 0);
  std::tie(pending, steps) = RunCounting(HandleAttackNeighbourLandEvent);
  EXPECT_EQ(pending, kNoPendingEvent);
  EXPECT_EQ(steps, 0);
}

// Among favouring officers the order is position 5, then 6, then 4, so a lord proposes only when
// no favouring officer of the other two ranks is there.
TEST_F(AttackNeighbour, TheProposerIsFavouredByRankFromTheLowestPost) {
  Place(111, 0, 6, 0);
  Place(112, 0, 4, 0);
  struct Case {
    const char* name;
    std::initializer_list<int32_t> favouring;
    int32_t proposer;
  } cases[] = {
      {"position 5 first", {110, 111, 112}, 110},
      {"then position 6", {111, 112}, 111},
      {"then a lord", {112}, 112},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Favouring only adds officers to way 7; those of the last case must be taken back to way 0
    // first.
    for (int32_t officer : {110, 111, 112}) Officer(officer)->master.byteG = 0;
    for (int32_t officer : c.favouring) Favouring(officer, 262);
    ASSERT_EQ(Run(HandleAttackNeighbourLandEvent), 262);
    EXPECT_EQ(Slot(0), c.proposer);
  }
}

// An offer needs a draw below the chance. With the first draw at 40 or more, an emphasis of 1
// gives 40 and fails, while 3 and 10 give 120 and 400 and cannot fail.
TEST_F(AttackNeighbour, TheChanceGrowsWithTheEmphasis) {
  // Chance 40 x emphasis: the first draw mod 100 is 40 or more.
  const uint32_t seed = SeedWhere([](uint32_t first, uint32_t) { return first % 100 >= 40; });
  for (const auto& [emphasis, offered] : {std::pair{3, true}, std::pair{1, false}, std::pair{10, true}}) {
    SCOPED_TRACE(emphasis);
    // Set again for each case, since the run before has moved the generator on.
    SetRandomSeed(seed);
    SetResourceByte(Player(), 3, static_cast<uint8_t>(emphasis));
    EXPECT_EQ(Run(HandleAttackNeighbourLandEvent), offered ? 262 : kNoPendingEvent);
  }
}

// ---------------------------------------------------------- coveted lands

class CovetedLand : public WarEvents {
 protected:
  void Arrange() override {
    // The ruling player holds land 0 where he stands, weak land 1 and weak
    // land 2 of his lord 101 (who stands in land 0). Ruler 20's land 5
    // borders 2, then 1; ruler 30's land 8 borders 1; ruler 40 borders
    // nothing.
    Realm(0, kPlayer, 0);
    Place(10, 0, 6, 0);
    Place(101, 0, 4, 0);
    SetLandHolder(1, kPlayer);
    SetLandHolder(2, 101);
    SetLandAdjustment(GetLandRecord(1), kWeakLand);
    // Exactly at the limit of 3, which still counts as weak.
    SetLandAdjustment(GetLandRecord(2), 3);
    // The order decides: ruler 20 takes land 2 because it is listed first, and turns to land 1
    // only when 2 is no longer weak.
    Neighbours(5, {2, 1});
    Neighbours(8, {1});
    Virtue(20, 200);
    Virtue(30, 300);
  }
};

// Each ruler brings one pair with a land, and then one pair is chosen: a favouring ruler first,
// otherwise the highest virtue. As arranged, 30 with virtue 300 and land 1 beats 20 with 200 and
// land 2. Parameter 2 is 100, so a virtue of 49 shuts a ruler out and 50 lets him in.
TEST_F(CovetedLand, EachRulerEyesHisOwnFirstBorderingWeakLandAndTheMostVirtuousComes) {
  struct Case {
    const char* name;
    void (*change)();
    int32_t ruler;  // -1: no offer
    int32_t land;
  } cases[] = {
      {"the most virtuous", [] {}, 30, 1},
      {"the favoured", [] { Favouring(20, 320); }, 20, 2},
      {"virtue below half of parameter 2", [] { Virtue(30, 49); }, 20, 2},
      {"virtue at half of parameter 2",
       [] {
         Virtue(30, 50);
         Virtue(20, 40);
       },
       30, 1},
      {"a vagabond band's leader", [] { SetOfficerPosition(30, 7); }, 20, 2},
      {"land 1 strong", [] { SetLandAdjustment(GetLandRecord(1), 4); }, 20, 2},
      {"the lord at home in land 2: ruler 20 eyes land 1",
       [] {
         SetOfficerLand(101, 2);
         Virtue(30, 49);
       },
       20, 1},
      {"nobody borders a weak land",
       [] {
         Neighbours(5, {});
         // Land 3 has no holder, so bordering it gives ruler 30 nothing to covet.
         Neighbours(8, {3});
       },
       -1, -1},
      {"the player serves a ruler", [] { SetOfficerPosition(kPlayer, 2); }, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    ASSERT_EQ(Run(HandlePlayerLandCovetedEvent), c.ruler < 0 ? kNoPendingEvent : 320);
    if (c.ruler >= 0) {
      EXPECT_EQ(Slot(0), c.ruler);
      EXPECT_EQ(Slot(10), c.land);
    }
    Reset();
  }
}

TEST_F(CovetedLand, WithoutAWeakLandTheChanceIsNotDrawn) {
  auto [pending, steps] = RunCounting(HandlePlayerLandCovetedEvent);
  EXPECT_EQ(pending, 320);
  EXPECT_EQ(steps, 1) << "the chance; the first pair needs no pick";
  // Removes both weak lands: lord 101 is now at home in land 2, and land 1 is worth 10. With no
  // pair left the handler refuses before it draws.
  SetOfficerLand(101, 2);
  SetLandAdjustment(GetLandRecord(1), kStrongLand);
  std::tie(pending, steps) = RunCounting(HandlePlayerLandCovetedEvent);
  EXPECT_EQ(pending, kNoPendingEvent);
  EXPECT_EQ(steps, 0);
}

TEST_F(CovetedLand, AThirdInfluencesWeakLandIsEyedByAnotherThanThePlayersRuler) {
  // The player serves ruler 10 again; influence 3's land 12 is weak, its
  // ruler standing in land 13; lands 5 (ruler 20) and 0 (ruler 10) border
  // it, and so does land 8 of ruler 30 through the player's own land 1.
  Realm(0, 10, 0);
  SetOfficerPosition(kPlayer, 6);
  SetLandAdjustment(GetLandRecord(12), kWeakLand);
  SetOfficerLand(40, 13);
  Neighbours(5, {12});
  Neighbours(0, {12});
  struct Case {
    const char* name;
    void (*change)();
    int32_t ruler;
  } cases[] = {
      {"the one foreign ruler", [] {}, 20},
      {"the player's ruler does not covet", [] { Neighbours(5, {}); }, -1},
      {"the player's own weak lands are not the third's", [] { Neighbours(5, {1}); }, -1},
      {"the most virtuous of two",
       [] {
         Neighbours(8, {12});
         Virtue(30, 300);
       },
       30},
      {"ruler 30 favoured over virtue",
       [] {
         Neighbours(8, {12});
         Virtue(30, 100);
         Favouring(30, 321);
       },
       30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    const auto [pending, steps] = RunCounting(HandleThirdLandCovetedEvent);
    ASSERT_EQ(pending, c.ruler < 0 ? kNoPendingEvent : 321);
    EXPECT_EQ(steps, c.ruler < 0 ? 0 : 1) << "the chance is drawn only with a pair";
    if (c.ruler >= 0) {
      EXPECT_EQ(Slot(0), c.ruler);
      EXPECT_EQ(Slot(10), 12);
    }
    // Puts back only what the cases touch, since a Reset would also undo the arrangement made at
    // the top of this test. The virtue of ruler 30 stays changed, but the cases that need it set
    // their own.
    Neighbours(5, {12});
    Neighbours(8, {});
    Officer(30)->master.byteG = 0;
  }
}

TEST_F(CovetedLand, WithoutThePlayersOfficerOnlyTheThirdLandEventComes) {
  NoPlayerOfficer();
  EXPECT_EQ(Run(HandlePlayerLandCovetedEvent), kNoPendingEvent);
  EXPECT_EQ(Run(HandleLastCampaignEvent), kNoPendingEvent);
  EXPECT_EQ(Run(HandleAttackNeighbourLandEvent), kNoPendingEvent);
  // No influence is the player's: his weak land 1 is anybody's to covet.
  ASSERT_EQ(Run(HandleThirdLandCovetedEvent), 321);
  // Both 20 and 30 have a weak land to covet; 30 comes because of his virtue of 300 against 200.
  EXPECT_EQ(Slot(0), 30);
  EXPECT_EQ(Slot(10), 1);
}

// ------------------------------------------------------------------ the war

class NeighbourWar : public WarEvents {
 protected:
  // Influence 1 holds 5, 6 and 7; 2 holds 8; 3 holds 12. Lands 7 and 8
  // border, and so do 8 and 12; the player's influence holds land 0 only.
  void Arrange() override {
    // With land 5 this gives influence 1 three lands against the single land 8, above the default
    // ratio of 2. Influences 2 and 3 have one land each, so neither outweighs the other.
    SetLandHolder(6, 20);
    SetLandHolder(7, 20);
    Neighbours(7, {8});
    Neighbours(8, {7, 12});
    Neighbours(12, {8});
    // Empty posts leave the ruler himself as the speaker until a case fills one.
    Influence(1)->second = -1;
    Influence(1)->third = -1;
  }
};

// The speaker is the strategist's post, then the marshal's, then the ruler, but a favouring holder
// comes before that order. A pact between 1 and 3 also keeps 1 from warring on 2, with whom it has
// none; and when lands 13 and 14 make 3 three times the size of 2, it is kept back as well.
TEST_F(NeighbourWar, TheLargerOfTwoUnevenNeighboursMakesWar) {
  struct Case {
    const char* name;
    void (*change)();
    int32_t speaker;  // -1: no offer
  } cases[] = {
      {"three lands against one", [] {}, 20},
      {"two against one, just the ratio", [] { GetLandRecord(6)->rulingOfficer = -1; }, 20},
      {"before the first turn of wars", [] { Turn(4); }, -1},
      {"a pact between them", [] { Pact(1, 2); }, -1},
      {"a pact of 1 and 3 leaves each one member without", [] { Pact(1, 3); }, -1},
      {"so even when 3 grows much larger than its neighbour 2",
       [] {
         Pact(1, 3);
         SetLandHolder(13, 40);
         SetLandHolder(14, 40);
       },
       -1},
      {"the player's influence is left out", [] { Officer(kPlayer)->live.influence = 1; }, -1},
      {"a vagabond band's leader rules it", [] { SetOfficerPosition(20, 7); }, -1},
      {"the strategist's post speaks",
       [] {
         Place(22, 1, 3, 5);
         Influence(1)->third = 22;
       },
       22},
      {"the marshal's post without a strategist",
       [] {
         Place(21, 1, 2, 5);
         Influence(1)->second = 21;
       },
       21},
      {"a favoured marshal before the strategist",
       [] {
         Place(21, 1, 2, 5);
         Place(22, 1, 3, 5);
         Influence(1)->third = 22;
         Favouring(21, 331);
       },
       21},
      {"a strategist's post word is taken as stored",
       [] {
         Place(22, 1, 6, 5);
         // Officer 45 has not been placed in influence 1, yet he speaks: the stored number is used
         // without a check of his influence or position.
         Influence(1)->third = 45;
       },
       45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.change();
    const auto [pending, steps] = RunCounting(HandleNeighbourWarEvent);
    ASSERT_EQ(pending, c.speaker < 0 ? kNoPendingEvent : 331);
    if (c.speaker >= 0) {
      EXPECT_EQ(steps, 1) << "the chance; one pair is no pick";
      EXPECT_EQ(Slot(0), c.speaker);
      EXPECT_EQ(Slot(1), 30);
    }
    Reset();
  }
}

// A side qualifies when its lands reach the ratio times those of the other, and the influence with
// the higher number is tried first. At ratio 1 with three lands each both qualify, so 30 speaks.
// At 0.5 influence 2 needs 1.5 lands against the three of influence 1 and has two, so the smaller
// side comes first.
TEST_F(NeighbourWar, TheRatioDecidesWhichSideComesFirst) {
  // Only influences 1 (three lands) and 2 border here.
  struct Case {
    const char* name;
    int32_t ratio;  // thousandths
    int32_t lands;  // of influence 2
    int32_t speaker;  // -1: no pair
    int32_t enemy;
  } cases[] = {
      {"ratio 2, three against one", 2000, 1, 20, 30},
      {"ratio 2, three against two", 2000, 2, -1, -1},
      {"ratio 1, three against two", 1000, 2, 20, 30},
      {"ratio 1, equal neighbours: the later first", 1000, 3, 30, 20},
      {"ratio 0.5: the smaller first", 500, 2, 30, 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset(c.ratio, 100);
    Neighbours(8, {7});
    // Land 8 already belongs to ruler 30, so the loop adds the rest: for three lands it gives him
    // 9 and 10, for one it does nothing.
    for (int32_t land = 9; land < 8 + c.lands; ++land) SetLandHolder(land, 30);
    ASSERT_EQ(Run(HandleNeighbourWarEvent), c.speaker < 0 ? kNoPendingEvent : 331);
    if (c.speaker >= 0) {
      EXPECT_EQ(Slot(0), c.speaker);
      EXPECT_EQ(Slot(1), c.enemy);
    }
  }
}

// Between 1 and 2, influence 2 is tried first but has one land where 1.5 are needed, so the pair
// is (1, 2). Between 2 and 3, influence 3 has one land and needs 0.5, so the pair is (3, 2). Ruler
// 30 is the enemy in both.
TEST_F(NeighbourWar, BelowARatioOfOneEveryBorderIsAPairAndOneIsDrawn) {
  Reset(500, 100);
  const auto [pending, steps] = RunCounting(HandleNeighbourWarEvent);
  ASSERT_EQ(pending, 331);
  EXPECT_EQ(steps, 2) << "the chance and the pick of (1, 2) or (3, 2)";
  EXPECT_EQ(Slot(1), 30);
  EXPECT_TRUE(Slot(0) == 20 || Slot(0) == 40) << Slot(0);
}

// The war's chance is set to 0, so only the player's lands can raise it. The first draw is 1 in
// each case: one land gives a chance of 1, which 1 is not below, and two lands give 2, which is
// enough.
TEST_F(NeighbourWar, TheLandsThePlayerHoldsRaiseTheChanceButNoPlayerRaisesNothing) {
  const uint32_t seed = SeedWhere([](uint32_t first, uint32_t) { return first % 100 == 1; });
  struct Case {
    const char* name;
    std::initializer_list<int32_t> playerLands;
    bool noPlayer;
    bool offered;
  } cases[] = {
      {"one land of the player's", {1}, false, false},
      {"two lands of the player's", {1, 2}, false, true},
      {"no player: the lands held by nobody do not count", {}, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset(2000, 0);
    for (int32_t land : c.playerLands) SetLandHolder(land, kPlayer);
    // Lands without a holder also store -1, so a plain comparison with the missing officer would
    // count them all as the player's and bring the offer.
    if (c.noPlayer) Player()->playerOfficer = -1;
    SetRandomSeed(seed);
    EXPECT_EQ(Run(HandleNeighbourWarEvent), c.offered ? 331 : kNoPendingEvent);
  }
}

// Both conditions are needed: the holder stands elsewhere and the value is at most the limit of 3.
// A value of -30 does not help while officer 20 is at home in land 5.
TEST_F(WarEvents, AWeakLandIsHeldByAnOfficerAwayAndWorthLittle) {
  struct Case {
    const char* name;
    int32_t land;
    int16_t value;
    int32_t holderLand;
    bool weak;
  } cases[] = {
      {"the holder away, worth the limit", 5, 3, 6, true},
      {"worth more", 5, 4, 6, false},
      {"the holder at home", 5, -30, 5, false},
      {"held by nobody", 1, 0, 6, false},
      {"a land before the first", -1, 0, 6, false},
      {"a land past the last", 24, 0, 6, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The last two cases use numbers outside the lands 0 to 23, which have no record to write to;
    // the check itself must answer false for them.
    if (IsRealmLand(c.land)) SetLandAdjustment(GetLandRecord(c.land), c.value);
    SetOfficerLand(20, c.holderLand);
    EXPECT_EQ(IsWeaklyHeldLand(c.land, 3), c.weak);
  }
}

}  // namespace
