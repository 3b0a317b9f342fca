// The strategy events installed into the residence turn: the turn start
// choosing the offered event and the turn event playing its script over
// the installed handlers, with the context's step following the runner's
// node; the forced start of the council and the commands; the realm
// mode's context life.

#include "game/realm/residence/strategy_event_install.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/app/mode_services.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/event/realm/realm_event_services.h"
#include "game/realm/direction/strategy_direction_mgr.h"
#include "game/realm/events/scene_rules_residence.h"
#include "game/realm/events/strategy_event_rules.h"
#include "game/realm/events/strategy_event_runner.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "game/realm/residence/dominy_residence_step.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/residence/residence_turn_rules.h"
#include "game/realm/strategy_ctrl/strategy_command_rules.h"
#include "tests/game/realm/realm_world.h"
#include "tests/game/realm/residence/ready_residence_scene.h"
#include "tests/support/scoped_services.h"

namespace {

// Event 0's script keys have rules of their own: scene 209 at step 0 and
// scene 1 at step 1 (both speak with no officer), scene 5 at no step.
constexpr int32_t kEvent = 0;
constexpr int32_t kFirstNode = 3;
constexpr int16_t kEventPriority = 30000;

// The residence scene the turn runs on: always ready, in the state word
// set.
class ReadyScene : public residence_test::ReadyResidenceScene {
 public:
  int32_t GetSceneStateWord() override { return stateWord; }
  void SetSceneShown(bool s) override { shown = s; }

  int32_t stateWord = 0;
  bool shown = true;
};

// A scene handed to the direction manager, with the context's step and
// action slot when it was.
struct HandedScene {
  int32_t scene, step, actionIndex;
  bool operator==(const HandedScene&) const = default;
};
std::vector<HandedScene> g_scenes;

void RecordScene(const DirectionSceneRequest&, int32_t scene) {
  const StrategyEventContext* context = GetStrategyEventContext();
  g_scenes.push_back({scene, context->state.step, context->state.actionIndex});
  EXPECT_EQ(context->runnerState, kEventPhaseBegin) << "the action is being started";
}

// Event 0's handler for the test: offers its event every turn.
void OfferEvent(StrategyEventContext* context) { OfferStrategyEvent(-1, context, kEvent, false); }

std::vector<int32_t> g_messages;
void RecordMessage(int32_t message, const int32_t*) { g_messages.push_back(message); }

bool Happened(int32_t id) { return HasStrategyEventHappened(id); }

class StrategyEventInstallTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    g_scenes.clear();
    g_messages.clear();
    realm_->startDirectionScene = &RecordScene;
    realm_->storeEventMessage = &RecordMessage;
    InstallResidenceTurnRules(nullptr);
    InstallStrategyEvents();
    for (StrategyEventNode& node : nodes) {
      node.next[0] = node.next[1] = -1;
      node.kind = 0;
      for (int16_t& slot : node.actions) slot = -1;
    }
    for (int16_t& first : firstNodes) first = -1;
    firstNodes[kEvent] = kFirstNode;
    script = StrategyEventScript{nodes, kNodes, actions, kActions, firstNodes, kStrategyEventIds};
    for (StrategyEventDefinition& definition : definitions) definition = {100, 0, 0};
    // Above any other handler's offer in this realm.
    definitions[kEvent].priority = kEventPriority;
    Calendar()->monthCount = 5;
    // The player: officer 10 of influence 3 at position 5, with a running
    // plan (no council).
    Serve(10, 3);
    SetPlayerOfficer(10);
    SetOfficerPosition(10, 5);
    Player()->resources.count = 5;
  }
  void TearDown() override {
    DeleteResidenceTurnController();
    ReleaseStrategyEvents();
    InstallResidenceTurnRules(nullptr);
    RealmWorld::TearDown();
  }

  // Node `node` plays scene action `scene` (kind 1) in its first slot and
  // goes on to `next` on either answer.
  void SceneNode(int32_t node, int32_t action, int32_t scene, int16_t next) {
    actions[action] = {kEventActionScene, scene};
    nodes[node].actions[0] = static_cast<int16_t>(action);
    nodes[node].next[0] = nodes[node].next[1] = next;
  }
  // The realm's context over the test's tables, event 0's handler offering.
  StrategyEventContext* Enter(bool withDefinitions = true) {
    StrategyEventTables tables;
    tables.script = &script;
    if (withDefinitions) tables.definitions = definitions;
    EXPECT_TRUE(CreateStrategyEventContext(tables));
    StrategyEventContext* context = GetStrategyEventContext();
    context->handlers[kEvent] = &OfferEvent;
    return context;
  }
  ResidenceTurnController* Controller() {
    EXPECT_TRUE(CreateResidenceTurnController());
    ResidenceTurnController* c = GetResidenceTurnController();
    c->windows.frame = &scene_;
    return c;
  }
  // Steps until the controller's state is `state`; false when it never is.
  static bool StepUntil(ResidenceTurnController* c, int32_t state) {
    for (int32_t i = 0; i < 1000; ++i) {
      StepResidenceTurnController(c);
      if (c->state == state) return true;
    }
    return false;
  }

  static constexpr int32_t kNodes = 8;
  static constexpr int32_t kActions = 4;
  StrategyEventNode nodes[kNodes];
  StrategyEventAction actions[kActions] = {};
  int16_t firstNodes[kStrategyEventIds];
  StrategyEventScript script{};
  StrategyEventDefinition definitions[kStrategyEventIds];
  ReadyScene scene_;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
};

