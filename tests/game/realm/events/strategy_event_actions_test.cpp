// The action dispatch: the key and the tables it selects from, the
// generic mode, the hand-over of messages and scenes to the presentation,
// refusals, and a whole event played through the runner with the actions
// installed in its handler set.

#include "game/realm/events/strategy_event_actions.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/realm/events/event_actor_routines.h"
#include "game/realm/events/event_choice_follow_ups.h"
#include "game/realm/events/strategy_event_runner.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_services.h"
#include "tests/game/realm/events/event_action_fixture.h"
#include "tests/support/scoped_services.h"

namespace {

// Collects what the hooks were given. Message -100 means that none was stored, and it differs from
// the -1 that stands for no officer or no entry.
struct Presentation {
  int32_t resets = 0;
  int32_t pending = 0;
  int32_t message = -100;
  std::vector<int32_t> messageWords;
  std::vector<int32_t> sceneWords;
};
// The hooks are lambdas without captures and cannot reach the fixture, so their record has to be a
// global.
Presentation g_shown;
std::vector<event_actions::ResolvedActors>& Resolved() { return event_actions::ResolvedCalls(); }

// One step of one event: its actions in order (kind, value).
class ActionDispatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record outlives a single test, so it is cleared here, as is the resolver's list of calls
    // further down.
    g_shown = Presentation{};
    realm_->clearSharedMessageState = [] { ++g_shown.resets; };
    realm_->raiseEventPresentationPending = [] { ++g_shown.pending; };
    realm_->storeEventMessage = [](int32_t message, const int32_t* pairs) {
      // The hook gets a bare pointer, so the length comes from the constant: eight pairs make 16
      // words, which are copied while the call lasts.
      g_shown.message = message;
      g_shown.messageWords.assign(pairs, pairs + 2 * kEventMessagePairs);
    };
    realm_->storeEventScene = [](const int32_t* words) { g_shown.sceneWords.assign(words, words + kEventSceneWords); };
    event_actions::ResolvedCalls().clear();
    realm_->resolveEventActors = &event_actions::RecordingResolver;
  }

  void StandAt(int32_t event, int32_t step, int32_t kind, int32_t value) {
    script_.StandAt(event, step, kind, value);
  }

  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
  event_actions::OneActionScript script_;
  // The reference is bound from script_, so it must stay declared after it.
  StrategyEventContext& context_ = *script_.context;
};

