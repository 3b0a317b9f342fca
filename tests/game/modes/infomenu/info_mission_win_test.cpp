// The mission command: which missions its panel lists and in what order,
// their time figures and status, the battle's missions as the panel reads
// them, the member bonus rule, and the command's opening, closing and
// input.

#include "game/modes/infomenu/info_mission_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/core/pad_state_block.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/battle_hud_support.h"
#include "game/battle/mode/game_mode_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/modes/infomenu/info_menu_state.h"
#include "game/ui/window.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// Builds an entry that passes the panel's listing checks: kind 0, panel state 2 and phase 1, so
// the cases differ by time alone. Times count frames at 60 a second, so Running(3600) stands for
// one minute.
MissionPanelEntry Running(int32_t time) { return {0, 2, 1, time}; }

// The array sits in a struct so that a table case can fill it with braces. Entries written as {}
// are zeroed, and state 0 counts as empty.
struct Missions {
  MissionPanelEntry entries[kMissionPanelSlots];
};

// Joins the three parts with bars so that one string comparison checks them together, as in
// 01|01|01.
std::string Figures(const MissionTimeFigures& f) {
  return std::string(f.minutes) + "|" + f.seconds + "|" + f.hundredths;
}

TEST(MissionPanel, ListsStartedVisibleMissionsByAscendingTime) {
  struct Case {
    const char* name;
    Missions missions;
    int32_t count;
    int32_t slots[kMissionPanelSlots];
  };
  // The expected slots hold entry indices in display order, and unused places hold 4, one past the
  // last index. In the second case each entry fails a single check: state 1, state 0, phase 0,
  // then kind 32. In the third the times 300, 600 and 900 belong to entries 2, 3 and 0, which
  // gives 2, 3, 0, 4.
  const Case cases[] = {
      {"shorter time first", {{Running(3600), Running(600), {}, {}}}, 2, {1, 0, 4, 4}},
      {"hidden, empty, not started and invalid are left out",
       {{{0, 1, 1, 10}, {0, 0, 1, 10}, {0, 2, 0, 10}, {32, 2, 1, 10}}},
       0,
       {4, 4, 4, 4}},
      {"finished missions stay listed", {{{3, 3, 2, 900}, {}, {5, 4, 2, 300}, Running(600)}}, 3, {2, 3, 0, 4}},
      {"all four", {{Running(4), Running(3), Running(2), Running(1)}}, 4, {3, 2, 1, 0}},
  };
  for (const Case& c : cases) {
    CMissionInfoDetail panel;
    panel.CollectActiveMissions(c.missions.entries);
    EXPECT_EQ(panel.count, c.count) << c.name;
    for (int32_t i = 0; i < kMissionPanelSlots; ++i) EXPECT_EQ(panel.slots[i], c.slots[i]) << c.name << " slot " << i;
  }
}

// A true result means that the first slot belongs after the second. Entry 1 has the smaller time,
// 1 against 50, yet sorts last, because its kind of -1 makes it invalid before times are compared.
// The empty slot index is treated the same way.
TEST(MissionPanel, AnInvalidSlotSortsLast) {
  Missions m{{Running(50), {-1, 2, 1, 1}, {}, {}}};
  EXPECT_FALSE(CompareMissionTime(m.entries, 0, 1));
  EXPECT_TRUE(CompareMissionTime(m.entries, 1, 0));
  EXPECT_TRUE(CompareMissionTime(m.entries, kMissionSlotEmpty, 0));
}

// Status 0 is running, 1 achieved, 2 failed and -1 none of these. Panel states 2, 3 and 4 lead to
// them in that order, and the last entry shows that state 3 with phase 1 gives no status. Index 4
// lies past the last entry.
TEST(MissionPanel, StatusFollowsStateAndPhase) {
  const Missions m{{{0, 2, 1, 0}, {0, 3, 2, 0}, {0, 4, 2, 0}, {0, 3, 1, 0}}};
  EXPECT_EQ(GetMissionStatus(m.entries, 0), 0);
  EXPECT_EQ(GetMissionStatus(m.entries, 1), 1);
  EXPECT_EQ(GetMissionStatus(m.entries, 2), 2);
  EXPECT_EQ(GetMissionStatus(m.entries, 3), -1) << "state 3 must have ended";
  EXPECT_EQ(GetMissionStatus(m.entries, 4), -1);
  const Missions invalid{{{40, 2, 1, 0}, {}, {}, {}}};
  EXPECT_EQ(GetMissionStatus(invalid.entries, 0), -1);
}

