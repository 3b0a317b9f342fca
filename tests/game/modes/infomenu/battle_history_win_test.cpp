// The battle history page: the log listed newest first and padded to a
// page, the cursor kept on its entry when the log grows, the blink of the
// selected entry, the line texts, and the way the battle information
// command switches to the page and back.

#include "game/modes/infomenu/battle_history_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/battle/hud/battle_map_window.h"
#include "game/battle/hud/hud_object_table.h"
#include "game/battle/hud/info_map_history_marks.h"
#include "game/battle/mode/battle_data_block.h"
#include "game/battle/mode/game_mode_services.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/modes/infomenu/info_com_battle.h"
#include "game/modes/infomenu/info_mission_win.h"
#include "game/modes/infomenu/list_input_step.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_element.h"
#include "game/ui/text_arena.h"
#include "tests/support/scoped_battle_data.h"
#include "tests/support/scoped_hud_parts.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// The expansion writes "row <row>".
bool ExpandRow(const BattleMessageLogEntry& entry, char* out, int32_t size) {
  std::snprintf(out, static_cast<size_t>(size), "row %d", entry.row);
  return true;
}

class BattleHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    InitGameModeState();
    ASSERT_TRUE(SetFrameRate(1));
    ASSERT_TRUE(CreateTextArena());
    ASSERT_TRUE(Create2DDrawList());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    services_->expandLoggedMessage = &ExpandRow;
    pool_.resize(kInfoMenuSharedStart + 256);
    SetListElementPool(pool_.data(), static_cast<uint32_t>(pool_.size()));
    ResetBattleMessageLog(&data_->messageLog);
  }
  void TearDown() override {
    DestroyPadStateBlock();
    ResetInfoMenuShared();
    DestroyDrawList();
    ReleaseTextArena();
    GetGameModeState()->flagsA.store(0);
  }
  // Adds an entry of row `row` at time `time` as the battle does.
  void Log(int32_t row, uint32_t time) {
    BattleMessageLog& log = data_->messageLog;
    BattleMessageLogEntry& entry = log.entries[log.next];
    entry.row = row;
    entry.time = time;
    log.next = (log.next + 1) % kBattleMessageLogEntries;
  }
  // The page set up and open at once.
  void OpenPage() {
    page_.state = kWindowClosed;
    page_.SetUp();
    page_.Open(1, 1, 0);
  }
  // One frame of the page.
  void Frame() {
    page_.Update();
    page_.Draw();
  }
  const HistoryDisplayRecord& Line(uint32_t i) const {
    return *static_cast<const HistoryDisplayRecord*>(page_.list.items[i].visible);
  }
  bool Press(int32_t pad, uint32_t bits, CUIWindow* window) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[pad].pressed = bits;
    const bool taken = window->Input();
    pads->pads[pad].pressed = 0;
    return taken;
  }

  // Room for the HUD's parts, whose map window takes the pages' layouts.
  ScopedProgramHeap heap_{48u << 20};
  ScopedBattleData data_;
  ScopedServices<&GetGameModeServices, &InstallGameModeServices> services_;
  std::vector<CListElement> pool_;
  CBattleHistoryListWin page_;
};

TEST_F(BattleHistoryTest, ThreeEntriesComeNewestFirstOverFourEmptyLines) {
  Log(10, 60);
  Log(11, 120);
  Log(12, 180);
  OpenPage();
  Frame();
  ASSERT_EQ(page_.list.visibleCount, 7u);
  EXPECT_STREQ(Line(0).text, "row 12");
  EXPECT_EQ(Line(0).time, 180u);
  EXPECT_STREQ(Line(1).text, "row 11");
  EXPECT_STREQ(Line(2).text, "row 10");
  for (uint32_t i = 3; i < 7; ++i) {
    EXPECT_EQ(Line(i).slot, -1) << i;
    EXPECT_STREQ(Line(i).text, "") << i;
  }
  // The filler lines draw no time; the entries do.
  EXPECT_FALSE(page_.lines[0].time.IsHidden());
  EXPECT_FALSE(page_.lines[0].text.IsHidden());
  EXPECT_TRUE(page_.lines[4].time.IsHidden());
  EXPECT_TRUE(page_.lines[4].text.IsHidden());
}

TEST_F(BattleHistoryTest, AnEmptyLogShowsSevenEmptyLinesAndAFullOneAllSixtyFour) {
  OpenPage();
  Frame();
  EXPECT_EQ(page_.list.visibleCount, 7u);
  EXPECT_EQ(Line(0).slot, -1);
  // Without a battle data block the page shows an empty log.
  {
    ScopedBattleData none;
    SetBattleDataBlock(nullptr);
    Frame();
    EXPECT_EQ(page_.list.visibleCount, 7u);
  }

  for (int32_t i = 0; i < 70; ++i) Log(i % 100, static_cast<uint32_t>(i));
  Frame();
  ASSERT_EQ(page_.list.visibleCount, 64u);
  EXPECT_STREQ(Line(0).text, "row 69");
  EXPECT_STREQ(Line(63).text, "row 6") << "the oldest last";
  EXPECT_EQ(Line(63).slot, data_->messageLog.next) << "the head slot is the next overwritten";
}

