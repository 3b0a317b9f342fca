// The command framework installed for the residence: the strategy
// command menu lists a category's commands from a small definition table
// and refuses those whose requirement or cost fails; a listed command is
// taken by the player phase, checked, run and resolved with its result,
// follow-up window or follow-up event; the month scene after it; the
// turn-end command.

#include "game/realm/residence/strategy_command_install.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game/data/state/counter_block.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/work_record220.h"
#include "game/realm/command_pool.h"
#include "game/realm/dominy_cmd_base.h"
#include "game/realm/realm_progress.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "game/realm/realm_turn_commands.h"
#include "game/data/state/strategy_event_record.h"
#include "game/realm/events/strategy_event_table.h"
#include "game/realm/residence/strategy_event_install.h"
#include "game/realm/residence/residence_turn_controller.h"
#include "game/realm/residence/residence_turn_rules.h"
#include "game/realm/strategy_ctrl/strategy_command_menu.h"
#include "game/realm/strategy_ctrl/strategy_command_rules.h"
#include "tests/game/realm/realm_world.h"
#include "tests/game/realm/residence/ready_residence_scene.h"
#include "tests/support/scoped_services.h"

namespace {

constexpr int32_t kPlayer = 50;
constexpr int32_t kInfluence = 6;
constexpr int32_t kCategory = 2;
constexpr int32_t kPositionBit = 1 << 9;
constexpr int32_t kMessageRequest = 6;

// One definition row as the realm master file leaves it, written by the
// byte offsets the commands read.
struct Definition {
  int32_t row;
  int32_t category;
  int32_t positionMask;
  int32_t order;
  int32_t requirement = -1;
  int32_t cost = 0;
  int32_t request = kMessageRequest;
  int32_t successKind = 0;
  int32_t message = -1;  // success and failure message row
};

void Write(const Definition& d) {
  auto* bytes = reinterpret_cast<uint8_t*>(GetWorkRecord220(GetWorkRecord220Table(), d.row));
  bytes[0] = static_cast<uint8_t>(d.category);
  const uint16_t mask = static_cast<uint16_t>(d.positionMask);
  std::memcpy(bytes + 4, &mask, sizeof(mask));
  std::memcpy(bytes + 8, &d.cost, sizeof(d.cost));
  bytes[20] = 0xff;  // no availability condition
  bytes[21] = static_cast<uint8_t>(d.requirement);
  bytes[22] = 0xff;
  bytes[23] = 0xff;
  bytes[25] = static_cast<uint8_t>(d.request);
  bytes[188] = static_cast<uint8_t>(d.order);
  bytes[1] = static_cast<uint8_t>(d.successKind);
  const int16_t message = static_cast<int16_t>(d.message);
  std::memcpy(bytes + 192, &message, sizeof(message));
  std::memcpy(bytes + 194, &message, sizeof(message));
}

class StrategyCommandInstall : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    Serve(kPlayer, kInfluence);
    SetPlayerOfficer(kPlayer);
    SetOfficerPosition(kPlayer, 9);
    InstallStrategyCommandFramework();
  }
  void TearDown() override {
    ReleaseStrategyCommandFramework();
    RealmWorld::TearDown();
  }
  static CounterBlock* Purse() {
    return GetOfficerCounters(GetOfficerStateBlock(GetOfficerRecord(GetOfficerTable(), kPlayer)));
  }
  static std::vector<int32_t> Listed(const CStrategyCommandMenu& menu) {
    return std::vector<int32_t>(menu.listed, menu.listed + menu.listedCount);
  }
  ScopedServices<&GetStrategyCommandRules, &InstallStrategyCommandRules> commands_;
  ScopedServices<&GetResidenceTurnRules, &InstallResidenceTurnRules> turn_;
};