// The last figure is the leftover frames turned into hundredths and rounded down. 359999 frames
// are 99 minutes, 59 seconds and 59 frames, and 59 * 100 / 60 gives 98. One frame more makes 100
// minutes, which no longer fits two digits, so dashes are shown, as for a negative time or an
// invalid kind.
TEST(MissionPanel, TimeFigures) {
  EXPECT_EQ(Figures(FormatMissionTime(Running(359999))), "99|59|98") << "minutes capped at 99";
  EXPECT_EQ(Figures(FormatMissionTime(Running(360000))), "--|--|--");
  EXPECT_EQ(Figures(FormatMissionTime(Running(3661))), "01|01|01");
  EXPECT_EQ(Figures(FormatMissionTime(Running(0))), "00|00|00");
  EXPECT_EQ(Figures(FormatMissionTime(Running(-1))), "--|--|--");
  EXPECT_EQ(Figures(FormatMissionTime({-1, 2, 1, 60})), "--|--|--");
}

// Both heights fit a base of 108 plus 70 for each listed row: 108 + 70 is 178, and 108 + 4 * 70 is
// 388.
TEST(MissionPanel, FrameGrowsByRow) {
  CMissionInfoDetail panel;
  const Missions one{{Running(1), {}, {}, {}}};
  panel.CollectActiveMissions(one.entries);
  EXPECT_EQ(panel.FrameHeight(), 178.0f);
  const Missions four{{Running(1), Running(2), Running(3), Running(4)}};
  panel.CollectActiveMissions(four.entries);
  EXPECT_EQ(panel.FrameHeight(), 388.0f);
}

// The battle numbers its states differently from the panel: battle states 0, 1 and 2 become the
// statuses running, achieved and failed, while raw panel entries use 2, 3 and 4 for these. Limits
// are in seconds and become frames, so 5 is read as 300.
TEST(MissionPanel, ReadsTheBattlesMissions) {
  ScopedBattleData data;
  BattleMissionEntry* missions = data->map.missions;
  missions[0].kind = 3;
  missions[0].state = 2;  // failed
  missions[0].timeLimit = 10;
  missions[1].kind = 7;
  missions[1].state = 0;  // running
  missions[1].timeLimit = 5;
  missions[2].kind = 1;
  missions[2].state = 1;  // achieved
  missions[2].timeLimit = 120;
  missions[3].kind = -1;
  MissionPanelEntry read[kMissionPanelSlots];
  ReadBattleMissions(read);
  EXPECT_EQ(GetMissionStatus(read, 0), 2);
  EXPECT_EQ(GetMissionStatus(read, 1), 0);
  EXPECT_EQ(GetMissionStatus(read, 2), 1);
  EXPECT_FALSE(IsMissionEntryValid(read[3]));
  EXPECT_EQ(read[1].time, 300);

  CMissionInfoDetail panel;
  // Without an argument the panel reads the battle data itself. The limits become 600, 300 and
  // 7200 frames, hence the order 1, 0, 2, and entry 3 is dropped for its kind of -1.
  panel.CollectActiveMissions();
  ASSERT_EQ(panel.count, 3);
  EXPECT_EQ(panel.slots[0], 1);
  EXPECT_EQ(panel.slots[1], 0);
  EXPECT_EQ(panel.slots[2], 2);

  // This many seconds times 60 does not fit in 32 bits. A wrapped product could turn negative or
  // small and sort the mission wrongly, so the time has to stop at INT32_MAX, which then shows as
  // dashes.
  missions[0].timeLimit = INT32_MAX;
  ReadBattleMissions(read);
  EXPECT_EQ(read[0].time, INT32_MAX) << "a huge limit is capped, not wrapped";
  EXPECT_EQ(Figures(FormatMissionTime(read[0])), "--|--|--");
}

