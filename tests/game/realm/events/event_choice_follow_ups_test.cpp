// The choice follow-ups: the companion offer, the rewards within their
// ranges, the land granted, the forced companion rows acting on the
// parameter slot's second officer, and the influence-changing outcomes.
//
// The realm: influence 1 ruled by officer 10 from land 5, influence 2 by
// officer 20 from land 8; the player's officer is 50. Parameters 6, 62,
// 64, 109, 122 and 213 are 3, 7, 5, 4, 9 and 7 (whole units).

#include "game/realm/events/event_choice_follow_ups.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "game/data/state/battle_setup.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/work_record220.h"
#include "game/realm/events/strategy_event_actions.h"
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

// A follow-up reads its officers from the context's slots and its player from the realm record.
// The player starts outside any influence, so a test that needs one sets `influence` and
// `officerClass` first or joins it anew.
class FollowUps : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    // Parameters are stored in thousandths: 5000 for parameter 64 is the 5 that the tests expect
    // in `counterB`.
    Start({{6, 3000}, {62, 7000}, {64, 5000}, {109, 4000}, {122, 9000}, {213, 7000}});
    ClearLordTable();
    RuleFrom(1, 10, 5);
    RuleFrom(2, 20, 8);
    JoinAs(50, -1, 9, 3, -1);
    SetPlayerOfficer(50);
    // A neutral stand for tests that call a follow-up directly and need only a context. Tests
    // going through `RunChoiceFollowUp` stand at a real event, because event, value and step
    // select the function there.
    context_ = script_.StandAt(300, 0, 1, 7);
  }

  // Officer slots 0 and 1.
  void Slots(int32_t first, int32_t second) {
    context_->state.officerSlots[0] = first;
    context_->state.officerSlots[1] = second;
  }
  // The choice `value` of `event` at `step` answered with officer slot 0
  // holding `officer`.
  void Answer(int32_t event, int32_t step, int32_t value, int32_t officer, int32_t answer) {
    // The slot is filled after `StandAt`, since it has to go into the context that call returns.
    context_ = script_.StandAt(event, step, 1, value);
    context_->state.officerSlots[0] = officer;
    RunChoiceFollowUp(context_, answer);
  }
  // The influence passed to one of two members, with its ruler's land.
  static void ExpectSucceededByOneOf(int32_t influence, int32_t land, int32_t a, int32_t b) {
    // Two members are equally eligible and either may succeed, so the test accepts both but
    // insists that the land goes to the same officer as the rule.
    const int32_t successor = GetInfluenceRuler(influence);
    EXPECT_TRUE(successor == a || successor == b) << successor;
    EXPECT_EQ(GetLandHolder(land), successor);
  }

  // Command definition row `row` as an effect record: the costs of amounts
  // 0 and 2, the band gain and the land value gain.
  static void WriteEffectRow(int32_t row, int32_t cost0, int32_t cost2, int32_t band, int32_t landGain) {
    // The cells are addressed by byte offset: the costs start at 8 with four bytes per amount, so
    // amount 2 is at 16. Amount 1, at 12, is not written here. `memcpy` keeps the writes free of
    // alignment and aliasing trouble.
    auto* bytes = reinterpret_cast<uint8_t*>(GetWorkRecord220(GetWorkRecord220Table(), row));
    std::memcpy(bytes + 8, &cost0, 4);
    std::memcpy(bytes + 16, &cost2, 4);
    std::memcpy(bytes + 136, &band, 4);
    std::memcpy(bytes + 164, &landGain, 4);
  }

  event_actions::OneActionScript script_;
  // Points at what the latest `StandAt` of `script_` returned; the fixture never frees it.
  StrategyEventContext* context_ = nullptr;
};

// Each key of the table selects its follow-up; the triples next to a key
// (another step, another value) select nothing.
TEST(ChoiceFollowUpKeys, EveryKeySelectsItsFollowUp) {
  // A row covers the events from `firstEvent` to `lastEvent`, both included; a single event has
  // the same number twice.
  struct Case {
    int16_t firstEvent, lastEvent, value, step;
    EventFollowUp followUp;
  };
  const Case cases[] = {
      {0, 0, 210, 2, &CancelPlayerInfluenceFront},
      {2, 2, 0, 0, &TakeSecondOfficerIntoPlayerInfluence},
      {17, 17, 16, 0, &PairFriendshipUpRunner},
      {20, 20, 49, 1, &SetFriendshipFromParameter},
      {107, 113, 49, 1, &SetFriendshipFromParameter},
      {20, 20, 50, 2, &AnswerCompanionOffer},
      {107, 113, 50, 2, &AnswerCompanionOffer},
      {21, 21, 45, 0, &RetireOfficer1700},
      {32, 32, 18, 0, &PayGoldToPlayerSecondAmount},
      {77, 77, 141, 0, &RebelWithBattle},
      {257, 257, 71, 0, &AcceptOfficerForCounter},
      {267, 269, 30, 0, &ReleaseSecondOfficer},
      {270, 272, 31, 0, &MoveSecondOfficerToTargetInfluence},
      {275, 275, 86, 0, &AllyWithPlayerInfluence},
      {278, 278, 208, 0, &PayEventRewards},
      {322, 322, 90, 0, &ApplyInfluenceEffectRow14},
      {324, 324, 92, 0, &ApplyLandEffectRow24},
      {326, 326, 94, 0, &UsurpInfluence},
      {327, 327, 95, 0, &SplitOffLandInfluence},
      {328, 328, 65, 0, &FoundInfluenceForPair},
      {329, 329, 67, 0, &GrantLandToMainOfficer},
      {331, 331, 87, 0, &AnnexInfluenceOfSecondOfficer},
  };
  for (const Case& c : cases) {
    for (int32_t event = c.firstEvent; event <= c.lastEvent; ++event) {
      SCOPED_TRACE(testing::Message() << event << "/" << c.value << "/" << c.step);
      EXPECT_EQ(FindChoiceFollowUp(StrategyEventActionKey(event, c.value, c.step)), c.followUp);
      // Only the last digit of the step counts: 12 selects what 2 does. The next line therefore
      // wraps at 10 when it looks for a step that must not match.
      EXPECT_EQ(FindChoiceFollowUp(StrategyEventActionKey(event, c.value, c.step + 10)), c.followUp);
      EXPECT_EQ(FindChoiceFollowUp(StrategyEventActionKey(event, c.value, (c.step + 1) % 10)), nullptr);
      // The next value can itself be a key, as 50 follows 49 for events 20 and 107..113, but only
      // at step 2, so at step 1 it still finds nothing.
      EXPECT_EQ(FindChoiceFollowUp(StrategyEventActionKey(event, c.value + 1, c.step)), nullptr);
    }
  }
  // 106 and 114 lie just outside the range 107..113 and guard both of its ends.
  EXPECT_EQ(FindChoiceFollowUp(StrategyEventActionKey(106, 49, 1)), nullptr);
  EXPECT_EQ(FindChoiceFollowUp(StrategyEventActionKey(114, 50, 2)), nullptr);
  EXPECT_EQ(FindChoiceFollowUp(-1), nullptr);
}