TEST_F(StrategyCommandInstall, ACategoryListsItsUsableCommandsInDisplayOrder) {
  *Purse() = CounterBlock{100, 0, 0};
  Write({3, kCategory, kPositionBit, 5});
  Write({7, kCategory, kPositionBit, -1});
  Write({9, 4, kPositionBit, 0});
  Write({11, kCategory, 1 << 3, 0});  // not for the player's position
  Write({12, kCategory, kPositionBit, 6, 1});        // a requirement that fails
  Write({14, kCategory, kPositionBit, 7, -1, 500});  // more than the purse holds
  CStrategyCommandMenu menu;
  menu.category = kCategory;
  menu.RebuildCommandList();
  EXPECT_EQ(Listed(menu), (std::vector<int32_t>{7, 3, 12, 14}));
  EXPECT_FALSE(menu.IsCommandRefused(3));
  EXPECT_TRUE(menu.IsCommandRefused(12));
  EXPECT_EQ(CommandRefusalText(12), kStrategyRefusalTextBase + 1);
  EXPECT_TRUE(menu.IsCommandRefused(14));
  EXPECT_EQ(CommandRefusalText(14), kStrategyRefusalCostText);
  menu.category = 4;
  menu.RebuildCommandList();
  EXPECT_EQ(Listed(menu), (std::vector<int32_t>{9}));

  StrategyCommandInfo info;
  ASSERT_TRUE(GetStrategyCommandRules().getCommand(14, &info));
  EXPECT_EQ(info.costs[0], 500);
  EXPECT_EQ(info.stepKinds[0], kStrategyNoStep) << "no selection steps in a fresh row";
  EXPECT_FALSE(GetStrategyCommandRules().getCommand(100, &info));
}

TEST_F(StrategyCommandInstall, TheChosenCommandIsTakenRunAndResolved) {
  *Purse() = CounterBlock{100, 0, 0};
  Write({3, kCategory, kPositionBit, 0, -1, 30});
  const StrategyCommandRules& rules = GetStrategyCommandRules();
  const ResidenceTurnRules& turn = GetResidenceTurnRules();
  EXPECT_FALSE(turn.hasPushedCommand());
  CDominyCmdBase* command = rules.createCommand(3);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(command->commandId, 3);
  EXPECT_TRUE(turn.hasPushedCommand());
  EXPECT_EQ(rules.createTurnEndCommand(), nullptr) << "the pool holds one command";

  ResidenceTurnController controller;
  controller.subStep = 2;
  turn.popStrategyCommand(&controller);
  EXPECT_EQ(controller.runningCommand, command);
  EXPECT_EQ(controller.subStep, 1);
  EXPECT_EQ(command->ended, 1);
  EXPECT_FALSE(turn.hasPushedCommand());

  turn.resolveRunningCommand(&controller);
  EXPECT_EQ(controller.runningCommand, nullptr);
  EXPECT_EQ(controller.subStep, 15);
  EXPECT_EQ(Purse()->counter0, 70) << "the resolution paid the cost";

  CDominyCmdBase* end = rules.createTurnEndCommand();
  ASSERT_NE(end, nullptr);
  EXPECT_EQ(end->kind, kCommandKindTurnEnd);
  EXPECT_EQ(end->commandId, kTurnEndCommandId);
}

// The selection builds the steps of the row's descriptors: with a step
// to ask it waits for the player; with none it gives the player back at
// once.
TEST_F(StrategyCommandInstall, TheSelectionBuildsTheRowsStepsAndWaitsForThePlayer) {
  struct Owner {
    int32_t decided = 0;
    int32_t abandoned = 0;
  } owner;
  auto decided = [](void* o) { ++static_cast<Owner*>(o)->decided; };
  auto abandoned = [](void* o) { ++static_cast<Owner*>(o)->abandoned; };
  auto* bytes = reinterpret_cast<uint8_t*>(GetWorkRecord220(GetWorkRecord220Table(), 4));
  const int32_t noStep = -1;
  for (int32_t i = 0; i < 3; ++i) std::memcpy(bytes + 48 + 20 * i, &noStep, sizeof(noStep));
  GetStrategyCommandRules().startSelection(4, &owner, decided, abandoned);
  EXPECT_EQ(owner.abandoned, 1) << "nothing to ask";

  const int32_t influenceStep = 4;
  std::memcpy(bytes + 48, &influenceStep, sizeof(influenceStep));
  GetStrategyCommandRules().startSelection(4, &owner, decided, abandoned);
  EXPECT_EQ(owner.abandoned, 1) << "the influence step now asks the player";
  EXPECT_EQ(owner.decided, 0);
}