// Reading from the battle is stricter than the range check on a raw kind: 31 is refused here,
// although GetMissionText still accepts it. The last accepted kind is kBattleMissionKinds - 1.
TEST(MissionPanel, AKindThatNamesNoMissionIsNotListed) {
  BattleMissionEntry entry{};
  entry.state = 0;  // running
  entry.timeLimit = 30;
  for (int32_t kind : {kBattleMissionKinds, 31, -1}) {
    entry.kind = kind;
    EXPECT_FALSE(IsMissionEntryValid(ReadMissionPanelEntry(entry))) << kind;
  }
  entry.kind = kBattleMissionKinds - 1;
  EXPECT_TRUE(IsMissionEntryValid(ReadMissionPanelEntry(entry)));
}

TEST(MissionPanel, NoBattleDataListsNothing) {
  ScopedBattleData data;
  // The block is taken away just for the collection and put back before data leaves its scope, so
  // the scoped object ends with the block it began with.
  SetBattleDataBlock(nullptr);
  CMissionInfoDetail panel;
  panel.CollectActiveMissions();
  EXPECT_EQ(panel.count, 0);
  SetBattleDataBlock(data.get());
}

// The mission templates stand in: each text names the entry it was asked
// for, and the asked entries are remembered in order.
struct MissionTextAsks {
  int32_t asked[8] = {};
  int32_t count = 0;
  bool compose = true;
};
// The service is a plain function pointer with no context argument, so the composer reaches the
// running test's record through this pointer. SetUp fills it, and TearDown clears it before asks_
// is destroyed.
MissionTextAsks* gMissionTextAsks = nullptr;

bool ComposeMissionTextForTest(int32_t mission, char* out, int32_t size) {
  MissionTextAsks* asks = gMissionTextAsks;
  if (asks == nullptr) return false;
  // Requests beyond the eighth are still answered but not recorded, which keeps the index inside
  // the array.
  if (asks->count < 8) asks->asked[asks->count++] = mission;
  if (!asks->compose) {
    // A composer that fails may leave half a text behind.
    if (size > 1) out[0] = 'x';
    return false;
  }
  // snprintf cuts the text to size and terminates it, and a cut text still counts as composed.
  std::snprintf(out, static_cast<size_t>(size), "mission %d", static_cast<int>(mission));
  return true;
}

class MissionTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    services_->composeMissionText = &ComposeMissionTextForTest;
    gMissionTextAsks = &asks_;
  }
  void TearDown() override { gMissionTextAsks = nullptr; }

  ScopedServices<&GetGameModeServices, &InstallGameModeServices> services_;
  ScopedBattleData data_;
  MissionTextAsks asks_;
};

// Each case gives all four entries the same kind, so missions 4 and -1 are refused for their index
// alone. Kinds 0 and 31 are the accepted ends, with -1 and 32 just outside. In the last case the
// composer writes an x and fails, and the caller must still get an empty text.
TEST_F(MissionTextTest, ComposedOnlyForAValidEntry) {
  struct Case {
    int32_t mission;
    int32_t kind;
    bool compose;
    bool expected;
    const char* text;
  };
  const Case cases[] = {
      {0, 0, true, true, "mission 0"},   {3, 31, true, true, "mission 3"}, {1, 32, true, false, ""},
      {2, -1, true, false, ""},          {4, 0, true, false, ""},          {-1, 0, true, false, ""},
      {1, 5, false, false, ""},
  };
  for (const Case& c : cases) {
    for (BattleMissionEntry& entry : data_->map.missions) entry.kind = c.kind;
    asks_.compose = c.compose;
    // The old content proves that a refusal empties the buffer and does not merely leave it alone.
    char text[32] = "stale";
    EXPECT_EQ(GetMissionText(c.mission, text, sizeof text), c.expected) << "mission " << c.mission;
    EXPECT_STREQ(text, c.text) << "mission " << c.mission << " kind " << c.kind;
  }
}

