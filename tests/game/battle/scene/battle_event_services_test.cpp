// The battle script's commands reaching the battle's own records through
// the members the battle scene installs: the knock-out of an army's leader
// (command 570) over a small battle whose army 3 (side 1) leads with group
// 10, a relative stage environment (command 1440) through the battle
// parameter rows, and the script's message lines in the HUD's battle
// message window, which the script waits on.

#include "game/battle/scene/battle_event_services.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/battle/event/event_runner.h"
#include "game/battle/hud/battle_message_window.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/hud_services.h"
#include "game/battle/hud/talk_line.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/scene/battle_talk.h"
#include "game/battle/script/battle_parameter_tables.h"
#include "game/battle/script/battle_tables.h"
#include "game/battle/script/battle_text_holder.h"
#include "game/battle/sim/battle_sim_block.h"
#include "game/battle/sim/unit_runtime_record.h"
#include "tests/support/battle_event_fixture.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"
#include "tools/data_writers/xl_table_writer.h"

namespace {

constexpr int32_t kArmy = 3;
constexpr int32_t kGroup = 10;
constexpr int32_t kLeader = 20;
constexpr uint32_t kFallenRuntimeBit = 0x100u;
constexpr uint32_t kSimHeapBytes = 16u << 20;

class EventKnockOutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_NE(AllocSimBlock(), nullptr);
    InstallSceneEventServices();
    pristineArmy_ = battle_->armies[kArmy];
    pristineGroup_ = battle_->groups[kGroup];
    pristineUnit_ = battle_->units[kLeader];
    Build();
  }
  void TearDown() override {
    RestoreSceneEventServices();
    FreeSimBlock();
  }
  // The army and its group from their construction values on.
  void Build() {
    battle_->armies[kArmy] = pristineArmy_;
    battle_->groups[kGroup] = pristineGroup_;
    battle_->units[kLeader] = pristineUnit_;
    GetUnitRuntimeRecord(kLeader)->flags = 0;
    BattleArmyRecord& army = battle_->armies[kArmy];
    army.index = kArmy;
    army.side = 1;
    army.group = kGroup;
    army.groupList[0] = kGroup;
    army.groupCount = 1;
    BattleGroupRecord& group = battle_->groups[kGroup];
    group.index = kGroup;
    group.army = kArmy;
    group.size = 2;
    group.occupiedMask = group.boundMask = 0x1u;
    group.unitCount = 1;
  }
  // The group's leader unit in slot 0 with `strength` of 2,000.
  BattleUnitRecord& Leader(float strength) {
    BattleUnitRecord& unit = battle_->units[kLeader];
    unit.index = kLeader;
    unit.group = kGroup;
    unit.word30 = 0;
    unit.side = 1;
    unit.strength = strength;
    unit.maximumStrength = 2000.0f;
    battle_->groups[kGroup].unit = kLeader;
    return unit;
  }
  void KnockOut() {
    const EventWords command = {570, kArmy};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(command.data());
    ASSERT_NE(ExecuteEventCommand(events_.system(), 0, bytes, bytes + command.size() * 4), nullptr);
  }

  ScopedProgramHeap heap_{kSimHeapBytes};
  ScopedBattleData battle_;
  BattleEventFixture events_;
  BattleArmyRecord pristineArmy_;
  BattleGroupRecord pristineGroup_;
  BattleUnitRecord pristineUnit_;
};

// A leader unit takes a 1,000-point hit: one it fells is defeated and its
// runtime record marked fallen; one it leaves standing is only weakened.
TEST_F(EventKnockOutTest, AKnockedOutLeaderUnitTakesTheHitAndFallsWhenItRunsOut) {
  struct Case {
    float strength, after;
    bool falls;
  };
  const Case cases[] = {{1500.0f, 500.0f, false}, {1000.0f, 0.0f, true}, {400.0f, 0.0f, true}};
  for (const Case& c : cases) {
    Build();
    BattleUnitRecord& unit = Leader(c.strength);
    KnockOut();
    EXPECT_FLOAT_EQ(unit.strength, c.after) << c.strength;
    EXPECT_EQ((unit.flags & kUnitFlagDefeated) != 0, c.falls) << c.strength;
    EXPECT_EQ((GetUnitRuntimeRecord(kLeader)->flags & kFallenRuntimeBit) != 0, c.falls) << c.strength;
  }
}

