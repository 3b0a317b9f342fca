// The scenario story events: for each situation the realm it needs is set
// up whole, then every condition is broken once and the events of the
// situation are run (none of them may draw); the gates, the earlier
// episodes, the slots and the choice among equal situations by priority.

#include "game/realm/events/story_events.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "game/data/state/realm_player_record.h"
#include "tests/game/realm/events/event_handler_world.h"

namespace {

// Officer 100 belongs to none of the casts below, so a case can make a cast member the player by
// calling PlacePlayer with that number.
constexpr int32_t kStoryPlayer = 100;
constexpr int32_t kStoryRulers[] = {300, 301};  // rulers in play besides the cast

// Pairs a handler with the event id that Run returns when the event is offered.
struct StoryHandler {
  StrategyEventHandler handler;
  int32_t id;
};

// A test describes one complete situation in an arrange function and hands it to ExpectCases with
// a list of single changes. Each change gets a fresh realm, so a refusal can be traced to that one
// change.
class StoryEvents : public event_world::EventHandlerWorld {
 protected:
  void SetUp() override {
    EventHandlerWorld::SetUp();
    Begin({});
  }
  // A pact is written on the holder's side alone. Pact(1, 0) and Pact(0, 1) are therefore
  // different cases, and the events below react to them differently.
  static void Pact(int32_t holder, int32_t other) { Influence(holder)->relations[other].byte2 = 2; }
  // The calendar word is unsigned, so scenario -1 is stored as 65535.
  static void Scenario(int16_t n) { Calendar()->word3868 = static_cast<uint16_t>(n); }
  static void Waiting(uint16_t n) { Player()->resources.count = n; }
  // Begin keeps the realm as it is: each case starts from an empty one.
  void Restart() {
    ReleaseGameState();
    Begin({});
  }
  // Sets what the situations share: the scenario, one waiting word, the turn and two rulers from
  // outside the cast. These two sit in influences 39 and 38 on lands 23 and 22, away from the
  // influences and lands the casts use.
  static void Common(int16_t scenario, uint16_t turn) {
    Scenario(scenario);
    Waiting(1);
    Turn(turn);
    Rule(39, kStoryRulers[0], 23);
    SetLandHolder(23, kStoryRulers[0]);
    Rule(38, kStoryRulers[1], 22);
    SetLandHolder(22, kStoryRulers[1]);
  }
  // Leaves two rulers of the cast in play.
  static void OnlyTwoRulers() {
    // State 2 takes an officer out of play. In the casts that use this, it brings the count of
    // rulers in play down to two, which is too few.
    for (const int32_t ruler : kStoryRulers) Officer(ruler)->live.state = 2;
  }
  // Runs each handler after `change` on the arrangement and expects an
  // offer from those marked, with no draw.
  void ExpectCases(const std::function<void()>& arrange, const std::vector<StoryHandler>& handlers,
                   const std::vector<std::pair<const char*, std::function<void()>>>& changes,
                   const std::vector<std::vector<bool>>& offered) {
    // Changes and expectations are matched by position, so a row added to one list needs its
    // partner in the other. Each row must also hold one entry per handler, in the order of
    // `handlers`.
    ASSERT_EQ(changes.size(), offered.size());
    for (size_t c = 0; c < changes.size(); ++c) {
      SCOPED_TRACE(changes[c].first);
      // The order matters: the realm is emptied, the full situation is built, and then the change
      // breaks one part of it. Run the other way round, the arrangement would overwrite the
      // change.
      Restart();
      arrange();
      changes[c].second();
      for (size_t h = 0; h < handlers.size(); ++h) {
        // The seed is read anew before each handler, so a draw is charged to the handler that made
        // it.
        const uint32_t seed = GetRandomSeed();
        EXPECT_EQ(Run(handlers[h].handler), offered[c][h] ? handlers[h].id : kNoPendingEvent) << handlers[h].id;
        EXPECT_EQ(StepsSince(seed), 0);
      }
    }
  }
};

// ------------------------------------------------------------ 210 to 217

class FrontEvents : public StoryEvents {
 protected:
  static void Arrange() {
    Common(0, 12);
    // Influence 0 is the A of the case names: ruler 2, land 9, officer 47 and the player.
    // Influence 1 is B: ruler 55, lands 20 and 21, and officers 60, 40 and 44.
    Rule(0, 2, 9);
    SetLandHolder(9, 2);
    Rule(1, 55, 20);
    SetLandHolder(20, 55);
    SetLandHolder(21, 60);
    for (const int32_t officer : {60, 40, 44}) Place(officer, 1, 6, 20);
    Place(47, 0, 6, 9);
    PlacePlayer(kStoryPlayer, 0, 6, 9);
    // Events 211, 215 and 217 need 210 to have happened. Marking it here lets all six handlers be
    // offered from one arrangement.
    Happened(210);
  }
  const std::vector<StoryHandler> handlers{{HandleStrategyEvent210, 210}, {HandleStrategyEvent211, 211},
                                       {HandleStrategyEvent214, 214}, {HandleStrategyEvent215, 215},
                                       {HandleStrategyEvent216, 216}, {HandleStrategyEvent217, 217}};
};

TEST_F(FrontEvents, EverySituationConditionIsTested) {
  Arrange();
  // The unbroken situation is checked first, so the refusals below cannot come from an arrangement
  // that was incomplete from the start.
  for (const StoryHandler& e : handlers) {
    ASSERT_EQ(Run(e.handler), e.id);
    EXPECT_EQ(Slot(0), 47);
    EXPECT_EQ(Slot(1), 55);
  }
  const std::vector<bool> all(6, true), none(6, false);
  // Only the first two rows are offered: scenario 4 is as good as scenario 0. Turn 12 is the
  // earliest accepted, since turn 11 refuses, and B needs both its lands, since losing land 21 to
  // officer 2 refuses as well.
  ExpectCases(Arrange, handlers,
              {{"as arranged", [] {}},
               {"scenario 4", [] { Scenario(4); }},
               {"scenario 5", [] { Scenario(5); }},
               {"scenario -1", [] { Scenario(-1); }},
               {"no waiting word", [] { Waiting(0); }},
               {"turn 11", [] { Turn(11); }},
               {"the player is 47", [] { PlacePlayer(47, 0, 6, 9); }},
               {"the player outside A", [] { Officer(kStoryPlayer)->live.influence = 2; }},
               {"two rulers in play", [] { OnlyTwoRulers(); }},
               {"55 without a person", [] { SetRootOfficerPerson(55, -1); }},
               {"land 20 held in A", [] { SetLandHolder(20, 47); }},
               {"land 9 held in B", [] { SetLandHolder(9, 40); }},
               {"B holds 1 land", [] { SetLandHolder(21, 2); }},
               {"44 out of play", [] { Officer(44)->live.state = 0; }},
               {"40 without an influence", [] { Officer(40)->live.influence = -1; }},
               {"60 in A", [] { Officer(60)->live.influence = 0; }},
               {"47 in B", [] { Officer(47)->live.influence = 1; }},
               {"a pact of B with A", [] { Pact(1, 0); }}},
              {all, all, none, none, none, none, none, none, none, none, none, none, none, none, none, none, none,
               none});
  // Without 210 the handlers at places 1, 3 and 5 fall silent and the others still offer. Clearing
  // word 210 / 32 = 6 wipes the flags of events 192 to 223, of which the arrangement set just one.
  // A's own pact with B blocks nothing, while B's pact with A does.
  ExpectCases(Arrange, handlers,
              {{"210 not happened", [] { Calendar()->happenedSet[210 / 32] = 0; }},
               {"a pact of A with B", [] { Pact(0, 1); }}},
              {{true, false, true, false, true, false}, all});
}

TEST_F(FrontEvents, TheHighestDefinitionPriorityIsPendingAndTheLowestIdOnATie) {
  Arrange();
  // Unlike ExpectCases, this runs all six handlers on one context, so they compete for the single
  // pending event.
  const auto runAll = [this] {
    // The state is cleared first, or the winner of the previous call would still be pending and
    // take part in the comparison.
    InitStrategyEventState(&context.state);
    for (const StoryHandler& e : handlers) e.handler(&context);
    return context.state.pendingEvent;
  };
  EXPECT_EQ(runAll(), 210);
  // With equal priorities 210 wins as the lowest id. Raising 215 by 5 and 216 by 1 must then pick
  // 215, although 216 runs later and also beats the default.
  definitions[215].priority = event_world::kPriority + 5;
  definitions[216].priority = event_world::kPriority + 1;
  EXPECT_EQ(runAll(), 215);
  EXPECT_EQ(Slot(0), 47);
}

// ------------------------------------------------------------ 212, 213

class LateScenarioEvents : public StoryEvents {
 protected:
  static void Arrange() {
    Common(85, 3);
    // Influence 3 is the C of the case names, with ruler 785, officer 23 and land 11. Officer 28
    // is in influence 4, 122 rules influence 5, and the player is in a sixth one outside them all.
    Rule(3, 785, 11);
    SetLandHolder(11, 785);
    Place(23, 3, 6, 11);
    Place(28, 4, 6, 12);
    Rule(5, 122, 13);
    SetLandHolder(13, 122);
    PlacePlayer(kStoryPlayer, 6, 6, 14);
    // Event 213 follows 212, so the flag is needed for both to be offered from the same
    // arrangement.
    Happened(212);
  }
  const std::vector<StoryHandler> handlers{{HandleStrategyEvent212, 212}, {HandleStrategyEvent213, 213}};
};

TEST_F(LateScenarioEvents, EverySituationConditionIsTested) {
  Arrange();
  for (const StoryHandler& e : handlers) {
    ASSERT_EQ(Run(e.handler), e.id);
    EXPECT_EQ(Slot(0), 28);
    EXPECT_EQ(Slot(1), 785);
  }
  // The columns are 212 and 213. The later event no longer depends on 28: it is offered when he is
  // the player, out of play or a partner, and also when 23 is the companion. Each of these refuses
  // 212.
  ExpectCases(Arrange, handlers,
              {{"scenario 0", [] { Scenario(0); }},
               {"212 not happened", [] { Calendar()->happenedSet[212 / 32] = 0; }},
               {"no waiting word", [] { Waiting(0); }},
               {"no waiting word, a wandering player", [] {
                  // A player at position 9 needs no waiting word, so both events return although
                  // the case above, without the move, refuses them.
                  Waiting(0);
                  SetOfficerPosition(kStoryPlayer, 9);
                }},
               {"turn 2", [] { Turn(2); }},
               {"the player is 28", [] { PlacePlayer(28, 4, 6, 12); }},
               {"the player in C", [] { Officer(kStoryPlayer)->live.influence = 3; }},
               {"two rulers in play", [] { OnlyTwoRulers(); }},
               {"land 12 held in C instead of 11", [] {
                  // One of lands 11 and 12 in C is enough: 11 goes to 122 outside it, and 12 comes
                  // in through 23.
                  SetLandHolder(11, 122);
                  SetLandHolder(12, 23);
                }},
               {"lands 11 and 12 held outside C", [] { SetLandHolder(11, 122); }},
               {"land 11 held by another officer of C", [] {
                  // The holder changes from the ruler to 23, but the land stays in C, and both
                  // events are still offered.
                  SetLandHolder(11, 23);
                  Officer(785)->live.extra = 11;
                }},
               {"785 without a person", [] { SetRootOfficerPerson(785, -1); }},
               {"122 not a ruler", [] { SetOfficerPosition(122, 2); }},
               {"28 out of play", [] { Officer(28)->live.state = 2; }},
               {"23 out of play", [] { Officer(23)->live.state = 2; }},
               {"23 in another influence", [] { Officer(23)->live.influence = 4; }},
               {"785 not the ruler", [] { SetInfluenceLeader(Influence(3), 23); }},
               {"28 a partner", [] { SetOfficerPairEntry(28, 1, Player()); }},
               {"23 the companion", [] { SetSecondOfficer(Player(), 23); }}},
              {{false, false},
               {true, false},
               {false, false},
               {true, true},
               {false, false},
               {false, true},
               {false, false},
               {false, false},
               {true, true},
               {false, false},
               {true, true},
               {false, false},
               {false, false},
               {false, true},
               {false, false},
               {false, false},
               {false, false},
               {false, true},
               {false, true}});
}

// ------------------------------------------------------------ 206 to 209

class ThreeRulerEvents : public StoryEvents {
 protected:
  // Officer 29 rules D (1), 14 rules E (2), 4 rules F (0).
  static void Arrange(int32_t playerInfluence) {
    // D has lands 11 and 10, the second held by officer 25; F has land 14; no land is assigned to
    // E. The player's influence is the argument because it decides which pair of events can be
    // offered.
    Common(1, 9);
    Rule(0, 4, 14);
    SetLandHolder(14, 4);
    Rule(1, 29, 11);
    SetLandHolder(11, 29);
    SetLandHolder(10, 25);
    Place(25, 1, 6, 10);
    Rule(2, 14, 3);
    Place(13, 2, 6, 3);
    PlacePlayer(kStoryPlayer, playerInfluence, 6, 14);
    // Both first episodes are marked, so that 207 and 209 are held back by nothing but the
    // player's influence.
    Happened(206);
    Happened(208);
  }
};

TEST_F(ThreeRulerEvents, OfficerFoursInfluenceHearsOfTheOtherTwo) {
  // With the player in F, the columns for 208 and 209 stay false in all rows.
  const auto arrange = [] { Arrange(0); };
  const std::vector<StoryHandler> handlers{{HandleStrategyEvent206, 206}, {HandleStrategyEvent207, 207},
                                       {HandleStrategyEvent208, 208}, {HandleStrategyEvent209, 209}};
  arrange();
  ASSERT_EQ(Run(HandleStrategyEvent206), 206);
  EXPECT_EQ(Slot(0), 4);
  EXPECT_EQ(Slot(1), 29);
  // Officer 25 counts for D, so land 11 may pass to him, but D must keep two lands. A pact of E
  // with F refuses, while a pact of F with D does not. Turn 9 is the earliest accepted, since turn
  // 8 refuses.
  ExpectCases(arrange, handlers,
              {{"as arranged", [] {}},
               {"206 not happened", [] { Calendar()->happenedSet[206 / 32] = 0; }},
               {"turn 8", [] { Turn(8); }},
               {"the player is 13", [] { PlacePlayer(13, 2, 6, 3); }},
               {"D holds 1 land", [] { SetLandHolder(10, 4); }},
               {"25 out of play", [] { Officer(25)->live.state = 2; }},
               {"13 in D", [] { Officer(13)->live.influence = 1; }},
               {"land 11 held by 25 of D", [] { SetLandHolder(11, 25); }},
               {"land 14 held in D", [] { SetLandHolder(14, 25); }},
               {"a pact of E with F", [] { Pact(2, 0); }},
               {"a pact of F with D", [] { Pact(0, 1); }}},
              {{true, true, false, false},
               {true, false, false, false},
               {false, false, false, false},
               {false, false, false, false},
               {false, false, false, false},
               {false, false, false, false},
               {false, false, false, false},
               {true, true, false, false},
               {false, false, false, false},
               {false, false, false, false},
               {true, true, false, false}});
}

TEST_F(ThreeRulerEvents, OfficerTwentyNinesOrFourteensInfluenceHearsOfOfficerFour) {
  for (const int32_t influence : {1, 2}) {
    SCOPED_TRACE(influence);
    // Both passes share one fixture, so the realm of the first has to be emptied before the second
    // is arranged.
    Restart();
    Arrange(influence);
    ASSERT_EQ(Run(HandleStrategyEvent208), 208);
    EXPECT_EQ(Slot(0), 29);
    EXPECT_EQ(Slot(1), 4);
    EXPECT_EQ(Run(HandleStrategyEvent209), 209);
    // The two pairs exclude each other: with the player in D or E, event 206 must stay silent.
    EXPECT_EQ(Run(HandleStrategyEvent206), kNoPendingEvent);
  }
  const auto arrange = [] { Arrange(1); };
  const std::vector<StoryHandler> handlers{{HandleStrategyEvent208, 208}, {HandleStrategyEvent209, 209}};
  // The conditions are broken with the player in D; the loop above covers E for the unbroken
  // situation. Clearing the flag word stops 209 and leaves 208, the first episode, on offer.
  ExpectCases(arrange, handlers,
              {{"208 not happened", [] { Calendar()->happenedSet[208 / 32] = 0; }},
               {"the player in F", [] { Officer(kStoryPlayer)->live.influence = 0; }},
               {"14 without an influence", [] { SetRootOfficerPerson(14, -1); }},
               {"land 14 held in D", [] { SetLandHolder(14, 25); }},
               {"4 without a person", [] { SetRootOfficerPerson(4, -1); }},
               {"a pact of D with F", [] { Pact(1, 0); }}},
              {{true, false}, {false, false}, {false, false}, {false, false}, {false, false}, {false, false}});
}

// ------------------------------------------------------------ 200 to 203

class EarlyEpisodes : public StoryEvents {
 protected:
  static void Arrange() {
    Common(3, 3);
    // Influence 0 is the K of the case names, ruled by 37 with three lands. Officer 204 rules
    // influence 1 with one land, and the player serves 400 in influence 2.
    Rule(0, 37, 0);
    for (const int32_t land : {0, 1, 2}) SetLandHolder(land, 37);
    Rule(1, 204, 4);
    SetLandHolder(4, 204);
    PlacePlayer(kStoryPlayer, 2, 6, 6);
    Rule(2, 400, 6);
    Happened(200);
  }
};

TEST_F(EarlyEpisodes, OfficerThirtySevensInfluence) {
  Arrange();
  ASSERT_EQ(Run(HandleStrategyEvent200), 200);
  EXPECT_EQ(Slot(0), 400) << "the ruler of the player's influence";
  EXPECT_EQ(Slot(1), 204) << "362 is out of play";
  // Officer 362 takes the second slot while he is in play and in the influence of 204. Otherwise
  // 204 fills it himself, as before this line and again after 362 moves to influence 2.
  Place(362, 1, 6, 4);
  ASSERT_EQ(Run(HandleStrategyEvent200), 200);
  EXPECT_EQ(Slot(1), 362);
  Officer(362)->live.influence = 2;
  ASSERT_EQ(Run(HandleStrategyEvent200), 200);
  EXPECT_EQ(Slot(1), 204);
  ASSERT_EQ(Run(HandleStrategyEvent201), 201);
  EXPECT_EQ(Slot(0), 204);
  EXPECT_EQ(Slot(1), 37);

  const std::vector<StoryHandler> handlers{{HandleStrategyEvent200, 200}, {HandleStrategyEvent201, 201}};
  // Event 200 needs K to hold three lands and is refused with two, while 201 is still offered. The
  // remaining changes after these refuse both events.
  ExpectCases(Arrange, handlers,
              {{"200 not happened", [] { Calendar()->happenedSet[200 / 32] = 0; }},
               {"K holds 2 lands", [] { SetLandHolder(2, 400); }},
               {"the player in K", [] { Officer(kStoryPlayer)->live.influence = 0; }},
               {"the player is 204", [] { PlacePlayer(204, 1, 1, 4); }},
               {"37 not the ruler", [] { SetInfluenceLeader(Influence(0), 401); }},
               {"204 not a ruler", [] { SetOfficerPosition(204, 6); }},
               {"204's influence without a land", [] { SetLandHolder(4, 400); }}},
              {{true, false}, {false, true}, {false, false}, {false, false}, {false, false}, {false, false},
               {false, false}});
}

TEST_F(EarlyEpisodes, OfficersThirtyFiveAndThirtySix) {
  const auto arrange = [] {
    Common(0, 3);
    // Influence 0 is the G of the case names: ruler 35 with land 5, and officer 16, who holds land
    // 8 for it. Influence 1 is H, ruled by 36, and 9 rules a third influence with one land.
    Rule(0, 35, 5);
    SetLandHolder(5, 35);
    SetLandHolder(8, 16);
    Place(16, 0, 6, 8);
    Place(212, 0, 6, 8);
    Rule(1, 36, 1);
    SetLandHolder(1, 36);
    Rule(2, 9, 2);
    SetLandHolder(2, 9);
    PlacePlayer(kStoryPlayer, 3, 6, 6);
    Rule(3, 401, 6);
    Happened(202);
  };
  arrange();
  ASSERT_EQ(Run(HandleStrategyEvent202), 202);
  // Here the first slot is the player himself, not the ruler of his influence as in event 200.
  EXPECT_EQ(Slot(0), kStoryPlayer);
  EXPECT_EQ(Slot(1), 36);
  ASSERT_EQ(Run(HandleStrategyEvent203), 203);
  EXPECT_EQ(Slot(0), 36);
  EXPECT_EQ(Slot(1), 35);
  const std::vector<StoryHandler> handlers{{HandleStrategyEvent202, 202}, {HandleStrategyEvent203, 203}};
  // Apart from the missing flag, which stops 203 alone, each change refuses both events. Handing
  // land 2 to 35 leaves the influence of 9 without a land, and that is enough.
  ExpectCases(arrange, handlers,
              {{"202 not happened", [] { Calendar()->happenedSet[202 / 32] = 0; }},
               {"the player is 212", [] { PlacePlayer(212, 0, 6, 8); }},
               {"the player in H", [] { Officer(kStoryPlayer)->live.influence = 1; }},
               {"land 8 held outside G", [] { SetLandHolder(8, 9); }},
               {"36 not a ruler", [] { SetOfficerPosition(36, 4); }},
               {"9's influence without a land", [] { SetLandHolder(2, 35); }},
               {"212 out of play", [] { Officer(212)->live.state = 3; }}},
              {{true, false}, {false, false}, {false, false}, {false, false}, {false, false}, {false, false},
               {false, false}});
}

}  // namespace