TEST_F(MissionTextTest, ALongTextEndsInsideItsRoom) {
  data_->map.missions[0].kind = 1;
  // Room for five characters and the terminator, so "mission 0" ends as "missi".
  char text[6];
  ASSERT_TRUE(GetMissionText(0, text, sizeof text));
  EXPECT_STREQ(text, "missi");
  EXPECT_FALSE(GetMissionText(0, nullptr, 8));
  EXPECT_FALSE(GetMissionText(0, text, 0));
}

TEST_F(MissionTextTest, NoBattleDataGivesNoText) {
  data_->map.missions[0].kind = 1;
  SetBattleDataBlock(nullptr);
  char text[16] = "stale";
  EXPECT_FALSE(GetMissionText(0, text, sizeof text));
  EXPECT_STREQ(text, "");
  // The composer is not even asked when there is no battle data.
  EXPECT_EQ(asks_.count, 0);
  SetBattleDataBlock(data_.get());
}

TEST_F(MissionTextTest, ThePanelAsksForEachShownMissionInTimeOrder) {
  // Entry 2 runs out first, then entry 0; entry 1 is hidden and not shown.
  const int32_t limits[4] = {90, 10, 30, 0};
  const int32_t states[4] = {0, 0, 0, -1};
  for (int32_t i = 0; i < 4; ++i) {
    data_->map.missions[i].kind = i == 3 ? -1 : 3;
    data_->map.missions[i].state = states[i];
    data_->map.missions[i].timeLimit = limits[i];
  }
  // Entry 1 is running and has the shortest limit, 10, so it would be asked for first if its kind
  // were in range.
  data_->map.missions[1].kind = 40;
  CMissionInfoDetail panel;
  panel.OpenPanel(1, 1);
  ASSERT_EQ(panel.count, 2);
  // Opening collects the missions and fixes their order in slots; the texts are asked for in this
  // later step.
  panel.Prepare();
  ASSERT_EQ(asks_.count, 2);
  EXPECT_EQ(asks_.asked[0], 2);
  EXPECT_EQ(asks_.asked[1], 0);
}

// 7200 frames are two minutes and still count; 7201 is the first frame past them, where bonus 5
// goes from 0 to 2. Bonus 4 has no such limit, and 9 and -1 are outside the range. The frame
// counter is shared state, so its old value is put back at the end.
TEST(MemberBonus, LateBonusEndsAfterTwoMinutes) {
  GameModeState* state = InitGameModeState();
  ASSERT_NE(state, nullptr);
  const uint32_t before = state->frameCounter.load();
  state->frameCounter.store(7200);
  EXPECT_EQ(GetMemberBonusStatus(5), 0);
  state->frameCounter.store(7201);
  EXPECT_EQ(GetMemberBonusStatus(5), 2);
  EXPECT_EQ(GetMemberBonusStatus(4), 0);
  EXPECT_EQ(GetMemberBonusStatus(9), -1);
  EXPECT_EQ(GetMemberBonusStatus(-1), -1);
  state->frameCounter.store(before);
}

// The callback counts how often the window hands control back to its owner. data_ is declared
// before window_, so the battle data is destroyed after the window.
class InfoMissionWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.SetUp();
    SetWindowCallback(&window_, &returns_, [](void* count) { ++*static_cast<int32_t*>(count); });
  }
  // Holds the bits on pad 0 for a single Input call and then clears them, so that a later call
  // does not see the same press. The pad block must already exist.
  bool Press(uint32_t bits) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[0].pressed = bits;
    const bool taken = window_.Input();
    pads->pads[0].pressed = 0;
    return taken;
  }

  ScopedBattleData data_;
  CInfoMissionWin window_;
  int32_t returns_ = 0;
};