TEST_F(StrategyEventInstallTest, TheTurnStartChoosesTheOfferedEventAndTheTurnEventPlaysItsNodes) {
  // Two nodes of event 0, away from the script's start: the handlers must
  // read step 0 and step 1, not the nodes' own numbers 3 and 4.
  SceneNode(kFirstNode, 0, 209, kFirstNode + 1);
  SceneNode(kFirstNode + 1, 1, 1, -1);
  StrategyEventContext* context = Enter();
  ResidenceTurnController* c = Controller();

  ASSERT_TRUE(StepUntil(c, kTurnEvent));
  EXPECT_EQ(c->runner.running, 1);
  EXPECT_EQ(c->runner.state.eventId, kEvent);
  EXPECT_EQ(c->runner.state.parameter, kEventPriority) << "the definition's priority";
  EXPECT_EQ(context->state.pendingEvent, kEvent);
  EXPECT_EQ(context->runnerState, kEventPhaseBegin);

  StepResidenceTurnController(c);
  EXPECT_EQ(context->runnerState, kEventPhaseRunning) << "the first scene plays";
  ASSERT_TRUE(StepUntil(c, kTurnComputerPhase));
  EXPECT_EQ(g_scenes, (std::vector<HandedScene>{{209, 0, 0}, {1, 1, 0}}));
  EXPECT_TRUE(Happened(kEvent));
  EXPECT_EQ(c->runner.running, 0);
  EXPECT_EQ(context->state.pendingEvent, kNoPendingEvent) << "the end of the event clears the context";
  EXPECT_EQ(context->runnerState, -1);
}

// Event 44 plays its generic message 19 and ends: its end is booked for
// the player (events 36..52 raise achievement flag 42).
TEST_F(StrategyEventInstallTest, AnEventsEndIsBookedForThePlayer) {
  constexpr int32_t kBookedEvent = 44;
  firstNodes[kEvent] = -1;
  firstNodes[kBookedEvent] = kFirstNode;
  definitions[kBookedEvent].priority = kEventPriority;
  actions[0] = {kEventActionRule, 19};
  nodes[kFirstNode].actions[0] = 0;
  StrategyEventContext* context = Enter();
  context->handlers[kEvent] = nullptr;
  context->handlers[kBookedEvent] = [](StrategyEventContext* c) { OfferStrategyEvent(-1, c, kBookedEvent, false); };
  realm_world::PostedEvents().clear();
  ResidenceTurnController* c = Controller();
  ASSERT_TRUE(StepUntil(c, kTurnComputerPhase));
  EXPECT_EQ(g_messages, (std::vector<int32_t>{19}));
  EXPECT_TRUE(Happened(kBookedEvent));
  EXPECT_EQ(realm_world::PostedEvents(), (std::vector<int32_t>{42}));
}