// A group led by no unit whose leader stands in reserve (slot 0 held but
// not bound) drops it, and the leader's loss defeats the group.
TEST_F(EventKnockOutTest, AKnockOutOfAGroupLedByNoUnitDropsItsAbsentLeader) {
  BattleGroupRecord& group = battle_->groups[kGroup];
  group.unit = kBattleNoUnit;
  group.boundMask = 0x0u;
  KnockOut();
  EXPECT_NE(group.flags & kGroupLeaderless, 0);
  EXPECT_EQ(group.occupiedMask, 0u);
}

// A relative environment command takes the entry of the parameter rows at
// the current environment's row and the command's column; an entry outside
// the presets leaves the environment as it is.
TEST(EventEnvironmentTest, ARelativeEnvironmentFollowsTheParameterRowsTransition) {
  ScopedBattleData battle;
  BattleEventFixture events;
  BattleParameterTables& parameters = GetBattleTables().parameters;
  const BattleParameterTables saved = parameters;
  InstallSceneEventServices();
  struct Case {
    int32_t current, preset;
    uint8_t entry;
    int32_t after;
  };
  const Case cases[] = {
      {2, 4, 16, 16},  // row 2, column 4
      {12, 20, 5, 5},  // row 12, column 20
      {0, 5, 0, 0},    // row 0 keeps preset 0
      {3, 2, 30, 3},   // past the presets: no change
  };
  for (const Case& c : cases) {
    parameters.parameterRows[c.current][c.preset] = c.entry;
    battle->weather = c.current;
    const EventWords command = {1440, c.preset, 1};
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(command.data());
    ASSERT_NE(ExecuteEventCommand(events.system(), 0, bytes, bytes + command.size() * 4), nullptr);
    EXPECT_EQ(battle->weather, c.after) << c.current << " " << c.preset;
  }
  RestoreSceneEventServices();
  parameters = saved;
}

// The battle's own message table: rows "Advance" (window code 2) and
// "Hold the gate" (window code 4), neither logged nor sounded.
class EventMessageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(AllocHudParts());
    window_ = GetHudObjectTable()->messageWindow;
    ASSERT_NE(window_, nullptr);
    datawriters::XLTableWriter rows({XL_KIND_UINT8, XL_KIND_INT16, XL_KIND_INT32, XL_KIND_TEXT});
    rows.AddRow({0, 9, 2, "Advance"}).AddRow({0, 9, 4, "Hold the gate"});
    table_ = rows.Build();
    GetBattleTextHolder().tableB.Attach(table_.data(), uint32_t(table_.size()));
    ResetTalkSystem(&GetTalkSystem());
    InstallSceneEventServices();
  }
  void TearDown() override {
    RestoreSceneEventServices();
    GetBattleTextHolder().tableB.Detach();
    ReleaseHudParts();
  }
  // HUD frames of the talk-line windows and the line's words.
  void Frames(int32_t count) {
    for (int32_t f = 0; f < count; ++f) {
      for (SubtitleWindow* w : GetHudObjectTable()->talkLineWindows) StepSubtitleWindow(w, false, 1);
      StepBattleMessageWindow(window_);
    }
  }
  SubtitleWindow* Talk() { return GetHudObjectTable()->talkLineWindows[0]; }
  void Run(const EventWords& command) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(command.data());
    ASSERT_NE(ExecuteEventCommand(events_.system(), 0, bytes, bytes + command.size() * 4), nullptr);
  }

  // Slide in, shown, slide out.
  static constexpr int32_t kShownFrames = 8 + 128 + 8;
  ScopedProgramHeap heap_{8u << 20};
  ScopedBattleData battle_;
  BattleEventFixture events_;
  std::vector<uint8_t> table_;
  BattleMessageWindow* window_ = nullptr;
};