// The window and its three panels form one linked chain: window, member bonus, base info,
// missions.
TEST_F(InfoMissionWinTest, SetUpPlacesAndChainsThePanels) {
  EXPECT_EQ(window_.menuState, kSubMenuClosed);
  EXPECT_EQ(window_.next, &window_.memberBonus);
  EXPECT_EQ(window_.memberBonus.next, &window_.baseInfo);
  EXPECT_EQ(window_.baseInfo.next, &window_.missions);
  EXPECT_EQ(window_.missions.x, 574.0f);
  EXPECT_EQ(window_.baseInfo.y, 438.0f);
  for (CInfoMissionPanel* panel :
       {static_cast<CInfoMissionPanel*>(&window_.memberBonus), static_cast<CInfoMissionPanel*>(&window_.baseInfo),
        static_cast<CInfoMissionPanel*>(&window_.missions)}) {
    EXPECT_EQ(panel->state, kWindowClosed);
  }
}

// The first argument of Open is 1 to open and 0 to close, and a second argument of 1 skips the
// motion. Without it the menu state must stay at opening or closing until the panels have
// finished, so one Update is not enough.
TEST_F(InfoMissionWinTest, OpeningWaitsForThePanelsAndClosingToo) {
  window_.memberBonus.slots[1] = 2;
  window_.Open(1, 0, 0);
  EXPECT_EQ(window_.menuState, kSubMenuOpening);
  EXPECT_EQ(window_.missions.state, kWindowOpening);
  EXPECT_EQ(window_.missions.motion, 4);
  EXPECT_EQ(window_.memberBonus.motion, 2);
  EXPECT_EQ(window_.memberBonus.slots[1], kMemberBonusEmpty) << "opening empties the bonuses";
  EXPECT_TRUE(window_.IsInTransition());
  window_.Update();
  EXPECT_EQ(window_.menuState, kSubMenuOpening);
  // The bound of 20 frames makes a motion that does not finish fail the check below instead of
  // hanging the test.
  for (int32_t frame = 0; frame < 20 && window_.menuState != kSubMenuOpen; ++frame) {
    window_.Update();
    window_.Draw();
  }
  EXPECT_EQ(window_.menuState, kSubMenuOpen);
  EXPECT_FALSE(window_.IsInTransition());

  window_.Open(1, 0, 0);
  EXPECT_EQ(window_.menuState, kSubMenuOpen) << "a repeated opening does nothing";
  window_.Open(0, 0, 0);
  EXPECT_EQ(window_.menuState, kSubMenuClosing);
  EXPECT_EQ(window_.missions.motion, 5);
  for (int32_t frame = 0; frame < 20 && window_.menuState != kSubMenuClosed; ++frame) {
    window_.Update();
    window_.Draw();
  }
  EXPECT_EQ(window_.menuState, kSubMenuClosed);
}

TEST_F(InfoMissionWinTest, ImmediateOpeningAndClosing) {
  window_.Open(1, 1, 0);
  EXPECT_EQ(window_.menuState, kSubMenuOpen);
  EXPECT_EQ(window_.baseInfo.state, kWindowOpen);
  EXPECT_FALSE(window_.IsInTransition());
  window_.Open(0, 1, 0);
  EXPECT_EQ(window_.menuState, kSubMenuClosed);
  EXPECT_EQ(window_.baseInfo.state, kWindowClosed);
}

// The first pass interrupts an opening, the second a closing that starts from a fully open window.
// Both must end closed at once, panels included.
TEST_F(InfoMissionWinTest, ACloseAtOnceDuringAnOpeningOrClosingTakesThePanelsDown) {
  for (const bool closingFirst : {false, true}) {
    window_.Open(1, closingFirst ? 1 : 0, 0);
    if (closingFirst) window_.Open(0, 0, 0);
    ASSERT_EQ(window_.menuState, closingFirst ? kSubMenuClosing : kSubMenuOpening);
    // The menu's forced close.
    window_.Open(0, 1, 0);
    EXPECT_EQ(window_.menuState, kSubMenuClosed) << closingFirst;
    EXPECT_EQ(window_.missions.state, kWindowClosed) << closingFirst;
    EXPECT_FALSE(window_.IsInTransition()) << closingFirst;
    // Further updates must not let a leftover motion bring the panels or the menu state back.
    for (int32_t frame = 0; frame < 20; ++frame) window_.Update();
    EXPECT_EQ(window_.menuState, kSubMenuClosed) << closingFirst;
    EXPECT_EQ(window_.baseInfo.state, kWindowClosed) << closingFirst;
  }
}