TEST_F(StrategyEventInstallTest, TheFirstMonthBringsNoEvent) {
  SceneNode(kFirstNode, 0, 209, -1);
  Enter();
  Calendar()->monthCount = 1;
  ResidenceTurnController* c = Controller();
  ASSERT_TRUE(StepUntil(c, kTurnComputerPhase));
  EXPECT_EQ(c->runner.running, 0);
  EXPECT_TRUE(g_scenes.empty());
  EXPECT_EQ(GetStrategyEventContext()->state.pendingEvent, kNoPendingEvent);
}

TEST_F(StrategyEventInstallTest, ARefusedActionEndsTheEventUnmarked) {
  // No rule has event 0's scene 5 at step 0.
  SceneNode(kFirstNode, 0, 5, kFirstNode + 1);
  SceneNode(kFirstNode + 1, 1, 1, -1);
  StrategyEventContext* context = Enter();
  ResidenceTurnController* c = Controller();

  ASSERT_TRUE(StepUntil(c, kTurnEvent));
  ASSERT_TRUE(StepUntil(c, kTurnComputerPhase));
  EXPECT_TRUE(g_scenes.empty());
  EXPECT_FALSE(Happened(kEvent));
  EXPECT_EQ(context->runnerState, -1);
}

TEST_F(StrategyEventInstallTest, AMessageWaitsForTheResidenceSceneToSettle) {
  // Event 0's message 1 at step 0 names no officer.
  actions[0] = {kEventActionRule, 1};
  nodes[kFirstNode].actions[0] = 0;
  Enter();
  ResidenceTurnController* c = Controller();
  ASSERT_TRUE(StepUntil(c, kTurnEvent));
  scene_.stateWord = 4;
  for (int32_t i = 0; i < 5; ++i) StepResidenceTurnController(c);
  EXPECT_EQ(g_messages, (std::vector<int32_t>{1}));
  EXPECT_EQ(c->state, kTurnEvent) << "the scene is still changing over";
  EXPECT_TRUE(scene_.shown);
  scene_.stateWord = 6;
  ASSERT_TRUE(StepUntil(c, kTurnComputerPhase));
  EXPECT_FALSE(scene_.shown);
  EXPECT_TRUE(Happened(kEvent));
}

TEST_F(StrategyEventInstallTest, WithoutEventTablesOrContextTheTurnChoosesNoEvent) {
  for (bool entered : {false, true}) {
    SCOPED_TRACE(entered);
    ReleaseStrategyEvents();
    if (entered) {
      ASSERT_TRUE(EnterStrategyEvents());
      StrategyEventContext* context = GetStrategyEventContext();
      ASSERT_NE(context, nullptr);
      EXPECT_EQ(context->tables.script, nullptr);
      EXPECT_EQ(context->tables.definitions, nullptr);
      EXPECT_TRUE(EnterStrategyEvents());
      EXPECT_EQ(GetStrategyEventContext(), context) << "an existing context is kept";
    }
    ResidenceTurnController* c = Controller();
    ASSERT_TRUE(StepUntil(c, kTurnComputerPhase));
    EXPECT_EQ(c->runner.running, 0);
    DeleteResidenceTurnController();
  }
}