TEST_F(ActionDispatch, TheKeyJoinsEventValueAndStepModTenAndSelectsOneRoutinePerTriple) {
  // The key for event 20, value 28, step 1 is (5120 + 28) x 10 + 1 = 51481.
  EXPECT_EQ(StrategyEventActionKey(20, 28, 1), (20 * 256 + 28) * 10 + 1);
  // The step enters modulo 10, so step 11 gives the key of step 1 and one table row serves both.
  EXPECT_EQ(StrategyEventActionKey(20, 28, 11), StrategyEventActionKey(20, 28, 1));
  // A null `expected` means that the table has no row for the triple.
  struct Case {
    int32_t event, value, step;
    EventActorRoutine expected;
  };
  const Case messages[] = {
      {0, 1, 0, &PickActorsWithNoOfficer},
      {46, 19, 0, &PickActorsWithNoOfficer},
      {494, 29, 0, &PickActorsFromParamSlot},
      {110, 30, 1, &PickActorsFromMainOfficer},
      {110, 30, 11, &PickActorsFromMainOfficer},
      {3, 4, 1, &PickActorsFromMainOfficerUnchecked},
      {10, 6, 2, &PickActorsFromMainOfficerUnchecked},
      {7, 8, 0, nullptr},  // event 7 has no e/8/0 row
      {455, 42, 0, &PickActorsFromOfficerPairUnchecked},
      {31, 13, 0, &PickActorsFromCouple},
      {8, 7, 1, &DefectAsLeaderToMainOfficerInfluence},
      {34, 31, 0, &BringInOfficer1700WithSecondAndThird},
      {34, 31, 1, nullptr},
      {577, 1, 0, nullptr},
      // One key per routine, and the neighbours that share a value and a
      // step but belong to another routine.
      {2, 0, 0, &PickActorsFromSecondOfficer},
      {17, 11, 0, &PickActorsFromOfficerPair},
      {18, 11, 0, nullptr},
      {501, 56, 0, &PickActorsFromOfficerPairUnchecked},
      {22, 12, 0, &PickActorsFromCouple},
      {43, 18, 0, &PickActorsFromPlayerRuler},
      {37, 16, 0, &PickActorsIfPlayerFollowsLeader},
      {3, 5, 1, &JoinMainOfficerInfluence},
      {7, 5, 1, &DefectToMainOfficerInfluence},
      {4, 7, 1, &JoinAsLeaderInMainOfficerInfluence},
      {5, 7, 1, &TakePost2InMainOfficerInfluence},
      {6, 7, 1, &TakePost3InMainOfficerInfluence},
      {9, 7, 1, &DefectToPost2InMainOfficerInfluence},
      {10, 7, 1, &DefectToPost3InMainOfficerInfluence},
      {35, 57, 0, &BringInOfficer1700WithThird},
      {35, 31, 0, nullptr},
      {114, 1, 0, &PickActorsWithNoOfficer},
      {114, 1, 3, nullptr},
      {12, 6, 12, &PickActorsFromMainOfficer},
      {7, 4, 1, &PickActorsFromMainOfficerUnchecked},
      {3, 8, 0, nullptr},
      {448, 28, 0, &PickActorsFromParamSlot},
      {498, 28, 0, nullptr},
  };
  for (const Case& c : messages) {
    SCOPED_TRACE(testing::Message() << c.event << "/" << c.value << "/" << c.step);
    EXPECT_EQ(FindMessageRoutine(StrategyEventActionKey(c.event, c.value, c.step)), c.expected);
  }
  // Scenes have a table of their own. Row 113/4/16 is found through step 6, because 16 mod 10 = 6.
  const Case scenes[] = {
      {497, 4, 2, &PickSceneActorsFromParamSlot},
      {497, 4, 0, nullptr},
      {570, 4, 1, &PickSceneActorsFromParamPair},
      {113, 4, 16, &PickSceneActorsFromMainOfficer},
      {107, 3, 0, &PickSceneActorsFromMainPair},
      {114, 13, 0, &PickSceneActorsUnlessBattlePending},
      {114, 13, 1, nullptr},
      {448, 4, 0, &PickSceneActorsFromParamSlot},
      {496, 4, 0, nullptr},  // events 496 and 497 play their scene in steps 1 and 2
      {561, 4, 0, &PickSceneActorsFromParamPair},
      {562, 4, 0, nullptr},
      {19, 5, 1, &PickSceneActorsFromMainOfficer},
      {112, 4, 3, nullptr},  // events 112 and 113 play it in steps 5 and 6
      {111, 4, 3, &PickSceneActorsFromMainOfficer},
      {20, 3, 0, &PickSceneActorsFromMainPair},
  };
  for (const Case& c : scenes) {
    SCOPED_TRACE(testing::Message() << c.event << "/" << c.value << "/" << c.step);
    EXPECT_EQ(FindSceneRoutine(StrategyEventActionKey(c.event, c.value, c.step)), c.expected);
  }
}

TEST_F(ActionDispatch, TheCurrentActionIsReadFromTheStepOfItsEvent) {
  // One action of kind 0 stands at index 0 of step 2, so its key is (86 x 256 + 35) x 10 + 2 =
  // 220512.
  StandAt(86, 2, 0, 35);
  EXPECT_EQ(GetEventActionKind(&context_), 0);
  EXPECT_EQ(GetEventActionValue(&context_), 35);
  EXPECT_EQ(CurrentEventActionKey(&context_), StrategyEventActionKey(86, 35, 2));
  context_.state.actionIndex = 1;  // an empty entry
  EXPECT_EQ(GetEventActionKind(&context_), -1);
  EXPECT_EQ(GetEventActionValue(&context_), -1);
  EXPECT_EQ(CurrentEventActionKey(&context_), -1);
  // Index 8 lies past the last parameter slot, and the lookup must answer null instead of reading
  // beyond the array.
  context_.state.actionIndex = 8;
  EXPECT_EQ(GetCurrentParamSlot(&context_), nullptr);
  // The index goes back to the valid entry, so that the missing step alone causes the -1 results.
  context_.state.actionIndex = 0;
  context_.state.step = 3;  // no such node
  EXPECT_EQ(GetEventActionValue(&context_), -1);
  EXPECT_EQ(CurrentEventActionKey(&context_), -1);
  EXPECT_EQ(GetEventActionKind(nullptr), -1);
}