TEST_F(BattleHistoryTest, TheCursorStaysOnItsEntryWhenTheLogGrows) {
  for (int32_t i = 0; i < 20; ++i) Log(i, static_cast<uint32_t>(i));
  OpenPage();
  Frame();
  ListSetCursor(&page_.list, 2);
  ASSERT_STREQ(Line(2).text, "row 17");
  Log(50, 100);
  Frame();
  EXPECT_EQ(page_.list.cursor, 3u);
  EXPECT_EQ(page_.list.top, 0u) << "still within the first page";
  // Far down the list: the top follows just enough to keep it shown.
  ListSetCursor(&page_.list, 10);
  ListSetTop(&page_.list, 4);
  for (int32_t i = 0; i < 3; ++i) Log(60 + i, 200);
  Frame();
  EXPECT_EQ(page_.list.cursor, 13u);
  EXPECT_EQ(page_.list.top, 7u);
  // The entry gone: the cursor is clamped to the last line.
  ListSetCursor(&page_.list, 20);
  ResetBattleMessageLog(&data_->messageLog);
  Log(1, 1);
  Frame();
  EXPECT_EQ(page_.list.visibleCount, 7u);
  EXPECT_EQ(page_.list.cursor, 6u);
  EXPECT_EQ(page_.list.top, 0u);
}

TEST_F(BattleHistoryTest, AnotherEntryRestartsTheBlinkAndTheSameOneKeepsItsCycle) {
  Log(1, 10);
  Log(2, 20);
  OpenPage();
  Frame();
  EXPECT_EQ(page_.blink, 59) << "restarted at 0, then one tick down";
  EXPECT_EQ(page_.selected, &Line(0));
  Frame();
  Frame();
  EXPECT_EQ(page_.blink, 57);
  ListSetCursor(&page_.list, 1);
  Frame();
  EXPECT_EQ(page_.blink, 59);
  EXPECT_EQ(page_.selected, &Line(1));
  for (int32_t i = 0; i < 59; ++i) Frame();
  EXPECT_EQ(page_.blink, 0) << "a cycle of 60 ticks";
  Frame();
  EXPECT_EQ(page_.blink, 59);
}

TEST_F(BattleHistoryTest, TimesShowMinutesSecondsAndHundredthsUntilOneHundredMinutes) {
  struct Case {
    int64_t time;
    const char* minutes;
    const char* seconds;
    const char* hundredths;
  } cases[] = {
      {0, "00", "00", "00"},
      {359999, "99", "59", "98"},
      {360000, "--", "--", "--"},
      {int64_t{0xFFFFFFFFu}, "--", "--", "--"},
      {-1, "--", "--", "--"},
  };
  for (const Case& c : cases) {
    const MissionTimeFigures figures = FormatTimeFigures(c.time);
    EXPECT_STREQ(figures.minutes, c.minutes) << c.time;
    EXPECT_STREQ(figures.seconds, c.seconds) << c.time;
    EXPECT_STREQ(figures.hundredths, c.hundredths) << c.time;
  }
}

TEST_F(BattleHistoryTest, CancelAndThePauseButtonCallBackTheSecondWithCloseAll) {
  int32_t calls = 0;
  SetWindowCallback(&page_, &calls, [](void* count) { ++*static_cast<int32_t*>(count); });
  OpenPage();
  page_.PrepareHistoryPage(-1, 1);
  EXPECT_FALSE(Press(1, GetButtonMaskB(GetPadStateBlock()), &page_)) << "still opening";
  page_.Open(1, 1, 0);
  EXPECT_FALSE(Press(0, GetButtonMaskB(GetPadStateBlock()), &page_)) << "another pad";
  EXPECT_TRUE(Press(1, GetButtonMaskB(GetPadStateBlock()), &page_));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(page_.closeAll, 0);
  EXPECT_TRUE(Press(1, 0x8, &page_));
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(page_.closeAll, 1);
  // The combined pads: either pad's cancel.
  page_.PrepareHistoryPage(-1, kHistoryCombinedPads);
  EXPECT_EQ(page_.closeAll, 0);
  page_.Open(1, 1, 0);
  EXPECT_TRUE(Press(0, GetButtonMaskB(GetPadStateBlock()), &page_));
  EXPECT_EQ(calls, 3);
}