// A message command shows its row's text in the HUD's talk-line window
// with its window selector; the script waits while the line's words are
// busy and goes on once the window has closed by itself.
TEST_F(EventMessageWindowTest, AMessageCommandOpensTheWindowAndTheScriptWaitsUntilItCloses) {
  BattleEventSystem* system = events_.system();
  EXPECT_FALSE(IsEventPaused(*system));
  Run({0, 0});
  EXPECT_EQ(std::string(window_->text), "Advance");
  EXPECT_EQ(window_->windowSelector, 2);
  EXPECT_EQ(Talk()->state, SUBTITLE_SLIDING_IN);
  EXPECT_TRUE(IsEventPaused(*system));
  Frames(kShownFrames - 1);
  EXPECT_TRUE(IsEventPaused(*system)) << "still sliding out";
  Frames(1);
  EXPECT_EQ(Talk()->state, SUBTITLE_HIDDEN);
  EXPECT_FALSE(IsEventPaused(*system));
}

// A list of two message lines shows the second only after the first has
// gone: the runner stops after the first and stays at the second while
// the window is busy.
TEST_F(EventMessageWindowTest, TheSecondLineOfAListWaitsForTheFirstToClose) {
  BattleEventSystem* system = events_.system();
  const EventWords startIfZero = {20, 0, 0, 0, 2};  // variable 0 == 0
  ASSERT_TRUE(events_.LoadScript({{{ScriptEventSpec(100, 7, startIfZero, {{0, 0}, {0, 1}})}}}));
  BattleEventRunner run;
  StartEventRunner(system, &run, LookupScriptEvent(*system, 0), 0, 1);
  EXPECT_TRUE(RunEventCommandList(system, &run));
  EXPECT_EQ(run.index, 1);
  EXPECT_EQ(std::string(window_->text), "Advance");
  Frames(kShownFrames / 2);
  EXPECT_TRUE(RunEventCommandList(system, &run));
  EXPECT_EQ(run.index, 1) << "waits on the open window";
  EXPECT_EQ(std::string(window_->text), "Advance");
  Frames(kShownFrames - kShownFrames / 2);
  EXPECT_TRUE(RunEventCommandList(system, &run));
  EXPECT_EQ(run.index, 2);
  EXPECT_EQ(std::string(window_->text), "Hold the gate");
  EXPECT_EQ(window_->windowSelector, 4);
  EXPECT_TRUE(IsBattleMessageWindowBusy(window_));
}

// The event scene command that closes the message window takes the line
// away at once, so the script no longer waits on it; one that keeps it
// leaves the window showing.
TEST_F(EventMessageWindowTest, TheEventSceneCommandClosesTheWindowWhenAsked) {
  for (const int32_t close : {0, 1}) {
    SCOPED_TRACE(close);
    Run({0, 0});
    Frames(20);
    Run({2000, 5, close});
    EXPECT_EQ(IsBattleMessageWindowBusy(window_), close == 0);
    EXPECT_EQ(Talk()->state, close != 0 ? SUBTITLE_HIDDEN : SUBTITLE_SHOWN);
    CloseBattleMessageWindow(window_);
  }
}

// The battle's talk operations draw a talk-line window's message line:
// the line's frame stands where the window stands, for the window's side
// only.
TEST_F(EventMessageWindowTest, TheBattlesTalkOperationsDrawTheLineInItsWindow) {
  HudServices hud;
  InstallBattleTalkServices(hud);
  ASSERT_NE(hud.talk.drawMessageWindow, nullptr);
  Run({0, 0});
  Frames(10);
  ASSERT_EQ(Talk()->state, SUBTITLE_SHOWN);
  window_->frame.x0 = -1.0f;
  hud.talk.drawMessageWindow(1);
  EXPECT_FLOAT_EQ(window_->frame.x0, -1.0f) << "side 1's window does not show it";
  hud.talk.drawMessageWindow(0);
  EXPECT_FLOAT_EQ(window_->frame.x0, 68.0f) << "a shown window stands 68 in";
  EXPECT_GT(window_->frame.x1, window_->frame.x0);
}

// Without a HUD the message lines go nowhere and nothing waits on them.
TEST(EventMessageWithoutHudTest, WithoutAHudNothingShowsAndNothingWaits) {
  ScopedBattleData battle;
  BattleEventFixture events;
  ASSERT_EQ(GetHudObjectTable(), nullptr);
  InstallSceneEventServices();
  const EventWords command = {0, 0};
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(command.data());
  EXPECT_NE(ExecuteEventCommand(events.system(), 0, bytes, bytes + command.size() * 4), nullptr);
  EXPECT_FALSE(IsEventPaused(*events.system()));
  RestoreSceneEventServices();
}

}  // namespace
