// The message and scene routines: which officers they name, when they
// refuse, and the realm changes a few of them carry out with their message.
//
// The realm: influence 1 ruled by officer 10 from land 5, influence 2 by
// officer 20 from land 8; the player's officer is 50, without influence.

#include "game/realm/events/event_actor_routines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/data/state/battle_request.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/work_record220.h"
#include "game/realm/events/strategy_event_actions.h"
#include "game/realm/events/strategy_event_runner.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_influence_changes.h"
#include "game/realm/realm_services.h"
#include "tests/game/realm/events/event_action_fixture.h"
#include "tests/game/realm/realm_param_world.h"
#include "tests/support/scoped_services.h"

namespace {

using realm_world::InfluenceAt;
using realm_world::JoinAs;
using realm_world::OfficerAt;
using realm_world::RuleFrom;

using event_actions::ResolvedCalls;

// Routines are called directly on a context that stands on one action. The recording resolver
// replaces the real one, so a test checks which three officers a routine hands on, not how they
// are turned into actors.
class ActorRoutines : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    Start({});
    // The recorded calls and posted events live outside the fixture object, so entries of an
    // earlier test would still be there without these two clears.
    ResolvedCalls().clear();
    realm_world::PostedEvents().clear();
    services_->achievement = [](int32_t event) { realm_world::PostedEvents().push_back(event); };
    realm_->resolveEventActors = &event_actions::RecordingResolver;
    ClearLordTable();
    RuleFrom(1, 10, 5);
    RuleFrom(2, 20, 8);
    // The player starts with position 9 and neither influence nor leader; tests that need him in
    // service set those fields themselves.
    JoinAs(50, -1, 9, 3, -1);
    SetPlayerOfficer(50);
    // Kind 0 is a message, so the context stands on message 7 of event 300.
    context_ = script_.StandAt(300, 0, 0, 7);
  }
  void Slots(int32_t a, int32_t b, int32_t c) {
    context_->state.officerSlots[0] = a;
    context_->state.officerSlots[1] = b;
    context_->state.officerSlots[2] = c;
  }
  // The officers named in the last resolution.
  static void ExpectNamed(int32_t a, int32_t b, int32_t c) {
    ASSERT_FALSE(ResolvedCalls().empty());
    EXPECT_EQ(ResolvedCalls().back().a, a);
    EXPECT_EQ(ResolvedCalls().back().b, b);
    EXPECT_EQ(ResolvedCalls().back().c, c);
  }

  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
  event_actions::OneActionScript script_;
  // Points into the script object's own context. StandAt resets that context and returns the same
  // address, so officer slots must be filled after the call, not before.
  StrategyEventContext* context_ = nullptr;
  EventActorSlots actors_;
};

// Unlike the other tests, this one goes through the runner and a context made by
// CreateStrategyEventContext, which shows that the installed handlers reach the routines.
TEST_F(ActorRoutines, TheRunnerStartsTheRealmContextsMessageThroughItsHandlerSet) {
  std::vector<StrategyEventNode> nodes(1);
  nodes[0].next[0] = nodes[0].next[1] = -1;
  for (int16_t& slot : nodes[0].actions) slot = -1;
  nodes[0].actions[0] = 0;
  const std::vector<StrategyEventAction> actions = {{0, 20}};  // message 20
  // Maps an event to its first node: 47 starts at node 0, and -1 leaves the other events without
  // one.
  std::vector<int16_t> first(kStrategyEventIds, -1);
  first[47] = 0;
  const StrategyEventScript script{nodes.data(), 1, actions.data(), 1, first.data(), kStrategyEventIds};
  ASSERT_TRUE(CreateStrategyEventContext(StrategyEventTables{nullptr, &script}));
  GetStrategyEventContext()->state.pendingEvent = 47;
  // Officer 10 is placed here so that the three -1 expected below prove the generic key ignores
  // the slots, rather than the slots being empty.
  GetStrategyEventContext()->state.officerSlots[0] = 10;
  StrategyEventHandlers handlers;
  InstallStrategyEventActions(&handlers);
  StrategyEventRunner runner;
  StartStrategyEvent(&runner, &script, &handlers, 47, 0);
  // The first step starts the message and reports that the event is still running; the second
  // finds nothing more to do and reports its end.
  EXPECT_FALSE(ResidenceTurnStep(&runner));
  EXPECT_EQ(runner.phase, kEventPhaseRunning);
  ASSERT_EQ(ResolvedCalls().size(), 1u);
  EXPECT_EQ(ResolvedCalls()[0].number, 20);
  ExpectNamed(-1, -1, -1);  // 47/20/0 is a generic key
  EXPECT_TRUE(ResidenceTurnStep(&runner));
  // Released before the local script, nodes and actions that the context was given go out of
  // scope.
  ReleaseStrategyEventContext();
}