// The companion outcomes: one follow-up per value, shared by the event met
// early (107..113) and late (491..497); the forced rows (564..570) have
// follow-ups of their own, since they act on another officer.
TEST(ChoiceFollowUpKeys, TheCompanionOutcomesAreSharedByValue) {
  // One outcome as met in three events. The value is the same in all three while the steps differ:
  // value 133 is step 5 of event 112 but step 1 of events 496 and 569.
  struct Case {
    int16_t earlyEvent, earlyStep, lateEvent, lateStep, forcedEvent, forcedStep, value;
  };
  const Case cases[] = {
      {107, 3, 491, 0, 564, 0, 127}, {108, 3, 492, 0, 565, 0, 128}, {109, 3, 493, 0, 566, 0, 129},
      {110, 3, 494, 0, 567, 0, 131}, {111, 3, 495, 0, 568, 0, 130}, {112, 5, 496, 1, 569, 1, 133},
      {112, 6, 496, 2, 569, 2, 134}, {113, 5, 497, 1, 570, 1, 136}, {113, 6, 497, 2, 570, 2, 137},
  };
  // Follow-ups of the rows already done. A later row must share none of them, or two outcomes
  // would do the same thing.
  std::vector<EventFollowUp> seen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const EventFollowUp early = FindChoiceFollowUp(StrategyEventActionKey(c.earlyEvent, c.value, c.earlyStep));
    const EventFollowUp late = FindChoiceFollowUp(StrategyEventActionKey(c.lateEvent, c.value, c.lateStep));
    const EventFollowUp forced = FindChoiceFollowUp(StrategyEventActionKey(c.forcedEvent, c.value, c.forcedStep));
    ASSERT_NE(early, nullptr);
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(late, early);
    for (const EventFollowUp other : seen) {
      EXPECT_NE(early, other);
      EXPECT_NE(forced, other);
    }
    seen.push_back(early);
    seen.push_back(forced);
    // The late event's step does not select the early one's outcome.
    EXPECT_EQ(FindChoiceFollowUp(StrategyEventActionKey(c.lateEvent, c.value, c.earlyStep)), nullptr);
  }
}

TEST_F(FollowUps, ARefusedCompanionGoesLastAndAFullListDropsItsOldest) {
  RealmPlayerRecord* player = GetRealmPlayerRecord();
  // The list has eight entries, filled with 100 to 107, so there is no room for the refused
  // officer. 100 drops out, the rest move down one place and 60 lands at index 7.
  for (int32_t i = 0; i < kRealmOfficerListSize; ++i) player->officerList[i] = static_cast<int16_t>(100 + i);
  context_->state.officerSlots[0] = 60;
  AnswerCompanionOffer(context_, 0);
  EXPECT_EQ(player->officerList[0], 101);
  EXPECT_EQ(player->officerList[6], 107);
  EXPECT_EQ(player->officerList[7], 60);
  // With room the officer takes the first empty entry, even when listed.
  player->officerList[7] = -1;
  // Entries 6 and 7 are now free. The first refusal fills 6 and the second fills 7 with the same
  // officer, so duplicates are kept.
  player->officerList[6] = -1;
  AnswerCompanionOffer(context_, 0);
  EXPECT_EQ(player->officerList[6], 60);
  EXPECT_EQ(player->officerList[7], -1);
  AnswerCompanionOffer(context_, 0);
  EXPECT_EQ(player->officerList[7], 60);
  // The first answer makes it the second officer and empties the list.
  GetRealmCalendarBlock()->monthCount = 17;
  // Accepting also stamps the month, 17, into `word`, which is why the counter is set just before.
  AnswerCompanionOffer(context_, 1);
  EXPECT_EQ(player->secondOfficer, 60);
  EXPECT_EQ(player->officerList[0], -1);
  EXPECT_EQ(player->word, 17);
}

TEST_F(FollowUps, RewardsKeepThePursesSecondAndThirdAmountsWithinZeroAndTheLimit) {
  // With -500 the first two amounts would reach -100 and -400 and stop at 0, while the third has
  // room and goes from 999990 to 999490.
  OfficerAt(50)->live.counters = CounterBlock{400, 100, 999990};
  context_->state.officerSlots[0] = 50;
  context_->state.goldAmount = -500;
  context_->state.counterAmount = 30;
  PayEventRewards(context_, 1);
  EXPECT_EQ(OfficerAt(50)->live.counters.counter0, 0);
  EXPECT_EQ(OfficerAt(50)->live.counters.counter1, 0);
  EXPECT_EQ(OfficerAt(50)->live.counters.counter2, 999490);
  EXPECT_EQ(OfficerAt(50)->live.counterB, 30u);
  context_->state.goldAmount = 20;
  // Starts from the 0 left by the reward above, so the second amount ends at exactly 20.
  PayGoldToPlayerSecondAmount(context_, 1);
  EXPECT_EQ(OfficerAt(50)->live.counters.counter1, 20);
}