// The pad moves the cursor through the page before cancel is looked at:
// a held direction stops on the last line, a fresh press wraps, and the
// entry the cursor reaches restarts the map's blink.
TEST_F(BattleHistoryTest, TheCursorStepTakesThePadBeforeCancel) {
  int32_t calls = 0;
  SetWindowCallback(&page_, &calls, [](void* count) { ++*static_cast<int32_t*>(count); });
  Log(1, 10);
  Log(2, 20);
  Log(3, 30);
  OpenPage();
  Frame();
  Frame();
  ASSERT_EQ(page_.blink, 58);
  PadStateBlock* pads = GetPadStateBlock();
  const uint32_t cancel = GetButtonMaskB(pads);
  EXPECT_TRUE(Press(0, kListPadDown | cancel, &page_)) << "the combined pads: pad 0 moves";
  EXPECT_EQ(calls, 0) << "the move took the frame's input";
  EXPECT_EQ(page_.list.cursor, 1u);
  Frame();
  EXPECT_EQ(page_.selected, &Line(1));
  EXPECT_EQ(page_.blink, 59) << "another entry restarts the blink";

  // Held down runs to the last of the seven lines and stops there.
  for (int32_t i = 0; i < 10; ++i) {
    pads->pads[1].repeat = kListPadDown;
    page_.Input();
    pads->pads[1].repeat = 0;
    Frame();
  }
  EXPECT_EQ(page_.list.cursor, 6u);
  EXPECT_TRUE(Press(1, kListPadDown, &page_)) << "a fresh press wraps";
  EXPECT_EQ(page_.list.cursor, 0u);
  EXPECT_TRUE(Press(1, cancel, &page_));
  EXPECT_EQ(calls, 1);
}

// The entry under the cursor puts its markers and route points on the
// scene's battle map with the page's blink and hides the map's others.
TEST_F(BattleHistoryTest, TheSelectedEntrysMarksGoOnTheMap) {
  Log(1, 10);
  Log(2, 20);
  OpenPage();
  Frame();
  auto map = std::make_unique<CInfoMap>();
  HideHistoryMarks(map.get(), -1, -1);
  for (uint8_t& shown : map->history.markerShown) shown = 1;
  for (uint8_t& shown : map->history.routePointShown) shown = 1;
  HistoryDisplayRecord& newest = page_.list.records[0];
  newest.markers[0] = HistoryMarker{0, -1, 1000.0f, 2000.0f, 0};
  newest.markers[1] = HistoryMarker{1, -1, 3000.0f, 4000.0f, 1};
  for (int32_t l = 0; l < 3; ++l) newest.routePoints[l] = HistoryRoutePoint{1, 500.0f + 1000.0f * l, 500.0f};
  ASSERT_EQ(page_.blink, 59);
  page_.StepSelectedEntry(1, map.get());
  for (int32_t k = 0; k < kMapArmyMarkers; ++k) EXPECT_EQ(map->history.markerShown[k], k < 2 ? 1 : 0) << k;
  for (int32_t l = 0; l < kMapUnitMarkers; ++l) EXPECT_EQ(map->history.routePointShown[l], l < 3 ? 1 : 0) << l;
  EXPECT_EQ(map->history.markers.slots[1].emphasis, 1);
  EXPECT_EQ(map->history.routePoints.slots[0].boxCount, 2) << "placed at the blink before its step (59)";
  EXPECT_EQ(page_.blink, 58);

  // An entry without marks clears the map; its blink starts at 0, so the
  // pulses stay off for the first frame.
  ListSetCursor(&page_.list, 1);
  page_.StepSelectedEntry(1, map.get());
  for (uint8_t shown : map->history.markerShown) EXPECT_EQ(shown, 0);
  for (uint8_t shown : map->history.routePointShown) EXPECT_EQ(shown, 0);
  EXPECT_EQ(page_.blink, 59);
  page_.StepSelectedEntry(1, nullptr);
  EXPECT_EQ(page_.blink, 58) << "without a map the blink still runs";
}

class BattleHistoryCommandTest : public BattleHistoryTest {
 protected:
  void SetUp() override {
    BattleHistoryTest::SetUp();
    command_.padWords[0] = 0;
    command_.padWords[1] = 0;
    command_.SetUp();
    SetWindowCallback(&command_, &returns_, [](void* count) { ++*static_cast<int32_t*>(count); });
  }
  void CommandFrames(int32_t n) {
    for (int32_t i = 0; i < n; ++i) {
      command_.Update();
      command_.Draw();
    }
  }

  CInfoComBattle command_;
  int32_t returns_ = 0;
};