TEST_F(ActionDispatch, AMessageIsHandedOverWithItsNumberAndEightPairsAndRaisesThePendingFlag) {
  StandAt(16, 0, 0, 11);  // PickActorsFromOfficerPair
  context_.state.officerSlots[0] = 5;
  context_.state.officerSlots[1] = 6;
  // The call runs the whole chain: the key selects a routine, the routine picks the actors from
  // the officer slots, the resolver turns them into pairs, and the hooks store the message and
  // raise the flag.
  ASSERT_TRUE(StartMessageAction(&context_));
  ASSERT_EQ(Resolved().size(), 1u);
  // The resolver has its own numbering: 0 for a message and 1 for a scene, whereas a scene has
  // action kind 2.
  EXPECT_EQ(Resolved()[0].kind, 0);
  EXPECT_EQ(Resolved()[0].number, 11);
  EXPECT_EQ(Resolved()[0].a, 5);
  EXPECT_EQ(Resolved()[0].b, 6);
  EXPECT_EQ(Resolved()[0].c, -1);
  EXPECT_EQ(g_shown.message, 11);
  ASSERT_EQ(g_shown.messageWords.size(), 16u);
  EXPECT_EQ(g_shown.messageWords[0], 100);
  // The last word belongs to pair 7, so it is 200 + 7.
  EXPECT_EQ(g_shown.messageWords[15], 207);
  EXPECT_EQ(g_shown.pending, 1);
  EXPECT_EQ(g_shown.resets, 1);
  EXPECT_TRUE(g_shown.sceneWords.empty());
}

TEST_F(ActionDispatch, ASceneIsHandedOverAsItsNumberFollowedByNinePairs) {
  StandAt(20, 0, 2, 3);  // PickSceneActorsFromMainPair
  context_.state.officerSlots[0] = 5;
  context_.state.officerSlots[1] = 6;
  ASSERT_TRUE(StartSceneAction(&context_));
  // One word for the scene number and 2 x 9 for the pairs make 19.
  ASSERT_EQ(g_shown.sceneWords.size(), 19u);
  EXPECT_EQ(g_shown.sceneWords[0], 3);
  EXPECT_EQ(g_shown.sceneWords[1], 100);
  EXPECT_EQ(g_shown.sceneWords[18], 208);
  EXPECT_EQ(Resolved().at(0).kind, 1);
  // A scene leaves the pending flag alone; a message raises it.
  EXPECT_EQ(g_shown.pending, 0);
  EXPECT_EQ(g_shown.message, -100);
}