// The ruler's score is 300. A holder at 200 is exactly 100 below and the order stays 29; at 199
// the gap is 101 and the order falls by 50, to -21.
TEST_F(FollowUps, AGrantedLandLosesOrderOnlyWhenTheNewHolderIsMoreThan100BelowTheRuler) {
  struct Case {
    int16_t band;
    int32_t orderAfter;
  };
  const Case cases[] = {{200, 29}, {199, -21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.band);
    OfficerAt(10)->live.score = 300;
    // Officers and holder are set up again for each case, because the grant changes both: 11 rises
    // from position 6 to 1, and 12, whom 11 led, goes from 5 to 6.
    JoinAs(11, 1, 6, 5, 10);
    JoinAs(12, 1, 5, 5, 11);
    OfficerAt(11)->live.score = c.band;
    SetLandHolder(6, 10);
    GetLandRecord(6)->adjustment = 29;
    context_->state.officerSlots[0] = 11;
    // Slot 10 of the officer slots carries a land number and not an officer.
    context_->state.officerSlots[10] = 6;
    GrantLandToMainOfficer(context_, 1);
    EXPECT_EQ(GetLandRecord(6)->adjustment, c.orderAfter);
    EXPECT_EQ(GetLandHolder(6), 11);
    EXPECT_EQ(GetOfficerPosition(11), 1);
    EXPECT_EQ(GetOfficerPosition(12), 6);
  }
}

TEST_F(FollowUps, TheForcedCompanionRowsActOnTheParameterSlotsSecondOfficer) {
  // The recruits go to the player's influence, so the player has to serve one before either
  // outcome is run.
  OfficerAt(50)->live.influence = 1;
  OfficerAt(50)->live.officerClass = 6;
  JoinAs(60, -1, 9, 4, -1);
  JoinAs(61, -1, 9, 4, -1);
  context_ = script_.StandAt(566, 0, 1, 129);
  // The forced row copies both words into officer slots 0 and 1 and then acts on slot 1, so 61
  // joins and 60 stays outside.
  context_->paramSlots[0].words[0] = 60;
  context_->paramSlots[0].words[1] = 61;
  RunChoiceFollowUp(context_, 1);
  EXPECT_EQ(context_->state.officerSlots[0], 60);
  EXPECT_EQ(context_->state.officerSlots[1], 61);
  EXPECT_EQ(GetOfficerInfluence(61), 1);
  EXPECT_EQ(GetOfficerInfluence(60), -1);
  // The same outcome of event 109 acts on the main officer.
  context_ = script_.StandAt(109, 3, 1, 129);
  context_->state.officerSlots[0] = 60;
  RunChoiceFollowUp(context_, 0);
  EXPECT_EQ(GetOfficerInfluence(60), 1);
}

TEST_F(FollowUps, OfficersAndInfluencesChangeSides) {
  JoinAs(30, -1, 9, 4, -1);
  JoinAs(31, -1, 9, 4, -1);
  Slots(30, 31);
  // The first of the pair rules the new influence with position 7 and the second follows with 8.
  // The index is read back from officer 30, since the follow-up returns none.
  FoundInfluenceForPair(context_, 1);
  const int32_t founded = GetOfficerInfluence(30);
  ASSERT_TRUE(IsRealmInfluence(founded));
  EXPECT_EQ(GetInfluenceRuler(founded), 30);
  EXPECT_EQ(GetOfficerPosition(30), 7);
  EXPECT_EQ(GetOfficerInfluence(31), founded);
  EXPECT_EQ(GetOfficerPosition(31), 8);

  // Influence 2 annexes influence 1; its ruler earns parameter 64.
  Slots(20, 10);
  // Slot 0 names the side that annexes and slot 1 the side that is taken. Land 5 passes to the
  // annexing ruler and not to officer 10, who becomes a member.
  AnnexInfluenceOfSecondOfficer(context_, 1);
  EXPECT_EQ(GetOfficerInfluence(10), 2);
  EXPECT_EQ(GetLandHolder(5), 20);
  EXPECT_EQ(OfficerAt(20)->live.counterB, 5u);

  // Accepting gives the second officer to the player's influence and sets
  // the main officer's counter; refusing does nothing.
  OfficerAt(50)->live.influence = 2;
  OfficerAt(50)->live.officerClass = 6;
  Slots(20, 31);
  AcceptOfficerForCounter(context_, 0);
  EXPECT_EQ(GetOfficerInfluence(31), founded);
  // The counter is set and not added to: officer 20 still has the 5 earned by the annexation and
  // ends at 7, parameter 62, not at 12.
  AcceptOfficerForCounter(context_, 1);
  EXPECT_EQ(GetOfficerInfluence(31), 2);
  EXPECT_EQ(OfficerAt(20)->live.counterB, 7u);
}

TEST_F(FollowUps, AnAllianceSetsBothRelationsAndEndsTheFrontsAimedAtEachOther) {
  OfficerAt(50)->live.influence = 2;
  OfficerAt(50)->live.officerClass = 6;
  JoinAs(60, 2, 5, 8, 20);
  // One more gain of 5 would make 1,000,003. The sum is then left as it was and not cut to the
  // limit, while `counterB` still takes its 5.
  OfficerAt(60)->live.sumB = 999998;
  SetInfluenceLandByte(&InfluenceAt(2)->state, 1, 5);  // at influence 1's land
  SetInfluenceLandByte(&InfluenceAt(1)->state, 1, 8);  // at influence 2's land
  // Influence 3 aims at the same land as influence 2 did, but it is no party to the alliance, so
  // its front has to survive.
  SetInfluenceLandByte(&InfluenceAt(3)->state, 1, 5);
  Slots(60, 10);
  AllyWithPlayerInfluence(context_, 1);
  EXPECT_EQ(GetInfluenceRelation(InfluenceAt(1), 2)->relation, 3);
  EXPECT_EQ(GetInfluenceRelation(InfluenceAt(2), 1)->relation, 3);
  EXPECT_EQ(GetInfluenceLandByte(&InfluenceAt(1)->state, 1), -1);
  EXPECT_EQ(GetInfluenceLandByte(&InfluenceAt(2)->state, 1), -1);
  EXPECT_EQ(GetInfluenceLandByte(&InfluenceAt(3)->state, 1), 5);
  // The running sum would pass 999,999 and keeps its value.
  EXPECT_EQ(OfficerAt(60)->live.sumB, 999998u);
  EXPECT_EQ(OfficerAt(60)->live.counterB, 5u);
}