TEST_F(StrategyEventInstallTest, AStartedEventIsForcedUnlessTheContextHoldsIt) {
  SceneNode(kFirstNode, 0, 209, -1);
  definitions[kEvent].priority = 700;
  struct Case {
    bool definitions;
    int32_t pending;
    int32_t parameter;
    uint8_t forced;
    int32_t slot0;  // slot 0 set to 42 before the start
  } cases[] = {
      {true, kEvent, 700, 0, 42},          // selected for the turn: kept
      {true, kNoPendingEvent, 700, 1, -1},  // nothing pending: forced
      {false, 5, 1000, 1, -1},              // another event pending; no table
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.pending);
    StrategyEventContext* context = Enter(k.definitions);
    context->state.pendingEvent = k.pending;
    context->state.officerSlots[0] = 42;
    StrategyEventRunner runner;
    GetResidenceTurnRules().startStrategyEvent(&runner, kEvent);
    EXPECT_EQ(runner.running, 1);
    EXPECT_EQ(runner.phase, kEventPhaseBegin);
    EXPECT_EQ(runner.state.parameter, k.parameter);
    EXPECT_EQ(runner.handlers, &GetStrategyEventHandlers());
    EXPECT_EQ(context->state.pendingEvent, kEvent);
    EXPECT_EQ(context->state.forced, k.forced);
    EXPECT_EQ(context->state.officerSlots[0], k.slot0);
    EXPECT_EQ(context->state.step, 0);
  }
}

TEST_F(StrategyEventInstallTest, TheRunnerPlaysScenesOnTheDirectionManager) {
  const StrategyEventHandlers& handlers = GetStrategyEventHandlers();
  EXPECT_EQ(handlers.isScenePlaying, &IsDirectionScenePlaying);
  EXPECT_EQ(handlers.sceneAnswer, &GetDirectionSceneResult);
  EXPECT_NE(handlers.runTurnPhase, nullptr);
  EXPECT_NE(handlers.checkBattle, nullptr);
  EXPECT_NE(handlers.applyAnswer, nullptr);
}

TEST_F(StrategyEventInstallTest, AnEventSceneRaisesThePresentationRequest) {
  actions[0] = {kEventActionBattle, 7};
  nodes[kFirstNode].actions[0] = 0;
  for (bool generic : {false, true}) {
    SCOPED_TRACE(generic);
    StrategyEventContext* context = Enter();
    StrategyEventRunner runner;
    GetResidenceTurnRules().startStrategyEvent(&runner, kEvent);
    // In generic mode the scene's actors come from the parameter slot; no
    // routine has event 0's scene 7 otherwise.
    context->genericMode = generic ? 1 : 0;
    EXPECT_EQ(runner.handlers->checkBattle(&runner, 7), generic);
    EXPECT_EQ(context->presentationRequest, generic ? 3 : 0);
    EXPECT_EQ(context->runnerState, generic ? kEventPhaseRunning : -1);
  }
}

TEST_F(StrategyEventInstallTest, TheContextsStepCountsFromTheEventsFirstNode) {
  StrategyEventContext* context = Enter();
  StrategyEventRunner runner;
  runner.state.eventId = kEvent;
  runner.phase = kEventPhaseRunning;
  struct Case {
    int32_t node, step;
  } cases[] = {{kFirstNode, 0}, {kFirstNode + 4, 4}, {kFirstNode - 1, -1}, {-1, -1}};
  for (const Case& k : cases) {
    runner.state.stepIndex = k.node;
    runner.state.actionIndex = 3;
    FollowStrategyEventRunner(&runner);
    EXPECT_EQ(context->state.step, k.step) << k.node;
    EXPECT_EQ(context->state.actionIndex, 3);
    EXPECT_EQ(context->runnerState, kEventPhaseRunning);
  }
  runner.state.eventId = 1;  // an event without a script
  runner.state.stepIndex = kFirstNode;
  FollowStrategyEventRunner(&runner);
  EXPECT_EQ(context->state.step, -1);
}

TEST_F(StrategyEventInstallTest, TheRealmModeMakesTheContextAndReleasesItAtItsEnd) {
  ReleaseStrategyEvents();
  ScopedServices<&GetModeServices, &InstallModeServices> mode;
  ScopedServices<&GetStrategyCommandRules, &InstallStrategyCommandRules> commands;
  ScopedServices<&GetResidenceTurnRules, &InstallResidenceTurnRules> turn;
  ScopedServices<&GetRealmEventServices, &InstallRealmEventServices> realmEvent;
  mode->dominyStep = [](int32_t step) { return step + 100; };
  InstallDominyResidence();
  EXPECT_NE(GetResidenceTurnRules().chooseTurnEvent, ResidenceTurnRules{}.chooseTurnEvent);
  EXPECT_EQ(GetStrategyEventContext(), nullptr);
  EXPECT_EQ(GetModeServices().dominyStep(kDominyStepBattle), kDominyStepBattle + 100);
  EXPECT_NE(GetStrategyEventContext(), nullptr);
  GetModeServices().releaseDominyWork();
  EXPECT_EQ(GetStrategyEventContext(), nullptr);
}