TEST_F(BattleHistoryCommandTest, TheHistoryButtonSwitchesToThePageAndCancelComesBack) {
  Log(3, 30);
  command_.Open(1, 1, 0);
  ASSERT_TRUE(command_.list.IsShown());
  CInfoComBattle::OnListEvent(&command_, 3);
  EXPECT_EQ(command_.history.state, kWindowOpening);
  CommandFrames(12);
  ASSERT_EQ(command_.history.state, kWindowOpen);
  // The situation page stepped back while the page opened.
  EXPECT_FALSE(command_.list.IsShown());
  EXPECT_FALSE(command_.condition.IsShown());
  EXPECT_FALSE(command_.explain.IsShown());
  EXPECT_STREQ(static_cast<const HistoryDisplayRecord*>(ListCurrentRecord(&command_.history.list))->text, "row 3");
  // Cancel on the page goes back to the situation page, not out.
  EXPECT_TRUE(Press(0, GetButtonMaskB(GetPadStateBlock()), &command_));
  EXPECT_EQ(returns_, 0);
  EXPECT_EQ(command_.history.state, kWindowClosing);
  EXPECT_TRUE(command_.list.IsShown());
  EXPECT_TRUE(command_.condition.IsShown());
  EXPECT_TRUE(command_.explain.IsShown());
  CommandFrames(8);
  EXPECT_EQ(command_.history.state, kWindowClosed);
  // Now cancel leaves the command.
  EXPECT_TRUE(Press(0, GetButtonMaskB(GetPadStateBlock()), &command_));
  EXPECT_EQ(returns_, 1);
}

TEST_F(BattleHistoryCommandTest, OpenedForTheHistoryOnlyCancelClosesTheCommand) {
  command_.windowMode = 1;
  command_.Open(1, 1, 0);
  EXPECT_EQ(command_.history.state, kWindowOpen);
  EXPECT_FALSE(command_.list.IsShown());
  EXPECT_TRUE(Press(0, GetButtonMaskB(GetPadStateBlock()), &command_));
  EXPECT_EQ(returns_, 1);
  EXPECT_EQ(command_.closeAll, 0);
  EXPECT_FALSE(command_.list.IsShown());
  command_.Open(0, 0, 0);
  EXPECT_EQ(command_.history.state, kWindowClosing);
}

TEST_F(BattleHistoryCommandTest, ThePauseButtonOnThePageLeavesTheWholeMenu) {
  command_.Open(1, 1, 0);
  CInfoComBattle::OnListEvent(&command_, 3);
  command_.history.Open(1, 1, 0);
  EXPECT_TRUE(Press(0, 0x8, &command_));
  EXPECT_EQ(returns_, 1);
  EXPECT_EQ(command_.closeAll, 1);
  EXPECT_EQ(command_.history.state, kWindowClosed);
}

// The scene's battle map takes each page's layout: the situation page's,
// the history page's while it is up, and the battle's own once the command
// closes or the pause button leaves the whole menu (which closes the map).
TEST_F(BattleHistoryCommandTest, TheBattleMapFollowsThePages) {
  ScopedHudParts parts;
  ASSERT_TRUE(parts.ok());
  CInfoMap* map = GetHudObjectTable()->infoMap;
  ASSERT_NE(map, nullptr);
  command_.Open(1, 1, 0);
  EXPECT_EQ(map->layout, kInfoMapLayoutSituation);
  CInfoComBattle::OnListEvent(&command_, 3);
  EXPECT_EQ(map->layout, kInfoMapLayoutHistory);
  CommandFrames(12);
  EXPECT_TRUE(Press(0, GetButtonMaskB(GetPadStateBlock()), &command_));
  EXPECT_EQ(map->layout, kInfoMapLayoutSituation) << "cancel: back to the situation page";
  CommandFrames(8);
  command_.Open(0, 0, 0);
  EXPECT_EQ(map->layout, kInfoMapLayoutBattle);

  CommandFrames(8);
  command_.windowMode = 1;
  command_.Open(1, 1, 0);
  EXPECT_EQ(map->layout, kInfoMapLayoutHistory) << "opened for the history only";
  map->state = kWindowOpen;
  EXPECT_TRUE(Press(0, 0x8, &command_));
  EXPECT_EQ(returns_, 1);
  EXPECT_EQ(command_.closeAll, 1);
  EXPECT_EQ(map->state, kWindowClosed);
  EXPECT_EQ(map->layout, kInfoMapLayoutBattle);
}

TEST_F(BattleHistoryCommandTest, AForcedCloseTakesThePageDownAtOnce) {
  command_.windowMode = 1;
  command_.Open(1, 0, 0);
  EXPECT_EQ(command_.history.state, kWindowOpening);
  command_.Open(0, 1, 0);
  EXPECT_EQ(command_.history.state, kWindowClosed);
  CommandFrames(12);
  EXPECT_EQ(command_.history.state, kWindowClosed);
}

}  // namespace
