// The strategy event resolution: the scene key and its rule table, the
// speaker rules, the generic step taken from a param slot, and what is
// handed to the direction manager (or not) when a step has no rule or its
// rule refuses.

#include "game/realm/events/strategy_event_resolution.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/game_singletons.h"
#include "game/realm/events/direction_scene_request.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace {

// This id differs from the 7 and 8 that the tests put into the officer slots, so a request naming
// 25 can only have taken it from the player and not from a slot.
constexpr int32_t kSpeakingPlayer = 25;

// What the service stubs below were given. The stubs capture nothing, so they can only report
// through namespace-scope state. `request` keeps just the last request handed over, while `scenes`
// and `residenceKeys` grow with each call.
struct Handed {
  std::vector<int32_t> scenes;
  DirectionSceneRequest request{};
  int32_t cleared = 0;
  std::vector<int32_t> residenceKeys;
  // The answer the residence stub gives. Resetting with Handed{} turns it back to true, so a test
  // that wants a refusal must set it after the reset.
  bool residenceAnswer = true;
};
Handed g_handed;

class StrategyEventResolutionTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    // The global outlives the fixture, so without this a test would start with the scenes and
    // counts of the one before.
    g_handed = Handed{};
    realm_->clearSharedMessageState = [] { ++g_handed.cleared; };
    // The request comes by reference and is copied here, which lets the tests read it after the
    // resolution has returned.
    realm_->startDirectionScene = [](const DirectionSceneRequest& request, int32_t scene) {
      g_handed.scenes.push_back(scene);
      g_handed.request = request;
    };
    // The stub writes 42 before it answers, also when it refuses. Finding 42 in the handed request
    // shows that the rule filled the very request that went to the direction manager.
    realm_->runResidenceSceneRule = [](int32_t key, StrategyEventContext*, DirectionSceneRequest* request) {
      g_handed.residenceKeys.push_back(key);
      request->firstNumber = 42;
      return g_handed.residenceAnswer;
    };
    // A value-initialised node would hold 0 in each action slot, and 0 is a real index into
    // `actions`. Only -1 marks a slot as empty.
    for (StrategyEventNode& node : nodes) {
      node = StrategyEventNode{};
      for (int16_t& action : node.actions) action = -1;
    }
    script.nodes = nodes;
    script.nodeCount = kNodes;
    script.actions = actions;
    script.actionCount = 0;
    // Events that a test never passes to Play keep -1 and so have no row at all.
    for (int16_t& first : firstNodes) first = -1;
    script.firstNodes = firstNodes;
    script.eventCount = kStrategyEventIds;
  }

  // Event `event` plays scene `scene` at step `step` (candidate index
  // `column`); then the context is built and the event made pending there.
  void Play(int32_t event, int32_t step, int32_t scene, int32_t column = 0) {
    // Gives the event a first row in 0..98, which leaves room for steps up to 21 within the 120
    // nodes. Event 329 starts at row 58 and event 56 at row 12. Events 0 and 500 both start at row
    // 0; that works because a later Play overwrites the same action slot.
    firstNodes[event] = static_cast<int16_t>(2 * event % 100);
    const int32_t node = firstNodes[event] + step;
    // A failed ASSERT in a helper leaves only the helper, not the test that called it.
    ASSERT_LT(node, kNodes);
    // Each call appends one action and the node refers to it by index. The count goes back to 0
    // only in SetUp, so one test has room for 64 calls.
    actions[script.actionCount] = {kEventActionScene, scene};
    nodes[node].actions[column] = static_cast<int16_t>(script.actionCount++);
    StrategyEventTables tables;
    tables.script = &script;
    BuildStrategyEventTable(&context, tables);
    // Set after the table is built, so nothing the build writes to the state can replace them. For
    // the same reason the tests fill slots and `genericMode` only after Play.
    context.state.pendingEvent = event;
    context.state.step = step;
    context.state.actionIndex = column;
  }
  // Writes only the slots that are named; the others stay as they were after Play.
  void Slots(std::initializer_list<std::pair<int32_t, int32_t>> slots) {
    for (const auto& [slot, value] : slots) context.state.officerSlots[slot] = value;
  }

  static constexpr int32_t kNodes = 120;
  StrategyEventNode nodes[kNodes];
  StrategyEventAction actions[64];
  int16_t firstNodes[kStrategyEventIds];
  StrategyEventScript script;
  StrategyEventContext context{};
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
};