// The resolution's residence rules and the retirement count reach the
// residence's own once the events are installed.
TEST_F(StrategyEventInstallTest, TheResidenceSceneRulesAndTheRetirementCountAreInstalled) {
  EXPECT_EQ(GetRealmServices().runResidenceSceneRule, &RunResidenceSceneRule);
  if (GetGameProgressData() == nullptr) {
    ASSERT_TRUE(AllocateGameProgressData());
  }
  GameProgressCopy* live = SelectProgressCopy(GetGameProgressData(), false);
  live->countA = 2;
  GetRealmServices().countOfficer1700Retirement();
  EXPECT_EQ(live->countA, 3);
}

}  // namespace

namespace {

// An event the battle result screen starts for an aftermath item: the
// context forced to it with the item's three words, played on its own
// runner to its end; one that enters a battle leaves the screen.
TEST_F(StrategyEventInstallTest, AnAftermathEventPlaysWithTheItemsWordsToItsEnd) {
  actions[0] = {kEventActionRule, 1};
  nodes[kFirstNode].actions[0] = 0;
  StrategyEventContext* context = Enter();
  context->state.pendingEvent = 7;
  context->paramSlots[0].words[3] = 55;
  const RealmServices& services = GetRealmServices();
  EXPECT_TRUE(services.stepStrategyEventContext()) << "nothing started: idle";

  const int32_t words[3] = {4, 5, 6};
  services.startAftermathEvent(kEvent, words);
  EXPECT_EQ(context->state.pendingEvent, kEvent);
  EXPECT_EQ(context->state.forced, 1);
  for (int32_t w = 0; w < 3; ++w) EXPECT_EQ(context->paramSlots[0].words[w], words[w]) << w;
  EXPECT_EQ(context->genericMode, 1) << "the block is the event's";
  EXPECT_FALSE(services.strategyEventLeftScreen());

  bool ended = false;
  for (int32_t i = 0; i < 20 && !ended; ++i) ended = services.stepStrategyEventContext();
  EXPECT_TRUE(ended);
  EXPECT_EQ(g_messages, (std::vector<int32_t>{1}));
  EXPECT_TRUE(Happened(kEvent));
  EXPECT_EQ(context->runnerState, -1);
  EXPECT_FALSE(services.strategyEventLeftScreen());
}

TEST_F(StrategyEventInstallTest, AnAftermathEventThatEntersABattleLeavesTheScreen) {
  // Event 0's scene 7 has no routine: its actors come from the block.
  actions[0] = {kEventActionBattle, 7};
  nodes[kFirstNode].actions[0] = 0;
  Enter();
  const RealmServices& services = GetRealmServices();
  const int32_t words[3] = {-1, -1, -1};
  services.startAftermathEvent(kEvent, words);
  EXPECT_FALSE(services.stepStrategyEventContext());
  EXPECT_TRUE(services.strategyEventLeftScreen());
  // The screen that comes back after the battle does not play it on.
  services.dropAftermathEvent();
  EXPECT_FALSE(services.strategyEventLeftScreen());
  EXPECT_TRUE(services.stepStrategyEventContext());
  EXPECT_FALSE(Happened(kEvent));
}

TEST_F(StrategyEventInstallTest, AnAftermathEventWithoutAScriptEndsAtOnce) {
  Enter();
  const RealmServices& services = GetRealmServices();
  const int32_t words[3] = {1, 2, 3};
  for (const int32_t id : {5, 600}) {
    services.startAftermathEvent(id, words);
    EXPECT_TRUE(services.stepStrategyEventContext()) << id;
    EXPECT_FALSE(services.strategyEventLeftScreen()) << id;
    EXPECT_FALSE(Happened(id)) << id;
  }
}

}  // namespace