TEST_F(FollowUps, AUsurperTakesTheOfficersAndLandsOfTheOverthrownInfluence) {
  struct Case {
    const char* name;
    bool flagBit;
    int8_t stateAfter;
  };
  const Case cases[] = {{"ruler stays in play", false, 1}, {"ruler taken out of play", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case has its own officers, influence and land, so the second starts from records the
    // first has not changed: 31 to 33 in influence 3, then 41 to 43 in influence 4.
    const int32_t usurper = c.flagBit ? 41 : 31;
    const int32_t follower = usurper + 1;
    const int32_t ruler = usurper + 2;
    const int32_t influence = c.flagBit ? 4 : 3;
    const int32_t land = c.flagBit ? 12 : 11;
    JoinAs(ruler, influence, 1, land, -1);
    InfluenceAt(influence)->leader = static_cast<int16_t>(ruler);
    SetLandHolder(land, ruler);
    // The usurper lives one land away from the ruler's, which lets the test tell that it keeps its
    // own residence while gaining the ruler's land.
    JoinAs(usurper, influence, 5, land + 1, ruler);
    JoinAs(follower, influence, 6, land, ruler);
    // Bit 0 of the calendar's flag word decides what becomes of the overthrown ruler: state 1 when
    // clear, state 2 when set. In both cases it is left without an influence.
    GetRealmCalendarBlock()->flagWord = c.flagBit ? 1u : 0u;
    Slots(usurper, ruler);
    UsurpInfluence(context_, 1);
    const int32_t founded = GetOfficerInfluence(usurper);
    ASSERT_TRUE(IsRealmInfluence(founded));
    EXPECT_NE(founded, influence);
    EXPECT_EQ(GetOfficerPosition(usurper), 1);
    EXPECT_EQ(GetOfficerLand(usurper), land + 1);
    EXPECT_EQ(GetOfficerInfluence(follower), founded);
    EXPECT_EQ(GetLandHolder(land), usurper);
    EXPECT_FALSE(IsOfficer(InfluenceAt(influence)->leader));
    EXPECT_EQ(GetOfficerInfluence(ruler), -1);
    EXPECT_EQ(OfficerAt(ruler)->live.state, c.stateAfter);
  }
}

TEST_F(FollowUps, AUsurperKeepsItsNewInfluenceWhenMakingItDisbandedTheOverthrownBand) {
  // Every record is taken and influence 1, a band of ruler 10, is the only
  // one that can be disbanded: the new influence takes its record.
  for (int32_t i = 0; i < kInfluenceCount; ++i) {
    if (!IsOfficer(InfluenceAt(i)->leader)) InfluenceAt(i)->leader = static_cast<int16_t>(200 + i);
  }
  // Position 7 makes influence 1 a band, and thus the one record that can be given up for the new
  // influence.
  OfficerAt(10)->live.officerClass = 7;
  JoinAs(31, 1, 8, 5, 10);
  Slots(31, 10);
  // The new influence lives under the number of the overthrown one. A step that afterwards cleared
  // the old influence by its number would destroy the new one, and officer 31 would rule nothing.
  UsurpInfluence(context_, 1);
  // Without an influence the ruler reads as none.
  EXPECT_EQ(GetInfluenceRuler(GetOfficerInfluence(31)), 31);
  EXPECT_EQ(GetOfficerPosition(31), 1);
  EXPECT_EQ(GetLandHolder(5), 31);
}

TEST_F(FollowUps, Officer1700RetiresThroughItsEventsFollowUp) {
  // Static so that the stubs can reach them without a capture. Statics survive a repeated run of
  // the test, hence the reset before use.
  static int32_t counted;
  static int32_t posted;
  counted = posted = 0;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  realm->countOfficer1700Retirement = [] { ++counted; };
  services_->achievement = [](int32_t event) { posted = event; };
  JoinAs(kRealmOfficer1700, -1, 9, 4, -1);
  context_ = script_.StandAt(21, 0, 1, 45);
  RunChoiceFollowUp(context_, 0);
  EXPECT_EQ(OfficerAt(kRealmOfficer1700)->live.state, 3);
  EXPECT_EQ(posted, 16);
  EXPECT_EQ(counted, 1);
}

TEST_F(FollowUps, FriendshipRisesByTwoUpToNineOrTakesTheParameter) {
  struct Case {
    uint8_t before;
    uint8_t after;
  };
  // The rise stops at 9 but never lowers: 8 gives 9 and not 10, while a value already at 10 stays
  // there.
  const Case cases[] = {{0, 2}, {7, 9}, {8, 9}, {9, 9}, {10, 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.before});
    OfficerAt(60)->live.rank = c.before;
    OfficerAt(61)->live.rank = c.before;
    Slots(60, 61);
    PairFriendshipUpRunner(context_, 1);
    EXPECT_EQ(OfficerAt(60)->live.rank, c.after);
    EXPECT_EQ(OfficerAt(61)->live.rank, c.after);
  }
  // Officer 60 is at 10 from the last case and goes down to 4, so parameter 109 replaces the
  // friendship and is not added to it.
  SetFriendshipFromParameter(context_, 1);
  EXPECT_EQ(OfficerAt(60)->live.rank, 4);
}

TEST_F(FollowUps, AnOfficerSplitsOffWithTheOfficersOfItsLand) {
  // 11 and 12 live in land 6, 13 in land 5. Residence decides who leaves: 12 goes with 11, while
  // 13 stays with ruler 10.
  JoinAs(11, 1, 5, 6, 10);
  JoinAs(12, 1, 6, 6, 11);
  JoinAs(13, 1, 6, 5, 10);
  Slots(11, 10);
  SplitOffLandInfluence(context_, 1);
  const int32_t founded = GetOfficerInfluence(11);
  ASSERT_TRUE(IsRealmInfluence(founded));
  // Stops the test if no split took place, as the relation checks below would otherwise compare
  // influence 1 with itself.
  ASSERT_NE(founded, 1);
  EXPECT_EQ(GetOfficerPosition(11), 1);
  EXPECT_EQ(GetOfficerLand(11), 6);
  EXPECT_EQ(GetLandHolder(6), 11);
  EXPECT_EQ(GetOfficerInfluence(12), founded);
  EXPECT_EQ(GetOfficerInfluence(13), 1);
  EXPECT_EQ(GetOfficerInfluence(10), 1);
  EXPECT_EQ(GetInfluenceRelation(InfluenceAt(1), founded)->byte2, 9);
  EXPECT_EQ(GetInfluenceRelation(InfluenceAt(founded), 1)->byte2, 9);
}