TEST_F(StrategyEventResolutionTest, TheKeyTableNamesTheRuleOfEachStep) {
  struct Case {
    int32_t event, step, scene;
    SCENE_RULE_ID rule;
    // Tells apart the keys that share one rule: 14/0/13 and 15/0/13 run the same routine with 4
    // and 3, and that number ends up as the position in the request.
    int32_t parameter;
  } cases[] = {
      {22, 0, 17, SCENE_RULE_SPEAKERS_NONE, 0},
      {31, 0, 17, SCENE_RULE_SPEAKERS_NONE, 0},
      {110, 1, 49, SCENE_RULE_SPEAKER_SECOND_SLOT_0_REQUIRED, 0},
      {111, 4, 51, SCENE_RULE_SPEAKERS_NONE, 0},
      {5, 1, 6, SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION, 2},
      {10, 0, 62, SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION, 3},
      {8, 1, 63, SCENE_RULE_FILL_PLAYER_AND_OFFICER_WITH_POSITION, 4},
      {14, 0, 13, SCENE_RULE_FILL_PLAYER_OFFICER_POSITION_AND_COST, 4},
      {15, 0, 13, SCENE_RULE_FILL_PLAYER_OFFICER_POSITION_AND_COST, 3},
      {412, 2, 182, SCENE_RULE_FILL_PLAYER_AND_CLEAR_RESIDENCE_FLAG, 0},
      {330, 0, 70, SCENE_RULE_FORM_ALLIANCE_BETWEEN_INFLUENCES, 0},
      {87, 1, 78, SCENE_RULE_SET_UP_COMMAND_BATTLE, 0},
      {277, 0, 74, SCENE_RULE_RESIDENCE_SCREENS, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.event << "/" << c.step << "/" << c.scene);
    // SceneKey takes the scene before the step, unlike the event/step/scene order of the rows: {5,
    // 1, 6} is looked up as SceneKey(5, 6, 1).
    const SceneRuleEntry* entry = FindSceneRule(SceneKey(c.event, c.scene, c.step));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->rule, c.rule);
    EXPECT_EQ(entry->parameter, c.parameter);
  }
  EXPECT_EQ(FindSceneRule(SceneKey(112, 51, 4)), nullptr) << "112/4 shows scene 132, not 51";
  EXPECT_EQ(FindSceneRule(SceneKey(32, 17, 0)), nullptr);
  EXPECT_EQ(SceneKey(0, 256, 0), -1) << "scene 256 would reach event 1's keys";
  // An event id or a step out of range gives -1 as well, never a key that belongs to another
  // event.
  EXPECT_EQ(SceneKey(576, 1, 0), -1);
  EXPECT_EQ(SceneKey(3, 2, -1), -1);
  // Only the last digit of the step enters the key: 13 counts as 3.
  EXPECT_EQ(SceneKey(3, 2, 13), SceneKey(3, 2, 3));
  int32_t count = 0;
  const SceneRuleEntry* table = GetSceneRuleTable(&count);
  // With an empty table the loop below would compare nothing and pass.
  ASSERT_GT(count, 0);
  // Strictly rising neighbours prove two things at once: the table is sorted and no key occurs
  // twice.
  for (int32_t i = 1; i < count; ++i) EXPECT_LT(table[i - 1].key, table[i].key) << "each key once";
}

// Slot 0 holds 7 and slot 1 holds 8 in each row, so the expected numbers show where a speaker came
// from; -1 means the request names none. The two rows of event 500 give fixed officers, 11 and 12
// or 14, although the slots hold others.
TEST_F(StrategyEventResolutionTest, SpeakerRulesFillTheRequestAndHandTheSceneOver) {
  struct Case {
    int32_t event, step, scene;
    int32_t first, second;
  } cases[] = {
      {0, 0, 209, -1, -1},     // none
      {2, 0, 0, 7, 8},         // slot 0, slot 1
      {326, 0, 94, 8, 7},      // slot 1, slot 0
      {7, 1, 60, kSpeakingPlayer, 7},  // the player, slot 0
      {201, 0, 97, 7, -1},     // first slot 0
      {56, 2, 146, 8, -1},     // first slot 1, required
      {112, 4, 132, -1, 7},    // second slot 0
      {330, 0, 69, -1, 8},     // second slot 1
      {500, 0, 169, 11, 12},   // whatever the slots hold
      {500, 0, 170, 14, -1},
      {201, 1, 98, 7, 8},      // with its battle set-up
  };
  SetPlayerOfficer(kSpeakingPlayer);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.event << "/" << c.step << "/" << c.scene);
    // Reset for each row, so that the single scene and the single clearing counted below belong to
    // this resolution alone.
    g_handed = Handed{};
    Play(c.event, c.step, c.scene);
    Slots({{0, 7}, {1, 8}});
    ASSERT_TRUE(ResolveStrategyEvent(&context));
    EXPECT_EQ(g_handed.scenes, std::vector<int32_t>{c.scene});
    EXPECT_EQ(g_handed.request.firstOfficer, c.first);
    EXPECT_EQ(g_handed.request.secondOfficer, c.second);
    // Fields that a speaker rule leaves alone keep their neutral value: -1 for something named by
    // id, 0 for a number.
    EXPECT_EQ(g_handed.request.weapon, -1);
    EXPECT_EQ(g_handed.request.firstNumber, 0);
    EXPECT_EQ(g_handed.request.facilitySlot, -1);
    EXPECT_EQ(g_handed.cleared, 1);
  }
}