// A command with a result row shows its result: it is kept for the result
// event (sub-step 9), marked shown and booked; the event ends and the turn
// goes on to the finished command and the turn end.
TEST_F(StrategyCommandInstall, AResolvedCommandShowsItsResultAndTheTurnGoesOn) {
  Write({3, kCategory, kPositionBit, 0, -1, 0, kMessageRequest, 41, 12});
  const ResidenceTurnRules& turn = GetResidenceTurnRules();
  CDominyCmdBase* command = GetStrategyCommandRules().createCommand(3);
  ASSERT_NE(command, nullptr);
  ResidenceTurnController controller;
  turn.popStrategyCommand(&controller);
  turn.resolveRunningCommand(&controller);
  EXPECT_EQ(controller.subStep, 9);
  EXPECT_EQ(controller.runningCommand, command) << "kept while its result shows";
  EXPECT_EQ(command->resultShown, 1);
  EXPECT_TRUE(TestRealmCategory(41)) << "the category is booked";
  EXPECT_EQ(realm_world::PostedEvents(), (std::vector<int32_t>{kRealmCategoryEvent}));

  controller.playerPhaseStarted = 1;
  PlayerPhaseStep(&controller);
  EXPECT_EQ(controller.subStep, 15) << "the result event ended";
  PlayerPhaseStep(&controller);
  EXPECT_EQ(controller.subStep, 17) << "the turn goes on";
}

// The command kept for its result is finished once the result event ends:
// nothing is left running for a later command check of the phase (the
// strategy control handing a command over unbuilt) to resolve again.
TEST_F(StrategyCommandInstall, ACommandKeptForItsResultIsGoneOnceTheEventEnds) {
  *Purse() = CounterBlock{100, 0, 0};
  Write({3, kCategory, kPositionBit, 0, -1, 30, kMessageRequest, 41, 12});
  ASSERT_NE(GetStrategyCommandRules().createCommand(3), nullptr);
  ResidenceTurnController controller;
  controller.playerPhaseStarted = 1;
  GetResidenceTurnRules().popStrategyCommand(&controller);
  GetResidenceTurnRules().resolveRunningCommand(&controller);
  ASSERT_EQ(controller.subStep, 9);
  PlayerPhaseStep(&controller);
  ASSERT_EQ(controller.subStep, 15);
  EXPECT_EQ(controller.runningCommand, nullptr);

  controller.subStep = 1;
  PlayerPhaseStep(&controller);
  EXPECT_EQ(controller.subStep, 3) << "back to the command menu";
  EXPECT_EQ(Purse()->counter0, 70) << "the cost is paid once";
}

std::vector<int32_t>& StartedEvents() {
  static std::vector<int32_t> events;
  return events;
}

TEST_F(StrategyCommandInstall, AShownResultRunsTheCommandsOwnFollowUpEvent) {
  static ResidenceTurnRules rules;
  rules = GetResidenceTurnRules();
  rules.startStrategyEvent = [](StrategyEventRunner*, int32_t id) { StartedEvents().push_back(id); };
  InstallResidenceTurnRules(&rules);
  StartedEvents().clear();
  struct Case {
    int32_t eventId;
    std::vector<int32_t> started;
  };
  for (const Case& c : {Case{42, {42}}, Case{0, {0}}, Case{575, {575}}, Case{576, {}}, Case{kNoFollowUpEvent, {}},
                        Case{-1, {}}}) {
    Write({3, kCategory, kPositionBit, 0, -1, 0, kMessageRequest, 5, 12});
    CDominyCmdBase* command = GetStrategyCommandRules().createCommand(3);
    ASSERT_NE(command, nullptr);
    ResidenceTurnController controller;
    rules.popStrategyCommand(&controller);
    command->resultShown = 1;
    command->followUp.eventId = c.eventId;
    StartedEvents().clear();
    rules.resolveRunningCommand(&controller);
    EXPECT_EQ(controller.subStep, 9) << c.eventId;
    EXPECT_EQ(controller.runningCommand, command) << c.eventId;
    EXPECT_EQ(StartedEvents(), c.started) << c.eventId;
  }
}