TEST_F(FollowUps, ALandEffectRowMovesOrderBandAndPurse) {
  // Row 24: cost 100 of amount 0, band gain 40, land value gain 7.
  auto* row = reinterpret_cast<uint8_t*>(GetWorkRecord220(GetWorkRecord220Table(), 24));
  const int32_t cost = 100, band = 40, landGain = 7;
  std::memcpy(row + 8, &cost, 4);
  std::memcpy(row + 136, &band, 4);
  std::memcpy(row + 164, &landGain, 4);
  // 25 and 7 would make 32, but order stops at 29. The score is capped too, 9990 and 40 giving
  // 9999, while the cost comes off the influence's purse and not the officer's.
  GetLandRecord(5)->adjustment = 25;
  InfluenceAt(1)->resources = CounterBlock{1000, 0, 0};
  OfficerAt(10)->live.score = 9990;
  context_->state.officerSlots[0] = 10;
  context_->state.officerSlots[10] = 5;
  ApplyLandEffectRow24(context_, 1);
  EXPECT_EQ(GetLandRecord(5)->adjustment, 29);
  EXPECT_EQ(OfficerAt(10)->live.score, 9999);
  EXPECT_EQ(InfluenceAt(1)->resources.counter0, 900);
}

TEST_F(FollowUps, ThePlayerFoundsAnInfluenceThatTakesInTheOfficersWholeInfluence) {
  JoinAs(11, 1, 6, 5, 10);
  // Takes an officer number and acts on the player without a context. Officer 10 brings its
  // members along, which leaves influence 1 without a leader.
  FoundInfluenceWithOfficer(10);
  const int32_t founded = GetOfficerInfluence(50);
  ASSERT_TRUE(IsRealmInfluence(founded));
  EXPECT_EQ(GetInfluenceRuler(founded), 50);
  EXPECT_EQ(GetOfficerPosition(50), 7);
  EXPECT_EQ(GetOfficerInfluence(10), founded);
  EXPECT_EQ(GetOfficerInfluence(11), founded);
  EXPECT_FALSE(IsOfficer(InfluenceAt(1)->leader));
  // An officer without influence simply joins.
  JoinAs(60, -1, 9, 4, -1);
  // The player already rules an influence by now, so 60 joins that one and no second influence is
  // founded.
  FoundInfluenceWithOfficer(60);
  EXPECT_EQ(GetOfficerInfluence(60), GetOfficerInfluence(50));
}

TEST_F(FollowUps, AJoiningRulerHandsItsInfluenceOnAndTheCircleFollowsThePlayer) {
  // The player serves influence 2; influence 1's ruler 10 joins it through
  // the outcome of event 113, leaving member 11 or 12 to rule. The
  // player's second officer, serving none, follows the player.
  OfficerAt(50)->live.influence = 2;
  OfficerAt(50)->live.officerClass = 6;
  JoinAs(11, 1, 6, 5, 10);
  JoinAs(12, 1, 6, 5, 10);
  JoinAs(61, -1, 9, 4, -1);
  SetSecondOfficer(61);
  // A former ruler enters with position 5, where an ordinary member gets 6. Officer 61 is in no
  // slot and moves only because it is the player's second officer.
  Answer(113, 5, 136, 10, 1);
  EXPECT_EQ(GetOfficerInfluence(10), 2);
  EXPECT_EQ(GetOfficerPosition(10), 5);
  EXPECT_EQ(GetOfficerInfluence(61), 2);
  ExpectSucceededByOneOf(1, 5, 11, 12);

  // An officer who does not rule joins with the default position.
  JoinAs(62, 1, 6, 5, GetInfluenceRuler(1));
  context_ = script_.StandAt(570, 1, 1, 136);
  context_->paramSlots[0].words[0] = 10;
  context_->paramSlots[0].words[1] = 62;
  RunChoiceFollowUp(context_, 1);
  EXPECT_EQ(GetOfficerInfluence(62), 2);
  EXPECT_EQ(GetOfficerPosition(62), 6);
}

TEST_F(FollowUps, AJoiningPlayerHandsItsOwnInfluenceOn) {
  // The player rules influence 3 from land 12 with member 51; it joins
  // influence 2 of officer 20 through the outcome of event 497.
  RuleFrom(3, 50, 12);
  JoinAs(51, 3, 6, 12, 50);
  JoinAs(52, 3, 6, 12, 50);
  // The opposite direction to value 136: the player moves and officer 20 names the target.
  // Influence 3 needs both members, as one of them has to take it over.
  Answer(497, 2, 137, 20, 0);
  EXPECT_EQ(GetOfficerInfluence(50), 2);
  EXPECT_EQ(GetOfficerPosition(50), 5);
  EXPECT_EQ(GetOfficerLinkedOfficer(50), 20);
  ExpectSucceededByOneOf(3, 12, 51, 52);

  // A player who does not rule takes the default position.
  JoinAs(30, 1, 6, 5, 10);
  // Officer 30 does not rule influence 1; the player joins the influence the officer serves,
  // whatever the officer's rank in it.
  Answer(113, 6, 137, 30, 0);
  EXPECT_EQ(GetOfficerInfluence(50), 1);
  EXPECT_EQ(GetOfficerPosition(50), 6);
}