TEST_F(InfoMissionWinTest, CancelGoesBackAndThePauseButtonLeavesTheMenu) {
  ScopedProgramHeap heap{4u << 20};
  ASSERT_TRUE(heap.ok());
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  // Press fills pad 0, so the menu's player is set to match.
  GetInfoMenuState().player = 0;
  window_.Open(1, 1, 0);
  EXPECT_FALSE(Press(0));
  EXPECT_TRUE(Press(GetButtonMaskB(GetPadStateBlock())));
  EXPECT_EQ(returns_, 1);
  EXPECT_EQ(window_.closeAll, 0);
  // Bit 0x8 is the pause button. Like cancel it calls the owner back, but it also sets closeAll,
  // which tells the two apart.
  EXPECT_TRUE(Press(0x8));
  EXPECT_EQ(returns_, 2);
  EXPECT_EQ(window_.closeAll, 1);
  DestroyPadStateBlock();
}

TEST_F(InfoMissionWinTest, ThePauseButtonOnlyGoesBackBeforeTheBattleBegins) {
  ScopedProgramHeap heap{4u << 20};
  ASSERT_TRUE(heap.ok());
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  GetInfoMenuState().player = 0;
  window_.Open(1, 1, 0);
  GameModeState* modes = InitGameModeState();
  ASSERT_NE(modes, nullptr);
  // The mode flags outlive this test, so they are saved here and restored right after the press.
  const uint32_t before = modes->flagsA.load();
  // The menu must not be left that way in the preparation phase.
  modes->flagsA.store(kModePreparation);
  EXPECT_TRUE(Press(0x8));
  modes->flagsA.store(before);
  EXPECT_EQ(returns_, 1);
  EXPECT_EQ(window_.closeAll, 0);
  DestroyPadStateBlock();
}

// Only the three statuses have an icon; -1 (invalid) and anything else
// hide it, even over an icon shown before.
TEST(MissionPanel, StatusIconShowsOnlyTheThreeStatuses) {
  struct Case {
    int32_t status;
    bool shown;
  } const cases[] = {{-1, false}, {0, true}, {1, true}, {2, true}, {3, false}, {9, false}};
  for (const Case& c : cases) {
    CPrimSprt icon;
    // Shows the icon at another position first, so that a hidden icon or the new coordinates can
    // only come from the second call.
    DrawMissionStatusIcon(&icon, 0, 10.0f, 20.0f);
    ASSERT_FALSE(icon.IsHidden());
    DrawMissionStatusIcon(&icon, c.status, 474.0f, 90.0f);
    EXPECT_EQ(!icon.IsHidden(), c.shown) << "status " << c.status;
    if (c.shown) {
      EXPECT_FLOAT_EQ(icon.x0, 474.0f) << "status " << c.status;
      EXPECT_FLOAT_EQ(icon.y0, 90.0f) << "status " << c.status;
    }
  }
  // A null icon is accepted; the call just has to return.
  DrawMissionStatusIcon(nullptr, 0, 0.0f, 0.0f);
}

TEST_F(InfoMissionWinTest, DrawingWithoutResourcesIsSafe) {
  data_->map.missions[0].kind = 2;
  data_->map.missions[0].state = 0;
  data_->map.missions[0].timeLimit = 30;
  window_.memberBonus.slots[0] = 5;
  window_.Open(1, 1, 0);
  // Opening empties the bonus slots, so the bonus set above is gone and has to be entered again
  // for the draw to meet one.
  window_.memberBonus.slots[0] = 5;
  window_.Draw();
  EXPECT_EQ(window_.missions.count, 1);
  EXPECT_FALSE(window_.missions.rows[0].icon.IsHidden()) << "a running mission shows its icon";
  // Rows past the count must be hidden, or they could show a mission that is not listed.
  EXPECT_TRUE(window_.missions.rows[1].text.IsHidden());
}

}  // namespace