// Without a result row the command is dropped at once; one that wants its
// follow-up window is marked done, since the base command opens none. A
// failed command books its category too, once.
TEST_F(StrategyCommandInstall, WithoutAResultRowTheCommandIsDropped) {
  struct Case {
    int32_t message;
    bool wantsWindow;
  };
  for (const Case& c : {Case{256, false}, Case{-1, false}, Case{300, true}}) {
    Write({3, kCategory, kPositionBit, 0, -1, 0, kMessageRequest, 7, c.message});
    CDominyCmdBase* command = GetStrategyCommandRules().createCommand(3);
    ASSERT_NE(command, nullptr);
    ResidenceTurnController controller;
    GetResidenceTurnRules().popStrategyCommand(&controller);
    command->succeeded = 0;
    command->wantsFollowUpWindow = c.wantsWindow ? 1 : 0;
    GetResidenceTurnRules().resolveRunningCommand(&controller);
    EXPECT_EQ(controller.subStep, 15) << c.message;
    EXPECT_EQ(controller.runningCommand, nullptr) << c.message;
    EXPECT_EQ(command->resultShown, 0) << c.message;
    EXPECT_EQ(command->followUpDone, c.wantsWindow ? 1 : 0) << c.message;
  }
  EXPECT_TRUE(TestRealmCategory(7));
  EXPECT_EQ(realm_world::PostedEvents(), (std::vector<int32_t>{kRealmCategoryEvent})) << "first use only";
}

// A frame that keeps the message it was asked to open and the ends it was
// asked for.
class RecordingScene : public residence_test::ReadyResidenceScene {
 public:
  void OpenMessage(const char* message, float, void* owner, void (*then)(void*)) override {
    text = message != nullptr ? message : "";
    object = owner;
    continuation = then;
  }
  void EndFrame(int32_t code) override { ends.push_back(code); }
  std::string text;
  void* object = nullptr;
  void (*continuation)(void*) = nullptr;
  std::vector<int32_t> ends;
};

class CommandTurnSteps : public StrategyCommandInstall {
 protected:
  void SetUp() override {
    StrategyCommandInstall::SetUp();
    rules_ = GetResidenceTurnRules();
    rules_.startStrategyEvent = [](StrategyEventRunner*, int32_t id) { StartedEvents().push_back(id); };
    InstallResidenceTurnRules(&rules_);
    StartedEvents().clear();
    controller_.playerPhaseStarted = 1;
    controller_.windows.frame = &scene_;
  }
  static inline ResidenceTurnRules rules_;
  ResidenceTurnController controller_;
  RecordingScene scene_;
};

