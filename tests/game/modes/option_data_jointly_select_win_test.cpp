// The data-link choice: its two commands each answer with a message and
// keep the window on its menu, cancel ends it through the owner callback,
// and up and down wrap with the menu's cursors following.

#include "game/modes/option_data_jointly_select_win.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/data/state/link_tex_set.h"
#include "game/data/tables/text_tables.h"
#include "game/ui/ui_services.h"
#include "game/ui/ui_state.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

std::vector<int32_t> g_dataJointlySounds;

constexpr uint32_t kLinkDecide = 0x200000;
constexpr uint32_t kLinkCancel = 0x400000;
constexpr uint32_t kLinkUp = 0x10;
constexpr uint32_t kLinkDown = 0x40;

class DataJointlySelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    g_dataJointlySounds.clear();
    ui_->playSystemSe = [](int32_t id, float) { g_dataJointlySounds.push_back(id); };
  }

  ScopedProgramHeap heap_{1u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(DataJointlySelectTest, SetUpFocusesTheMenuWithBothCommandsOffered) {
  COptionDataJointlySelectWin select;
  select.cursor = 1;
  select.state = 3;
  select.SetUp();
  EXPECT_EQ(select.focus, &select.menu);
  EXPECT_EQ(select.state, kDataJointlyStateMenu);
  EXPECT_EQ(select.cursor, 0);
  ASSERT_EQ(select.menu.m_visibleCount, 2);
  EXPECT_EQ(select.menu.m_greyed[0], 0);
  EXPECT_EQ(select.menu.m_greyed[1], 0);
  EXPECT_EQ(select.linkWindow.linkState, kDataLinkSetUp);
  EXPECT_EQ(select.linkWindow.panels[0].noData, 1);
}

// With the common window sheet loaded the set-up places the frame at the
// window's spot and captions it with the first short-text row.
TEST_F(DataJointlySelectTest, SetUpPlacesAndCaptionsTheFrame) {
  ASSERT_TRUE(CreateLinkTexSet11());
  COptionDataJointlySelectWin select;
  select.frame.state = kUiShown;
  select.SetUp();
  EXPECT_FLOAT_EQ(select.frame.frame.x, 692.0f);
  EXPECT_FLOAT_EQ(select.frame.frame.y, 137.0f);
  EXPECT_FLOAT_EQ(select.frame.frame.width, 528.0f);
  EXPECT_GT(select.frame.frame.height, 0.0f);
  EXPECT_TRUE(select.frame.IsHidden()) << "placing the frame starts it closed";
  ASSERT_NE(select.frame.text, nullptr);
  EXPECT_STREQ(select.frame.text, GetShortTextA(kDataJointlyCaptionRow));
  ReleaseLinkTexSet11();
}

TEST_F(DataJointlySelectTest, UpAndDownWrapAndTheMenuCursorsFollow) {
  COptionDataJointlySelectWin select;
  select.SetUp();
  struct Step {
    uint32_t repeat;
    int32_t cursor;
  };
  const Step steps[] = {{kLinkDown, 1}, {kLinkDown, 0}, {kLinkUp, 1}, {kLinkUp, 0}, {0, 0}};
  for (const Step& s : steps) {
    EXPECT_EQ(select.StepMenu(0, s.repeat, kLinkDecide, kLinkCancel), 0);
    EXPECT_EQ(select.cursor, s.cursor);
    EXPECT_EQ(select.menu.m_cursor[0], s.cursor);
    EXPECT_EQ(select.menu.m_cursor[1], s.cursor);
  }
  // A sound for each move, none for the idle step.
  EXPECT_EQ(g_dataJointlySounds, (std::vector<int32_t>{1, 1, 1, 1}));
}

TEST_F(DataJointlySelectTest, DecideAnswersWithTheCommandsMessageAndStaysOnTheMenu) {
  EXPECT_EQ(DataJointlyMessageRow(0), kDataJointlyOtherMessageRow);
  EXPECT_EQ(DataJointlyMessageRow(1), kDataJointlyLinkMessageRow);
  EXPECT_EQ(DataJointlyMessageRow(2), -1);
  EXPECT_EQ(DataJointlyMessageRow(-1), -1);
  for (int32_t cursor : {0, 1, 5}) {
    COptionDataJointlySelectWin select;
    select.SetUp();
    select.cursor = cursor;
    g_dataJointlySounds.clear();
    // No screen is running: the message has nowhere to show, and nothing
    // else changes.
    EXPECT_EQ(select.StepMenu(kLinkDecide, 0, kLinkDecide, kLinkCancel), 0) << cursor;
    EXPECT_EQ(select.state, kDataJointlyStateMenu);
    EXPECT_EQ(select.focus, &select.menu);
    EXPECT_EQ(g_dataJointlySounds, (std::vector<int32_t>{3}));
  }
}

TEST_F(DataJointlySelectTest, CancelEndsThroughTheOwnerCallback) {
  COptionDataJointlySelectWin select;
  select.SetUp();
  int32_t calls = 0;
  select.userData = &calls;
  select.callback = [](void* data) { ++*static_cast<int32_t*>(data); };
  EXPECT_EQ(select.StepMenu(kLinkCancel, 0, kLinkDecide, kLinkCancel), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(select.focus, nullptr);
  EXPECT_EQ(g_dataJointlySounds, (std::vector<int32_t>{5}));
  // Without an owner callback the cancel still ends the window.
  COptionDataJointlySelectWin alone;
  alone.SetUp();
  EXPECT_EQ(alone.StepMenu(kLinkCancel, 0, kLinkDecide, kLinkCancel), 1);
}

TEST_F(DataJointlySelectTest, AStateOffTheMenuGoesBackToIt) {
  COptionDataJointlySelectWin select;
  select.SetUp();
  select.state = 2;
  EXPECT_EQ(select.StepMenu(kLinkDecide, kLinkDown, kLinkDecide, kLinkCancel), 0);
  EXPECT_EQ(select.state, kDataJointlyStateMenu);
  EXPECT_EQ(select.cursor, 0);
  EXPECT_TRUE(g_dataJointlySounds.empty());
}

TEST_F(DataJointlySelectTest, OpeningPutsTheMenuOnTheCursorAndClosingFoldsTheFrame) {
  COptionDataJointlySelectWin select;
  select.SetUp();
  select.cursor = 1;
  select.menu.m_cursor[0] = 0;
  select.menu.m_cursor[1] = 0;
  // No screen is running: the guide has nowhere to show.
  select.Open(1, 0, 1);
  EXPECT_EQ(select.menu.m_cursor[0], 1);
  EXPECT_EQ(select.menu.m_cursor[1], 1);
  EXPECT_EQ(select.frame.state, kUiOpening);
  // Opening again while opening starts over; an open frame stays.
  select.frame.state = kUiShown;
  select.Open(1, 0, 0);
  EXPECT_EQ(select.frame.state, kUiShown);
  select.Open(0, 0, 0);
  EXPECT_TRUE(select.frame.IsClosing());
  // A closed frame stays closed.
  COptionDataJointlySelectWin closed;
  closed.SetUp();
  closed.Open(0, 0, 0);
  EXPECT_TRUE(closed.frame.IsHidden());
}

}  // namespace