TEST_F(ActionDispatch, GenericModeResolvesFromTheParameterSlotWhateverTheKey) {
  struct Case {
    const char* name;
    int32_t event, kind, value;
  };
  // The first row has a routine that reads the officer slots, and the others have none. In generic
  // mode all three must take their actors from the parameter slot.
  const Case cases[] = {
      {"a message key with its own routine", 16, 0, 11},
      {"a message key without a row", 300, 0, 77},
      {"a scene key without a row", 300, 2, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one fixture, so the records are cleared before each; otherwise the count of
    // one resolver call would fail from the second row on.
    g_shown = Presentation{};
    Resolved().clear();
    StandAt(c.event, 0, c.kind, c.value);
    context_.genericMode = 1;
    // The action stands at index 0, so parameter slot 0 is the one that supplies a, b and c.
    context_.paramSlots[0].words[0] = 40;
    context_.paramSlots[0].words[1] = 41;
    context_.paramSlots[0].words[2] = 42;
    ASSERT_TRUE(c.kind == 0 ? StartMessageAction(&context_) : StartSceneAction(&context_));
    ASSERT_EQ(Resolved().size(), 1u);
    EXPECT_EQ(Resolved()[0].number, c.value);
    EXPECT_EQ(Resolved()[0].a, 40);
    EXPECT_EQ(Resolved()[0].b, 41);
    EXPECT_EQ(Resolved()[0].c, 42);
  }
}

TEST_F(ActionDispatch, TheGenericKeysNameNoOfficer) {
  StandAt(47, 0, 0, 20);
  // Slot 0 is filled on purpose: the routine for this key must ignore it and pass -1 three times.
  context_.state.officerSlots[0] = 5;
  ASSERT_TRUE(StartMessageAction(&context_));
  ASSERT_EQ(Resolved().size(), 1u);
  EXPECT_EQ(Resolved()[0].a, -1);
  EXPECT_EQ(Resolved()[0].b, -1);
  EXPECT_EQ(Resolved()[0].c, -1);
}

TEST_F(ActionDispatch, AMissingOrRefusingRoutineHandsNothingOver) {
  struct Case {
    const char* name;
    int32_t event, kind, value;
  };
  const Case cases[] = {
      {"message key without a row", 300, 0, 77},
      {"message routine refuses", 11, 0, 9},  // needs officer slot 0
      {"scene key without a row", 300, 2, 9},
      {"scene routine refuses", 19, 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_shown = Presentation{};
    Resolved().clear();
    // Event 19 has its scene row at step 1, so it stands there to reach a routine that refuses. At
    // step 0 it would merely repeat the case of a missing row.
    StandAt(c.event, c.event == 19 ? 1 : 0, c.kind, c.value);
    EXPECT_FALSE(c.kind == 0 ? StartMessageAction(&context_) : StartSceneAction(&context_));
    EXPECT_EQ(g_shown.message, -100);
    EXPECT_TRUE(g_shown.messageWords.empty());
    EXPECT_TRUE(g_shown.sceneWords.empty());
    EXPECT_EQ(g_shown.pending, 0);
  }
  // A null context is refused with false, just like a key without a routine.
  EXPECT_FALSE(StartMessageAction(nullptr));
  EXPECT_FALSE(StartSceneAction(nullptr));
}

TEST_F(ActionDispatch, AChoiceWithoutAFollowUpChangesNothing) {
  // Kind 1 is a choice. Event 300 has no follow-up for it, so the lookup gives null and officer
  // slot 0 keeps its 5.
  StandAt(300, 0, 1, 5);
  context_.state.officerSlots[0] = 5;
  const StrategyEventState before = context_.state;
  RunChoiceFollowUp(&context_, 1);
  EXPECT_EQ(context_.state.officerSlots[0], before.officerSlots[0]);
  EXPECT_EQ(FindChoiceFollowUp(CurrentEventActionKey(&context_)), nullptr);
  // A null context must be accepted without effect, as there is no return value to report a
  // refusal.
  RunChoiceFollowUp(nullptr, 0);
}

TEST_F(ActionDispatch, TheRunnersHandlerSetTakesTheActionsAndTheyRefuseWithoutARealmContext) {
  StrategyEventHandlers handlers;
  const auto settled = [] { return true; };
  // The hook is set before the install, to prove that installing fills in the four actions and
  // keeps what is already there.
  handlers.isSceneSettled = settled;
  InstallStrategyEventActions(&handlers);
  ASSERT_NE(handlers.runTurnPhase, nullptr);
  ASSERT_NE(handlers.resolveStrategyEvent, nullptr);
  ASSERT_NE(handlers.checkBattle, nullptr);
  ASSERT_NE(handlers.applyAnswer, nullptr);
  EXPECT_EQ(handlers.isSceneSettled, static_cast<bool (*)()>(settled));
  // The refusals below depend on this: the actions find their context through
  // GetStrategyEventContext, so none may be installed.
  ASSERT_EQ(GetStrategyEventContext(), nullptr);
  EXPECT_FALSE(handlers.runTurnPhase(nullptr, 0));
  EXPECT_FALSE(handlers.resolveStrategyEvent(nullptr, 0));
  EXPECT_FALSE(handlers.checkBattle(nullptr, 0));
  handlers.applyAnswer(nullptr, 1);
  // applyAnswer returns nothing, so the untouched pending count stands in for its refusal.
  EXPECT_EQ(g_shown.pending, 0);
  // Installing into a null handler set must do nothing rather than write through the pointer.
  InstallStrategyEventActions(nullptr);
}

}  // namespace