// Slot 10 is the source of the land and slot 13 of the facility. Both are filled each time, yet
// 329/0/67 takes only the 19 and 56/0/144 only the 100. The second request has land -1 again, so
// nothing carries over from the first.
TEST_F(StrategyEventResolutionTest, LandAndFacilityRulesAddTheirSlot) {
  Play(329, 0, 67);
  Slots({{0, 7}, {10, 19}, {13, 100}});
  ASSERT_TRUE(ResolveStrategyEvent(&context));
  EXPECT_EQ(g_handed.request.land, 19);
  EXPECT_EQ(g_handed.request.facilitySlot, -1);
  Play(56, 0, 144);
  Slots({{0, 7}, {10, 19}, {13, 100}});
  ASSERT_TRUE(ResolveStrategyEvent(&context));
  EXPECT_EQ(g_handed.request.facilitySlot, 100);
  EXPECT_EQ(g_handed.request.land, -1) << "a field the rule does not fill names nothing";
}

// Two ways of being missing are covered: slot 0 is empty with -1, and slot 1 holds 2103, which is
// not accepted as an officer. 56/2/146 is the row that needs slot 1.
TEST_F(StrategyEventResolutionTest, ARequiredSpeakerMissingEndsTheEventWithoutAScene) {
  struct Case {
    int32_t event, step, scene;
  } cases[] = {{11, 0, 7}, {21, 0, 45}, {56, 2, 146}, {56, 0, 144}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    g_handed = Handed{};
    Play(c.event, c.step, c.scene);
    Slots({{0, -1}, {1, 2103}});
    EXPECT_FALSE(ResolveStrategyEvent(&context));
    EXPECT_TRUE(g_handed.scenes.empty());
    EXPECT_EQ(g_handed.cleared, 1) << "the message state is cleared all the same";
  }
}

TEST_F(StrategyEventResolutionTest, ThePlayerSpeakerWithoutAPlayerRecordIsNone) {
  Play(3, 0, 2);
  Slots({{0, 7}});
  // Without the record there is no player to read. The rule does not require that speaker, so the
  // scene still plays with -1 in the first place and slot 0 in the second.
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
  ASSERT_TRUE(ResolveStrategyEvent(&context));
  EXPECT_EQ(g_handed.request.firstOfficer, -1);
  EXPECT_EQ(g_handed.request.secondOfficer, 7);
}

TEST_F(StrategyEventResolutionTest, StepsFromTenOnShareTheKeysOfTheirLastDigit) {
  // The row is still found with the full step: event 3 starts at row 6, so step 12 reads row 18.
  // Only the key is reduced to step 2.
  Play(3, 12, 4);  // 3/2/4 is the player and slot 0
  Slots({{0, 9}});
  ASSERT_TRUE(ResolveStrategyEvent(&context));
  EXPECT_EQ(g_handed.request.secondOfficer, 9);
}

TEST_F(StrategyEventResolutionTest, AGenericStepTakesTheParamSlotAndRunsNoRule) {
  // 11/0/7 would refuse without slot 0; the generic step ignores the rule.
  Play(11, 0, 7, 3);
  context.genericMode = 1;
  // Word w holds 100 + w, so each value below gives away its word: 103 is word 3, 107 is word 7.
  // The slot is number 3 because Play used column 3.
  for (int32_t w = 0; w < kActionParamWords; ++w) context.paramSlots[3].words[w] = 100 + w;
  ASSERT_TRUE(ResolveStrategyEvent(&context));
  EXPECT_EQ(g_handed.scenes, std::vector<int32_t>{7});
  const DirectionSceneRequest& r = g_handed.request;
  EXPECT_EQ(r.firstOfficer, 103);
  EXPECT_EQ(r.secondOfficer, 104);
  EXPECT_EQ(r.land, 105);
  EXPECT_EQ(r.firstNumber, 107);
  EXPECT_EQ(r.secondNumber, 108);
  EXPECT_EQ(r.firstEventText, 109);
  EXPECT_EQ(r.secondEventText, -1);
  // Also for a step whose key has no rule at all.
  g_handed = Handed{};
  Play(40, 1, 99, 2);
  // Play has rebuilt the context, so the mode must be set again.
  context.genericMode = 1;
  EXPECT_TRUE(ResolveStrategyEvent(&context));
  EXPECT_EQ(g_handed.scenes, std::vector<int32_t>{99});
}