TEST_F(CommandTurnSteps, TheCheckWaitsDropsOrSendsTheCommandOn) {
  Definition row{3, kCategory, kPositionBit, 0};
  Write(row);
  auto* bytes = reinterpret_cast<uint8_t*>(GetWorkRecord220(GetWorkRecord220Table(), 3));
  const int16_t noFollowUpRow = 256;
  std::memcpy(bytes + 140, &noFollowUpRow, sizeof(noFollowUpRow));
  struct Case {
    const char* name;
    int32_t kind;
    uint8_t ended;
    uint8_t cancelled;
    uint8_t shown;
    uint8_t again;
    int32_t armed;
    int32_t step;
    bool kept;
    std::vector<int32_t> started;
  };
  const Case cases[] = {
      {"still running", 6, 0, 0, 0, 0, kNoFollowUpEvent, 1, true, {}},
      {"cancelled", 6, 1, 1, 0, 0, kNoFollowUpEvent, 3, false, {}},
      {"a plant", 8, 1, 0, 0, 0, kNoFollowUpEvent, 3, false, {}},
      {"a battle", 1, 1, 0, 0, 0, kNoFollowUpEvent, 11, true, {}},
      {"another battle", 15, 1, 0, 0, 0, kNoFollowUpEvent, 11, true, {}},
      {"its result next", 6, 1, 0, 0, 0, kNoFollowUpEvent, 5, true, {}},
      {"a battle shown again", 1, 1, 0, 1, 1, kNoFollowUpEvent, 11, true, {}},
      {"its armed event", 6, 1, 0, 1, 0, 42, 6, true, {42}},
      {"no follow-up row", 6, 1, 0, 1, 0, kNoFollowUpEvent, 6, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDominyCmdBase command(c.kind);
    command.commandId = 3;
    command.ended = c.ended;
    command.cancelled = c.cancelled;
    command.resultShown = c.shown;
    command.showResultAgain = c.again;
    command.followUp.eventId = c.armed;
    controller_.runningCommand = &command;
    controller_.subStep = 1;
    controller_.delayCounter = 4;
    StartedEvents().clear();
    GetResidenceTurnRules().checkRunningCommand(&controller_);
    EXPECT_EQ(controller_.subStep, c.step);
    EXPECT_EQ(controller_.runningCommand != nullptr, c.kept);
    EXPECT_EQ(StartedEvents(), c.started);
    if (c.kept && c.ended != 0) {
      EXPECT_EQ(controller_.delayCounter, 0) << "the delay starts again";
    }
  }
  CDominyCmdBase shown(6);
  shown.commandId = 3;
  shown.ended = shown.resultShown = 1;
  controller_.runningCommand = &shown;
  GetResidenceTurnRules().checkRunningCommand(&controller_);
  EXPECT_EQ(shown.showResultAgain, 1) << "a follow-up row of 256 shows the result again";
  controller_.runningCommand = nullptr;
  controller_.subStep = 1;
  GetResidenceTurnRules().checkRunningCommand(&controller_);
  EXPECT_EQ(controller_.subStep, 3) << "nothing running: back to the menu";
}

// A command without a result row that asks for its follow-up window shows
// its notice in the frame's message and finishes when it is closed; once
// shown, or without a notice, it finishes at once.
TEST_F(CommandTurnSteps, TheFollowUpWindowShowsTheNoticeAndItsCloseFinishes) {
  Write({3, kCategory, kPositionBit, 0, -1, 0, kMessageRequest, 44, 300});
  CDominyCmdBase command(6);
  command.commandId = 3;
  command.wantsFollowUpWindow = 1;
  command.ownNoticeSet = 1;
  std::strcpy(command.followUpText, "notice");
  controller_.runningCommand = &command;
  GetResidenceTurnRules().resolveRunningCommand(&controller_);
  EXPECT_EQ(controller_.subStep, 8);
  EXPECT_EQ(scene_.text, "notice");
  EXPECT_EQ(controller_.runningCommand, &command) << "kept while the window is open";
  EXPECT_EQ(command.followUpDone, 1);
  EXPECT_TRUE(TestRealmCategory(44)) << "booked when the window opens";
  ASSERT_NE(scene_.continuation, nullptr);
  scene_.continuation(scene_.object);
  EXPECT_EQ(controller_.subStep, 15);
  EXPECT_EQ(controller_.runningCommand, nullptr);

  scene_.text.clear();
  controller_.runningCommand = &command;
  GetResidenceTurnRules().resolveRunningCommand(&controller_);
  EXPECT_EQ(controller_.subStep, 15) << "shown once";
  EXPECT_EQ(scene_.text, "");

  auto* bytes = reinterpret_cast<uint8_t*>(GetWorkRecord220(GetWorkRecord220Table(), 3));
  const int16_t noText = -1;
  std::memcpy(bytes + 40, &noText, sizeof(noText));
  std::memcpy(bytes + 44, &noText, sizeof(noText));
  CDominyCmdBase plain(6);
  plain.commandId = 3;
  plain.wantsFollowUpWindow = 1;
  controller_.runningCommand = &plain;
  GetResidenceTurnRules().resolveRunningCommand(&controller_);
  EXPECT_EQ(controller_.subStep, 15) << "no notice";
  EXPECT_EQ(controller_.runningCommand, nullptr);
  EXPECT_EQ(plain.followUpDone, 1);
  EXPECT_EQ(scene_.text, "");
}

// The armed event runs first; once it has ended the command goes on to
// its result instead of starting the event again.
TEST_F(CommandTurnSteps, AfterItsFollowUpEventTheCommandGoesOnToItsResult) {
  Write({3, kCategory, kPositionBit, 0, -1, 0, kMessageRequest, 45, 12});
  CDominyCmdBase command(6);
  command.commandId = 3;
  command.ended = 1;
  ArmFollowUpEvent(&command, 42, 60, 61, 5, 1);
  controller_.runningCommand = &command;
  controller_.subStep = 1;
  PlayerPhaseStep(&controller_);
  EXPECT_EQ(controller_.subStep, 6);
  EXPECT_EQ(StartedEvents(), (std::vector<int32_t>{42}));
  PlayerPhaseStep(&controller_);
  EXPECT_EQ(controller_.subStep, 10) << "the event ended";
  PlayerPhaseStep(&controller_);
  EXPECT_EQ(controller_.subStep, 1);
  PlayerPhaseStep(&controller_);
  EXPECT_EQ(controller_.subStep, 5);
  EXPECT_EQ(StartedEvents(), (std::vector<int32_t>{42})) << "not started again";
  GetResidenceTurnRules().resolveRunningCommand(&controller_);
  EXPECT_EQ(controller_.subStep, 9) << "its result row";
  EXPECT_EQ(command.resultShown, 1);
  EXPECT_EQ(command.showResultAgain, 0);
}

// A ruling player with both purse amounts at the (here zero) bound is due
// the treasury scene: it becomes the pending event-scene entry and the
// frame ends for it, once.
TEST_F(CommandTurnSteps, ADueMonthSceneLeavesTheResidenceOnce) {
  realm_world::RuleFrom(kInfluence, kPlayer, 0);
  SetPlayerOfficer(kPlayer);
  controller_.subStep = 15;
  PlayerPhaseStep(&controller_);
  EXPECT_EQ(controller_.subStep, 16);
  EXPECT_EQ(controller_.pendingBattle[0], 15);
  EXPECT_EQ(controller_.exitCode, kExitEventScene);
  EXPECT_EQ(scene_.ends, (std::vector<int32_t>{kResidenceLeave}));
  PlayerPhaseStep(&controller_);
  EXPECT_EQ(controller_.subStep, 17);

  controller_.subStep = 15;
  controller_.exitCode = kExitNone;
  PlayerPhaseStep(&controller_);
  EXPECT_EQ(controller_.subStep, 17) << "shown once";
  EXPECT_EQ(scene_.ends.size(), 1u);
}

// With the strategy events installed, the runner that plays the result
// event keeps what the result row put into the event's slots.
TEST_F(CommandTurnSteps, TheResultEventKeepsItsSlotsWhenTheRunnerStartsIt) {
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm;
  InstallStrategyEvents();
  ASSERT_TRUE(EnterStrategyEvents());
  for (EventRunEntry& line : GetEventRunTable()->entries) line.event = kNoFollowUpEvent;
  EventRunEntry& line = GetEventRunTable()->entries[12];
  line.event = 300;
  line.bytes4[0] = 0;  // the player
  line.word12 = 77;
  Write({3, kCategory, kPositionBit, 0, -1, 0, kMessageRequest, 46, 12});
  CDominyCmdBase command(6);
  command.commandId = 3;
  controller_.runningCommand = &command;
  GetResidenceTurnRules().resolveRunningCommand(&controller_);
  EXPECT_EQ(controller_.subStep, 9);
  const StrategyEventContext* context = GetStrategyEventContext();
  EXPECT_EQ(context->state.pendingEvent, 300);
  EXPECT_EQ(controller_.runner.state.eventId, 300) << "the runner plays it";
  EXPECT_EQ(context->genericMode, 1);
  EXPECT_EQ(context->paramSlots[0].words[0], kPlayer);
  EXPECT_EQ(context->paramSlots[0].words[5], 77);
  ReleaseStrategyEvents();
}

}  // namespace