TEST_F(FollowUps, JoiningNeedsTwoDifferentInfluences) {
  // Officer 10 rules influence 1; officer 30 serves none.
  JoinAs(30, -1, 9, 4, -1);
  // Gives influence 1 a possible successor, so an unwanted handover by ruler 10 would show in the
  // ruler check below.
  JoinAs(40, 1, 6, 5, 10);
  struct Case {
    const char* name;
    int32_t playerInfluence;
    int32_t officer;
  };
  const Case cases[] = {
      {"player without influence", -1, 10},
      {"officer without influence", 2, 30},
      {"both in one influence", 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t officerInfluence = GetOfficerInfluence(c.officer);
    for (const auto join : {&OfficerJoinsPlayerInfluence, &PlayerJoinsInfluenceOf}) {
      // The player is put back before each join, so the second function does not start from what
      // the first left. Position 9 goes with no influence and 6 with membership.
      JoinAs(50, c.playerInfluence, static_cast<int8_t>(c.playerInfluence < 0 ? 9 : 6), 5, -1);
      join(c.officer);
      EXPECT_EQ(GetOfficerInfluence(50), c.playerInfluence);
      EXPECT_EQ(GetOfficerPosition(50), c.playerInfluence < 0 ? 9 : 6);
      EXPECT_EQ(GetOfficerInfluence(c.officer), officerInfluence);
      EXPECT_EQ(GetInfluenceRuler(1), 10);
      EXPECT_EQ(GetOfficerPosition(10), 1);
    }
  }
}

TEST_F(FollowUps, ARebelFoundsABandWithItsCompanionsTakesItsShareOfThePurseAndFacesItsRuler) {
  // Row 46: band gain 30.
  auto* row = reinterpret_cast<uint8_t*>(GetWorkRecord220(GetWorkRecord220Table(), 46));
  const int32_t band = 30;
  std::memcpy(row + 136, &band, 4);
  struct Case {
    const char* name;
    int32_t companions;  // in slots 2.., then an empty slot, then officer 36
    int32_t rebelAmount, stayerAmount;
  };
  // Influence 1 keeps its ruler 10 and officer 36: with two companions the
  // rebels are 3 of 5 and take 600 of 1,000; alone 1 of 3, 333.
  const Case cases[] = {{"two companions", 2, 600, 400}, {"no companion", 0, 333, 667}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BattleSetup* setup = GetBattleSetup();
    ASSERT_NE(setup, nullptr);
    // The rebellion fills in the battle's two sides, so what an earlier case left there has to go
    // first.
    ResetBattleSetup(setup);
    // Brings 31 to 36 back into influence 1 for each case, since the clean-up at the end of the
    // loop releases them all.
    for (int32_t officer = 31; officer <= 36; ++officer) JoinAs(officer, 1, 6, 5, 10);
    OfficerAt(31)->live.score = 9990;
    OfficerAt(31)->live.rank = 5;
    InfluenceAt(1)->resources = CounterBlock{0, 1000, 0};
    context_ = script_.StandAt(77, 0, 1, 141);
    context_->state.officerSlots[0] = 31;
    context_->state.officerSlots[1] = 10;
    for (int32_t i = 0; i < c.companions; ++i) context_->state.officerSlots[2 + i] = 32 + i;
    // With two companions the slots 2 and 3 are filled, 4 is empty and 5 holds officer 36. That 36
    // stays in influence 1 shows that the reading of companions ends at the first empty slot.
    context_->state.officerSlots[3 + c.companions] = 36;
    // Officers 32.. that are not companions leave influence 1 first.
    for (int32_t officer = 32 + c.companions; officer <= 35; ++officer) ReleaseOfficerFromInfluence(officer);
    RunChoiceFollowUp(context_, 0);
    const int32_t founded = GetOfficerInfluence(31);
    ASSERT_TRUE(IsRealmInfluence(founded));
    EXPECT_NE(founded, 1);
    EXPECT_EQ(GetOfficerPosition(31), 7);
    EXPECT_EQ(GetOfficerLand(31), 5);
    for (int32_t i = 0; i < c.companions; ++i) {
      EXPECT_EQ(GetOfficerInfluence(32 + i), founded);
      EXPECT_EQ(GetOfficerPosition(32 + i), 8);
    }
    EXPECT_EQ(GetOfficerInfluence(36), 1);
    // 9990 and the row's 30 would pass the limit, so the score stops at 9999.
    EXPECT_EQ(OfficerAt(31)->live.score, 9999);
    EXPECT_EQ(OfficerAt(31)->live.rank, 10);
    EXPECT_EQ(InfluenceAt(founded)->resources.counter1, c.rebelAmount);
    EXPECT_EQ(InfluenceAt(1)->resources.counter1, c.stayerAmount);
    // Side 0 takes the old ruler and side 1 the rebel.
    EXPECT_EQ(GetSideOfficer(setup, 0), 10);
    EXPECT_EQ(GetSideOfficer(setup, 1), 31);
    // Undo the rebellion for the next case.
    for (int32_t officer = 31; officer <= 36; ++officer) ReleaseOfficerFromInfluence(officer);
    DestroyInfluence(founded);
  }
}

TEST_F(FollowUps, TheFollowUpsSkipMissingOfficers) {
  const CounterBlock before = InfluenceAt(1)->resources;
  // Neither number is an officer: -1 is an empty slot and 3000 lies beyond the last officer, 2102.
  // Both slots are bad, so a follow-up finds nobody whichever it reads first.
  Slots(-1, 3000);
  for (const EventFollowUp followUp :
       {&AllyWithPlayerInfluence, &ApplyInfluenceEffectRow14, &ApplyLandEffectRow24, &UsurpInfluence,
        &SplitOffLandInfluence, &FoundInfluenceForPair, &GrantLandToMainOfficer, &AnswerCompanionOffer,
        &RebelWithBattle}) {
    followUp(context_, 1);
  }
  EXPECT_EQ(InfluenceAt(1)->resources.counter0, before.counter0);
  // Influence 0 has no ruler in this realm. A leader appearing here would mean that an influence
  // was founded for a missing officer.
  EXPECT_EQ(InfluenceAt(0)->leader, -1);
  EXPECT_EQ(GetOfficerInfluence(10), 1);
}

TEST_F(FollowUps, ThePlayersFrontIsClearedOnlyWhenThePlayerServesAnInfluence) {
  for (const int32_t influence : {1, 2}) {
    InfluenceState& front = InfluenceAt(influence)->state;
    // The fields checked later get values other than the cleared ones, so a field the follow-up
    // forgets keeps a visible value.
    front.counts[0] = 3;
    front.counts[1] = 1;
    front.stateOfficer = 20;
    for (int16_t& officer : front.officers) officer = 21;
    front.value = 500;
    front.landBytes[0] = front.landBytes[1] = 5;
    front.bytes[0] = front.bytes[1] = 1;
  }
  // A copy by value, so the byte comparison sees a change in any part of the front.
  const InfluenceState before = InfluenceAt(2)->state;
  // Without an influence the player has no front to cancel.
  Answer(0, 2, 210, -1, 1);
  EXPECT_EQ(std::memcmp(&InfluenceAt(2)->state, &before, sizeof before), 0);

  OfficerAt(50)->live.influence = 2;
  OfficerAt(50)->live.officerClass = 6;
  // Answer 0 clears the front, where answer 1 changed nothing above: the player's membership
  // decides and not the answer.
  Answer(0, 2, 210, -1, 0);
  const InfluenceState& cleared = InfluenceAt(2)->state;
  EXPECT_EQ(cleared.counts[0], 0);
  EXPECT_EQ(cleared.counts[1], 0);
  EXPECT_EQ(cleared.stateOfficer, -1);
  // Officers and lands are cleared to -1 and not to 0, because 0 is itself a valid officer and
  // land number.
  for (const int16_t officer : cleared.officers) EXPECT_EQ(officer, -1);
  EXPECT_EQ(cleared.value, 0u);
  EXPECT_EQ(GetInfluenceLandByte(&cleared, 0), -1);
  EXPECT_EQ(GetInfluenceLandByte(&cleared, 1), -1);
  EXPECT_EQ(cleared.bytes[0], 0);
  EXPECT_EQ(cleared.bytes[1], 0);
  // Another influence's front stays.
  EXPECT_EQ(InfluenceAt(1)->state.value, 500u);
}

TEST_F(FollowUps, TheSecondOfficerJoinsThePlayersInfluenceWithPosition6) {
  JoinAs(60, -1, 9, 4, -1);
  // A player without influence takes nobody in.
  context_ = script_.StandAt(2, 0, 1, 0);
  Slots(-1, 60);
  RunChoiceFollowUp(context_, 1);
  EXPECT_EQ(GetOfficerInfluence(60), -1);

  OfficerAt(50)->live.influence = 2;
  OfficerAt(50)->live.officerClass = 6;
  // The stand and the slots are the ones used above; only the player's membership has changed, and
  // now officer 60 is taken in.
  RunChoiceFollowUp(context_, 0);
  EXPECT_EQ(GetOfficerInfluence(60), 2);
  EXPECT_EQ(GetOfficerPosition(60), 6);
}

TEST_F(FollowUps, TheSecondOfficerIsReleasedOrMovedToTheTargetInfluence) {
  JoinAs(11, 1, 6, 5, 10);
  JoinAs(12, 1, 6, 5, 10);
  context_ = script_.StandAt(268, 0, 1, 30);
  Slots(-1, 11);
  RunChoiceFollowUp(context_, 1);
  EXPECT_EQ(GetOfficerInfluence(11), -1);
  EXPECT_EQ(GetOfficerPosition(11), 9);

  context_ = script_.StandAt(272, 0, 1, 31);
  // The target comes from the context and not from a slot. The moved officer is then linked to
  // that influence's ruler, 20.
  context_->targetInfluence = 2;
  Slots(-1, 12);
  RunChoiceFollowUp(context_, 0);
  EXPECT_EQ(GetOfficerInfluence(12), 2);
  EXPECT_EQ(GetOfficerLinkedOfficer(12), 20);
}

TEST_F(FollowUps, AnInfluenceEffectRowMovesEveryLandsOrderTheBandAndTwoAmounts) {
  // Row 14: costs 100 and 30, band gain 40, land value gain -7.
  WriteEffectRow(14, 100, 30, 40, -7);
  JoinAs(11, 1, 4, 6, 10);
  // Land 6 is held by member 11 and not by the ruler, so its change shows that the row reaches all
  // lands of the influence.
  SetLandHolder(6, 11);
  struct Case {
    const char* name;
    int8_t state;    // of officer 10; 2 keeps its person but not its place in play
    int16_t bandAfter;
  };
  const Case cases[] = {{"in play", 1, 340}, {"out of play", 2, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OfficerAt(10)->live.state = c.state;
    OfficerAt(10)->live.score = 300;
    // -25 and -7 would make -32, but order stops at -30. Land 6 goes from 10 to 3, and land 8
    // keeps its 10 because it belongs to influence 2.
    GetLandRecord(5)->adjustment = -25;
    GetLandRecord(6)->adjustment = 10;
    GetLandRecord(8)->adjustment = 10;
    InfluenceAt(1)->resources = CounterBlock{1000, 500, 20};
    Answer(322, 0, 90, 10, 1);
    EXPECT_EQ(GetLandRecord(5)->adjustment, -30);
    EXPECT_EQ(GetLandRecord(6)->adjustment, 3);
    EXPECT_EQ(GetLandRecord(8)->adjustment, 10);
    EXPECT_EQ(OfficerAt(10)->live.score, c.bandAfter);
    EXPECT_EQ(InfluenceAt(1)->resources.counter0, 900);
    EXPECT_EQ(InfluenceAt(1)->resources.counter1, 500);
    // 20 less 30 is kept as -10: this purse may go below zero, unlike the officer's purse in the
    // reward test.
    EXPECT_EQ(InfluenceAt(1)->resources.counter2, -10);
  }
}

TEST_F(FollowUps, ThePlayerEntersAnInfluenceAndAnOfficerIsRecruited) {
  // The player, serving none, enters influence 1 of officer 10.
  Answer(108, 3, 128, 10, 1);
  EXPECT_EQ(GetOfficerInfluence(50), 1);
  EXPECT_EQ(GetOfficerPosition(50), 6);
  // Officer 60, serving none, is recruited to it.
  JoinAs(60, -1, 9, 4, -1);
  // The late event of the same outcome, so step 0 and not the 3 used with event 109.
  Answer(493, 0, 129, 60, 0);
  EXPECT_EQ(GetOfficerInfluence(60), 1);
  // An officer outside 0..2102 changes nothing.
  Answer(109, 3, 129, 3000, 1);
  // The three are ruler 10, the player and officer 60.
  EXPECT_EQ(CountInfluenceOfficers(1), 3);
}

TEST_F(FollowUps, InfluencesMergeOnlyIntoOrFromABandWhoseRulerHasPosition7) {
  // The player rules influence 3 from land 12.
  RuleFrom(3, 50, 12);
  JoinAs(11, 1, 6, 5, 10);
  InfluenceAt(1)->resources = CounterBlock{100, 200, 300};
  InfluenceAt(3)->resources = CounterBlock{1, 2, 3};
  // Influence 1's ruler has position 1: no merge either way.
  Answer(110, 3, 131, 11, 1);
  Answer(111, 3, 130, 11, 1);
  EXPECT_EQ(GetOfficerInfluence(11), 1);
  EXPECT_EQ(GetOfficerInfluence(50), 3);

  // Influence 1 as a band (its ruler position 7) merges into the player's.
  OfficerAt(10)->live.officerClass = 7;
  Answer(494, 0, 131, 11, 0);
  EXPECT_EQ(GetOfficerInfluence(10), 3);
  EXPECT_EQ(GetOfficerInfluence(11), 3);
  EXPECT_FALSE(IsOfficer(InfluenceAt(1)->leader));
  // The purses are added together: 200 from the band and 2 of the keeper's own make 202.
  EXPECT_EQ(InfluenceAt(3)->resources.counter1, 202);

  // The player's band merges into influence 2.
  OfficerAt(50)->live.officerClass = 7;
  Answer(495, 0, 130, 20, 1);
  EXPECT_EQ(GetOfficerInfluence(50), 2);
  // Officer 11 came to influence 3 with the first merge and moves on with it in the second.
  EXPECT_EQ(GetOfficerInfluence(11), 2);
  EXPECT_FALSE(IsOfficer(InfluenceAt(3)->leader));
}

TEST_F(FollowUps, AnAbsorbedInfluencesRulerTakesTheFreePost) {
  struct Case {
    const char* name;
    int16_t event, step, value;
    int32_t absorbed, keeper, formerRuler, member;
  };
  // The player rules influence 3; influence 1 is ruled by officer 10 with
  // member 11.
  const Case cases[] = {
      {"influence joins the player", 112, 5, 133, 1, 3, 10, 11},
      {"the player's influence joins", 496, 2, 134, 3, 1, 50, 51},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both influences are rebuilt for each case, since the first one disbands influence 1 and
    // leaves its officers in influence 3.
    RuleFrom(1, 10, 5);
    RuleFrom(3, 50, 12);
    JoinAs(11, 1, 6, 5, 10);
    JoinAs(51, 3, 6, 12, 50);
    for (const int32_t influence : {1, 3}) {
      // Both posts are emptied so that the former ruler finds `second` free and takes it, which
      // gives it position 2.
      InfluenceAt(influence)->second = -1;
      InfluenceAt(influence)->third = -1;
    }
    // Officer 10 is named in both cases. In the first its influence is the one absorbed, in the
    // second it is the keeper.
    Answer(c.event, c.step, c.value, 10, 1);
    EXPECT_EQ(GetOfficerInfluence(c.formerRuler), c.keeper);
    EXPECT_EQ(GetOfficerPosition(c.formerRuler), 2);
    EXPECT_EQ(InfluenceAt(c.keeper)->second, c.formerRuler);
    EXPECT_EQ(GetOfficerInfluence(c.member), c.keeper);
    EXPECT_FALSE(IsOfficer(InfluenceAt(c.absorbed)->leader));
  }
}

TEST_F(FollowUps, AnInfluenceGrownPast60IsCutBackByTheFollowUpsReleaseRule) {
  // Leaders (position 4) are never released when only positions 5 and 6
  // may go; a founded band lets any position go.
  struct Case {
    const char* name;
    bool recruit;
    int32_t countAfter;
  };
  const Case cases[] = {{"recruit: position 5 or 6", true, 61}, {"found: any position", false, 60}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RuleFrom(1, 10, 5);
    // Officers 100 to 159 are 60 leaders. The recruit case sends two of them away again to leave
    // room for the player.
    for (int32_t officer = 100; officer < 160; ++officer) JoinAs(officer, 1, 4, 5, 10);
    JoinAs(60, -1, 9, 4, -1);
    if (c.recruit) {
      // The player and 58 leaders serve ruler 10: 60 officers, and 60 joins.
      for (int32_t officer = 158; officer < 160; ++officer) ReleaseOfficerFromInfluence(officer);
      JoinAs(50, 1, 6, 5, 10);
      // The newcomer makes 61, one over the limit. The leaders may not be released, and the player
      // and the newcomer also stay, so the count remains 61.
      Answer(109, 3, 129, 60, 1);
      EXPECT_EQ(GetOfficerInfluence(60), 1);
    } else {
      // Ruler 10 and 60 leaders follow the player into a new influence.
      JoinAs(50, -1, 9, 3, -1);
      // The player, ruler 10 and 60 leaders would be 62 with officer 60, who is not part of this
      // move; without it they are 61, and one release brings them to 60.
      Answer(107, 3, 127, 10, 1);
    }
    const int32_t influence = GetOfficerInfluence(50);
    ASSERT_TRUE(IsRealmInfluence(influence));
    EXPECT_EQ(CountInfluenceOfficersInPlay(influence), c.countAfter);
    // Ruler 10 must not be the officer released, even where any position may go.
    EXPECT_EQ(GetOfficerInfluence(10), influence);
    for (int32_t officer = 100; officer < 160; ++officer) ReleaseOfficerFromInfluence(officer);
    ReleaseOfficerFromInfluence(60);
    // Influence 1 is kept, as the next case sets it up again through `RuleFrom`; a founded one is
    // removed so that its record is free.
    if (influence != 1) DestroyInfluence(influence);
  }
}

}  // namespace