// Gender 1 in the main officer swaps the two, so slots 60 and 61 are named as 61 and 60. Event 22
// keeps the order for the same gender.
TEST_F(ActorRoutines, ACoupleIsTurnedRoundByTheMainOfficersGenderExceptInEvent22) {
  struct Case {
    int32_t event;
    uint8_t gender;
    bool turned;
  };
  const Case cases[] = {{23, 1, true}, {31, 1, true}, {22, 1, false}, {23, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.event << " gender " << int{c.gender});
    context_ = script_.StandAt(c.event, 0, 0, 13);
    // Comes after StandAt, which would otherwise wipe the slots.
    Slots(60, 61, -1);
    OfficerAt(60)->master.byteD = static_cast<int8_t>(c.gender);
    ASSERT_TRUE(PickActorsFromCouple(context_, &actors_));
    if (c.turned) {
      ExpectNamed(61, 60, -1);
    } else {
      ExpectNamed(60, 61, -1);
    }
  }
  // A couple needs both officers, so an empty second slot is refused.
  Slots(60, -1, -1);
  EXPECT_FALSE(PickActorsFromCouple(context_, &actors_));
}

// Rows that are refused leave their named officers unset, since these are not compared. 2103 is
// one past the last officer number, 2102, and so counts as no officer where a routine checks. The
// scene's main pair asks for its first officer only and passes a missing second on as -1.
TEST_F(ActorRoutines, TheCheckedRoutinesRefuseWithoutTheirOfficersAndTheUncheckedPassThemOn) {
  struct Case {
    const char* name;
    EventActorRoutine routine;
    int32_t slots[3];
    bool accepted;
    int32_t named[3];
  };
  const Case cases[] = {
      {"main officer", &PickActorsFromMainOfficer, {60, -1, -1}, true, {60, -1, -1}},
      {"main officer missing", &PickActorsFromMainOfficer, {-1, 61, -1}, false, {}},
      {"main officer unchecked", &PickActorsFromMainOfficerUnchecked, {-1, 61, -1}, true, {-1, -1, -1}},
      {"second officer", &PickActorsFromSecondOfficer, {60, 61, 62}, true, {61, -1, -1}},
      {"pair", &PickActorsFromOfficerPair, {60, 61, -1}, true, {60, 61, -1}},
      {"pair missing its second", &PickActorsFromOfficerPair, {60, 2103, -1}, false, {}},
      {"pair unchecked", &PickActorsFromOfficerPairUnchecked, {60, 2103, -1}, true, {60, 2103, -1}},
      {"scene main pair", &PickSceneActorsFromMainPair, {60, -1, -1}, true, {60, -1, -1}},
      {"scene main officer missing", &PickSceneActorsFromMainOfficer, {-1, 61, -1}, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each row so that a refusal can be seen as no call at all: the officers are
    // checked before the resolver is reached.
    ResolvedCalls().clear();
    Slots(c.slots[0], c.slots[1], c.slots[2]);
    EXPECT_EQ(c.routine(context_, &actors_), c.accepted);
    if (c.accepted) {
      ExpectNamed(c.named[0], c.named[1], c.named[2]);
    } else {
      EXPECT_TRUE(ResolvedCalls().empty());
    }
  }
}

// The parameter words overwrite the event's officer slots before they are checked. A caller that
// is refused therefore finds slot 0 changed from 70 to -1, and slot 1 from 71 to 61.
TEST_F(ActorRoutines, TheParameterSlotRoutinesCopyTheirOfficersEvenWhenTheyRefuse) {
  Slots(70, 71, -1);
  context_->paramSlots[0].words[0] = -1;
  context_->paramSlots[0].words[1] = 61;
  EXPECT_FALSE(PickActorsFromParamSlot(context_, &actors_));
  EXPECT_EQ(context_->state.officerSlots[0], -1);
  EXPECT_FALSE(PickSceneActorsFromParamPair(context_, &actors_));
  EXPECT_EQ(context_->state.officerSlots[1], 61);
  context_->paramSlots[0].words[0] = 60;
  ASSERT_TRUE(PickSceneActorsFromParamPair(context_, &actors_));
  EXPECT_EQ(context_->state.officerSlots[0], 60);
  ExpectNamed(60, 61, -1);
  // Kind 1 marks the call as a scene's; messages use 0.
  EXPECT_EQ(ResolvedCalls().back().kind, 1);
  // Past the last action there is no parameter slot: no officer.
  context_->state.actionIndex = 8;
  EXPECT_FALSE(PickSceneActorsFromParamSlot(context_, &actors_));
  EXPECT_EQ(context_->state.officerSlots[0], -1);
}

// The player starts without leader or influence, so both refuse at first. Afterwards the leader
// routine accepts but names nobody, while the ruler routine names officer 10, who rules the
// player's influence 1.
TEST_F(ActorRoutines, TheLeaderAndRulerRoutinesAskAboutThePlayer) {
  EXPECT_FALSE(PickActorsIfPlayerFollowsLeader(context_, &actors_));
  EXPECT_FALSE(PickActorsFromPlayerRuler(context_, &actors_));
  OfficerAt(50)->live.link = 10;
  OfficerAt(50)->live.influence = 1;
  ASSERT_TRUE(PickActorsIfPlayerFollowsLeader(context_, &actors_));
  ExpectNamed(-1, -1, -1);
  ASSERT_TRUE(PickActorsFromPlayerRuler(context_, &actors_));
  ExpectNamed(10, -1, -1);
}

// The slots stay the same for both calls, so the pending flag alone decides.
TEST_F(ActorRoutines, ASceneWaitsForNoBattleRequest) {
  Slots(60, 61, 62);
  GetBattleRequest()->pendingFlag = 1;
  EXPECT_FALSE(PickSceneActorsUnlessBattlePending(context_, &actors_));
  GetBattleRequest()->pendingFlag = 0;
  ASSERT_TRUE(PickSceneActorsUnlessBattlePending(context_, &actors_));
  ExpectNamed(60, 61, 62);
}

// The resolver gives pair i officer 100 + i, so the eighth pair holds 107. The ninth belongs to
// scenes and must read -1 rather than keep an old value.
TEST_F(ActorRoutines, AMessageHasEightParticipants) {
  ASSERT_TRUE(PickActorsWithNoOfficer(context_, &actors_));
  EXPECT_EQ(actors_.pairs[7].officer, 107);
  EXPECT_EQ(actors_.pairs[8].officer, -1);
  EXPECT_EQ(actors_.pairs[8].value, -1);
}

TEST_F(ActorRoutines, ThePlayerTakesAPostInTheMainOfficersInfluence) {
  struct Case {
    EventActorRoutine routine;
    int32_t position;
  };
  const Case cases[] = {{&TakePost2InMainOfficerInfluence, 2}, {&TakePost3InMainOfficerInfluence, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    realm_world::PostedEvents().clear();
    // The first case leaves the player in the second post; both words are emptied so that the next
    // case proves its own write. The player himself still serves influence 1 by then, so the
    // second case also covers a change of post within one influence.
    InfluenceAt(1)->second = InfluenceAt(1)->third = -1;
    Slots(10, -1, -1);
    ASSERT_TRUE(c.routine(context_, &actors_));
    EXPECT_EQ(GetOfficerInfluence(50), 1);
    EXPECT_EQ(GetOfficerPosition(50), c.position);
    EXPECT_EQ(c.position == 2 ? InfluenceAt(1)->second : InfluenceAt(1)->third, 50);
    // Searched for instead of compared with the whole list, since other events may be posted along
    // with 28.
    EXPECT_NE(std::find(realm_world::PostedEvents().begin(), realm_world::PostedEvents().end(), 28),
              realm_world::PostedEvents().end());
    ExpectNamed(10, -1, -1);
  }
}

// Officer 60 serves no influence, so there is nothing to join. The message is still accepted: a
// true result does not mean the post was taken.
TEST_F(ActorRoutines, APlayerWhoCannotJoinTakesNoPost) {
  JoinAs(60, -1, 9, 4, -1);
  Slots(60, -1, -1);
  ASSERT_TRUE(TakePost2InMainOfficerInfluence(context_, &actors_));
  EXPECT_EQ(GetOfficerInfluence(50), -1);
  EXPECT_EQ(GetOfficerPosition(50), 9);
  // Every influence is searched, because a post written under a wrong index would not show in the
  // player's own fields.
  for (int32_t i = 0; i < kInfluenceCount; ++i) EXPECT_NE(InfluenceAt(i)->second, 50);
}

TEST_F(ActorRoutines, ADefectorWhoFindsNoInfluenceTakesNoPost) {
  // The main officer serves no influence: the defector leaves its own and
  // joins none, so no post word may name it and it keeps position 9.
  const EventActorRoutine routines[] = {&DefectToPost2InMainOfficerInfluence, &DefectToPost3InMainOfficerInfluence};
  for (const EventActorRoutine routine : routines) {
    // Set again in each round, because the routine before has taken the player out of influence 2.
    OfficerAt(50)->live.influence = 2;
    OfficerAt(50)->live.officerClass = 6;
    JoinAs(60, -1, 9, 4, -1);
    Slots(60, -1, -1);
    ASSERT_TRUE(routine(context_, &actors_));
    EXPECT_EQ(GetOfficerInfluence(50), -1);
    EXPECT_EQ(GetOfficerPosition(50), 9);
    for (int32_t i = 0; i < kInfluenceCount; ++i) {
      EXPECT_NE(InfluenceAt(i)->second, 50);
      EXPECT_NE(InfluenceAt(i)->third, 50);
    }
  }
}

// In contrast to a defector, who leaves first and ends with position 9, a player who fails to join
// here keeps influence 2 and position 6, and no land changes hands.
TEST_F(ActorRoutines, APlayerWhoCannotJoinDoesNotLeadInItsOwnInfluence) {
  // Influence 2 holds two lands, so a leader could be made in it.
  SetLandHolder(9, 20);
  OfficerAt(50)->live.influence = 2;
  OfficerAt(50)->live.officerClass = 6;
  JoinAs(60, -1, 9, 4, -1);
  Slots(60, -1, -1);
  ASSERT_TRUE(JoinAsLeaderInMainOfficerInfluence(context_, &actors_));
  EXPECT_EQ(GetOfficerInfluence(50), 2);
  EXPECT_EQ(GetOfficerPosition(50), 6);
  EXPECT_EQ(GetLandHolder(9), 20);
}

TEST_F(ActorRoutines, ADefectorsBandValueStopsAtTheLimitAndItJoinsTheMainInfluence) {
  // Command definition row 7 gives a band change of -500.
  const int32_t gain = -500;
  // Writes the four bytes at offset 136 of the row with memcpy, which needs no assumption about
  // how that address is aligned.
  std::memcpy(reinterpret_cast<uint8_t*>(GetWorkRecord220(GetWorkRecord220Table(), 7)) + 136, &gain, sizeof(gain));
  OfficerAt(50)->live.influence = 1;
  OfficerAt(50)->live.officerClass = 6;
  // -9800 - 500 would be -10300, which is past the lower limit, so the result is held at -9999.
  OfficerAt(50)->live.score = -9800;
  Slots(20, -1, -1);
  ASSERT_TRUE(DefectToPost3InMainOfficerInfluence(context_, &actors_));
  EXPECT_EQ(OfficerAt(50)->live.score, -9999);
  EXPECT_EQ(GetOfficerInfluence(50), 2);
  EXPECT_EQ(GetOfficerPosition(50), 3);
  EXPECT_EQ(InfluenceAt(2)->third, 50);
  ExpectNamed(20, -1, -1);
}

// The path depends on the player. While he serves no influence, the main officer founds a band and
// the others join it; once he serves one, the third officer joins that instead.
TEST_F(ActorRoutines, Officer1700ComesWithANewBandOrTheThirdOfficerJoinsThePlayer) {
  JoinAs(60, -1, 9, 4, -1);
  JoinAs(61, -1, 9, 4, -1);
  JoinAs(62, -1, 9, 4, -1);
  JoinAs(kRealmOfficer1700, -1, 9, 4, -1);
  OfficerAt(kRealmOfficer1700)->live.state = 0;
  Slots(60, 61, 62);
  ASSERT_TRUE(BringInOfficer1700WithSecondAndThird(context_, &actors_));
  EXPECT_EQ(OfficerAt(kRealmOfficer1700)->live.state, 1);
  // The routine chooses the influence, so the test reads its number back from the new ruler. He
  // gets position 7, and those who join him get 8.
  const int32_t band = GetOfficerInfluence(60);
  ASSERT_TRUE(IsRealmInfluence(band));
  EXPECT_EQ(GetInfluenceRuler(band), 60);
  EXPECT_EQ(GetOfficerPosition(60), 7);
  EXPECT_EQ(GetOfficerInfluence(61), band);
  EXPECT_EQ(GetOfficerPosition(61), 8);
  EXPECT_EQ(GetOfficerPosition(62), 8);
  // The message names the second and third officers, not the main officer who now rules.
  ExpectNamed(61, 62, -1);

  // A player who serves an influence takes the third officer in instead.
  OfficerAt(50)->live.influence = 2;
  OfficerAt(50)->live.officerClass = 6;
  JoinAs(63, -1, 9, 4, -1);
  // No main officer is given, which shows that this path does not need one.
  Slots(-1, -1, 63);
  ASSERT_TRUE(BringInOfficer1700WithThird(context_, &actors_));
  EXPECT_EQ(GetOfficerInfluence(63), 2);
  ExpectNamed(63, -1, -1);
}

// With neither a main officer nor an influence of the player's, both paths are closed, yet the
// routine still accepts its message.
TEST_F(ActorRoutines, ANewBandNeedsAnOfficerToRuleIt) {
  JoinAs(62, -1, 9, 4, -1);
  Slots(-1, -1, 62);
  ASSERT_TRUE(BringInOfficer1700WithThird(context_, &actors_));
  // No influence was made for nobody, so the companion joined none.
  EXPECT_EQ(GetOfficerInfluence(62), -1);
  // Influences 1 and 2 have rulers from the set-up, so influence 0 is where a band without a ruler
  // could have been made.
  EXPECT_EQ(InfluenceAt(0)->leader, -1);
}

}  // namespace