TEST_F(StrategyEventResolutionTest, StepsWithoutASceneRuleOrRoutineEndTheEvent) {
  // Every rule of the table has its routine now; a routine that refuses
  // (tests of the rule files) ends the event the same way.
  struct Case {
    const char* name;
    int32_t event, step, scene;
  } cases[] = {
      {"a key without a rule", 32, 0, 17},
      {"a scene beyond the scene table", 0, 0, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_handed = Handed{};
    Play(c.event, c.step, c.scene);
    Slots({{0, 7}, {1, 8}});
    EXPECT_FALSE(ResolveStrategyEvent(&context));
    EXPECT_TRUE(g_handed.scenes.empty());
  }
  // A step past the script, a missing column and no pending event.
  Play(3, 0, 2);
  // Event 3 starts at row 6, so this asks for row 506 of 120.
  context.state.step = 500;
  EXPECT_FALSE(ResolveStrategyEvent(&context));
  // A step so large that the first row plus the step passes the top of
  // the int range names no row either (the sum must not wrap below row 0).
  for (int32_t step : {INT32_MAX, INT32_MAX - 6, INT32_MAX - 5}) {
    // With first row 6, INT32_MAX - 6 is the last step whose sum still fits, and INT32_MAX - 5 the
    // first whose sum does not.
    context.state.step = step;
    EXPECT_FALSE(ResolveStrategyEvent(&context)) << step;
    EXPECT_EQ(LookupModelPart(&context, 3, 0, step), -1) << step;
  }
  // From here one thing at a time is wrong. Step 0 has a scene again, but only in column 0, so
  // column 1 is an empty slot.
  context.state.step = 0;
  context.state.actionIndex = 1;
  EXPECT_FALSE(ResolveStrategyEvent(&context));
  context.state.actionIndex = 9;
  // A generic step runs no rule, so here the refusal can only come from the index.
  context.genericMode = 1;
  EXPECT_FALSE(ResolveStrategyEvent(&context)) << "a candidate index outside 0..7";
  context.genericMode = 0;
  context.state.actionIndex = 0;
  context.state.pendingEvent = kNoPendingEvent;
  EXPECT_FALSE(ResolveStrategyEvent(&context));
  EXPECT_FALSE(ResolveStrategyEvent(nullptr));
  EXPECT_TRUE(g_handed.scenes.empty());
}

TEST_F(StrategyEventResolutionTest, RulesOfTheirOwnFilesRunWithTheParameterOfTheirKey) {
  struct Case {
    int32_t event, step, scene;
    // The 13/0/11 rule fills no position and leaves -1; the others take it from the parameter of
    // their key.
    int32_t position;
  } cases[] = {{13, 0, 11, -1}, {9, 1, 63, 2}, {6, 0, 5, 3}, {14, 0, 13, 4}, {15, 0, 13, 3}};
  SetPlayerOfficer(kSpeakingPlayer);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.event << "/" << c.step << "/" << c.scene);
    g_handed = Handed{};
    Play(c.event, c.step, c.scene);
    Slots({{0, 7}});
    ASSERT_TRUE(ResolveStrategyEvent(&context));
    EXPECT_EQ(g_handed.scenes, std::vector<int32_t>{c.scene});
    EXPECT_EQ(g_handed.request.firstOfficer, kSpeakingPlayer);
    EXPECT_EQ(g_handed.request.secondOfficer, 7);
    EXPECT_EQ(g_handed.request.position, c.position);
  }
}

TEST_F(StrategyEventResolutionTest, ResidenceRulesAreAskedByKeyAndTheirAnswerDecides) {
  Play(277, 0, 74);
  ASSERT_TRUE(ResolveStrategyEvent(&context));
  EXPECT_EQ(g_handed.residenceKeys, std::vector<int32_t>{SceneKey(277, 74, 0)});
  EXPECT_EQ(g_handed.request.firstNumber, 42);
  EXPECT_EQ(g_handed.scenes, std::vector<int32_t>{74});
  g_handed = Handed{};
  // Must follow the reset, which sets the answer to true. The context is otherwise the one that
  // just succeeded, so the refusal is what keeps the scene from being handed over.
  g_handed.residenceAnswer = false;
  EXPECT_FALSE(ResolveStrategyEvent(&context));
  EXPECT_TRUE(g_handed.scenes.empty());
}

}  // namespace
