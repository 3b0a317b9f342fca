// The way-of-life screen: the special points for presenting a way of life
// once per game progress, the confirmation that ends the screen, and the
// display's animation that holds and asks for its tutorial.

#include "game/realm/screens/wayoflife_ctrl_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/gfx/dx9_graphics_device.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/data/state/strategy_event_record.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "game/realm/screens/dominy_simple_frames.h"
#include "game/ui/texture_slots.h"
#include "game/ui/ui_services.h"
#include "platform/testkit/sandbox.h"
#include "tests/engine/core/memory/system_fixture.h"
#include "tests/engine/gfx/recording_test_device.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace {

TEST(WayoflifePoints, FactorByDifficultyAndGrade) {
  struct Case {
    int32_t difficulty, grade, points;
  };
  const Case cases[] = {
      {0, 0, 1200}, {1, 0, 1240}, {2, 0, 1280}, {3, 5, 2260}, {4, 3, 2250}, {5, 3, 2250}, {-1, 0, 1200}, {6, 0, 1200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GetWayoflifeSpecialPoints(c.difficulty, c.grade), c.points) << c.difficulty << " " << c.grade;
  }
}

std::vector<int32_t>& Tutorials() {
  static std::vector<int32_t> contexts;
  return contexts;
}
int32_t g_confirmed = 0;

class WayoflifeScreenTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    Tutorials().clear();
    g_confirmed = 0;
    realm_->showTutorials = [](int32_t context) {
      Tutorials().push_back(context);
      return false;
    };
    ASSERT_NE(Progress(), nullptr);
    Progress()->count999999 = 0;
    Progress()->countUncapped = 0;
    Player()->valueByte = 6;
    GetRealmTable0()->records[6].head = 5;
    Calendar()->setting = 3;
    ctrl_.SetUp();
    ctrl_.acceptListener = WindowHandler{nullptr, [](void*) { ++g_confirmed; }};
  }
  void TearDown() override {
    ctrl_.TearDown();
    SetFrameRate(1);
    RealmWorld::TearDown();
  }
  static GameProgressCopy* Progress() { return SelectProgressCopy(GetGameProgressData(), false); }

  CDominyWayoflifeCtrlWindow ctrl_;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(WayoflifeScreenTest, AWayOfLifeEarnsItsPointsOnlyTheFirstTime) {
  EXPECT_EQ(ctrl_.inputChild, &ctrl_.display);
  EXPECT_EQ(ctrl_.points.x, kWayoflifePointWindowX);
  ctrl_.StartWayoflifeScreen();
  EXPECT_EQ(ctrl_.display.wayoflife, 6);
  EXPECT_TRUE(ctrl_.display.IsShown());
  EXPECT_EQ(ctrl_.pointsShown, 1);
  EXPECT_TRUE(ctrl_.points.IsShown());
  EXPECT_EQ(ctrl_.points.earnedPoints, 2260);
  EXPECT_EQ(ctrl_.points.pointBalance, 2260);
  EXPECT_EQ(Progress()->countUncapped, 2260u);
  EXPECT_TRUE(TestProgressFlag(Progress(), PROGRESS_SET_100_B, 6));

  CDominyWayoflifeCtrlWindow again;
  again.SetUp();
  again.StartWayoflifeScreen();
  EXPECT_EQ(again.pointsShown, 0);
  EXPECT_FALSE(again.points.IsShown());
  EXPECT_EQ(Progress()->count999999, 2260u);
  again.TearDown();
}

TEST_F(WayoflifeScreenTest, TheBalanceStopsAtItsCapWhileTheTotalRuns) {
  Calendar()->setting = 0;
  GetRealmTable0()->records[6].head = 0;
  Progress()->count999999 = 999500;
  Progress()->countUncapped = 999500;
  ctrl_.StartWayoflifeScreen();
  EXPECT_EQ(ctrl_.points.earnedPoints, 1200);
  EXPECT_EQ(ctrl_.points.pointBalance, kSpecialPointCap);
  EXPECT_EQ(Progress()->countUncapped, 1000700u);
}

TEST_F(WayoflifeScreenTest, NoWayOfLifeEarnsGradeZeroPointsEveryTime) {
  Player()->valueByte = 0xFF;
  Calendar()->setting = 0;
  ctrl_.StartWayoflifeScreen();
  EXPECT_EQ(ctrl_.display.wayoflife, -1);
  EXPECT_EQ(ctrl_.points.earnedPoints, 1200);
  for (int32_t w = 0; w < 100; ++w) EXPECT_FALSE(TestProgressFlag(Progress(), PROGRESS_SET_100_B, w));
}

TEST_F(WayoflifeScreenTest, DecideClosesBothWindowsAndEndsTheScreen) {
  ctrl_.StartWayoflifeScreen();
  ctrl_.OnWayoflifeConfirmed(2);
  EXPECT_EQ(g_confirmed, 0);
  ctrl_.OnWayoflifeConfirmed(1);
  EXPECT_EQ(g_confirmed, 1);
  EXPECT_EQ(ctrl_.display.showPart.kind, kWayoflifeCloseKind);
  EXPECT_EQ(ctrl_.points.showPart.kind, kWayoflifeCloseKind);
  // Presented already: the point window was never opened and stays so.
  CDominyWayoflifeCtrlWindow again;
  again.SetUp();
  again.acceptListener = ctrl_.acceptListener;
  again.StartWayoflifeScreen();
  again.OnWayoflifeConfirmed(1);
  EXPECT_EQ(g_confirmed, 2);
  EXPECT_FALSE(again.points.IsShown());
  again.TearDown();
}

// At 30 frames per second the animation moves 2 ticks a step and holds at
// 70 after 35 steps; from then on every step asks for the tutorial.
TEST_F(WayoflifeScreenTest, TheAnimationHoldsAndAsksForItsTutorial) {
  ASSERT_TRUE(SetFrameRate(2));
  ctrl_.StartWayoflifeScreen();
  CDominyWayoflifeDispWindow& d = ctrl_.display;
  for (int32_t step = 1; step <= 34; ++step) d.OnUpdate();
  EXPECT_FLOAT_EQ(d.time, 68.0f);
  EXPECT_TRUE(Tutorials().empty());
  EXPECT_FLOAT_EQ(d.outputs[0].alpha, 1.0f);
  EXPECT_NEAR(d.outputs[1].scaleX, 1.0f + 2.0f * 36.0f / 36.0f, 1e-5f) << "the glow's last key at 68";
  d.OnUpdate();
  EXPECT_FLOAT_EQ(d.time, 70.0f);
  EXPECT_EQ(Tutorials(), std::vector<int32_t>{kWayoflifeTutorialContext});
  d.OnUpdate();
  d.OnUpdate();
  EXPECT_FLOAT_EQ(d.time, 70.0f);
  EXPECT_EQ(Tutorials().size(), 3u);
  // Opening again starts the animation over.
  d.OnActivate();
  EXPECT_FLOAT_EQ(d.time, 0.0f);
}

// The frame's hooks: set-up puts the control on the frame and adopts the
// best way of life the player now qualifies for; the start shows it with
// the focus on the control; decide ends the screen; the end takes the
// control off again.
TEST_F(WayoflifeScreenTest, TheFrameAdoptsTheBestWayOfLifeAndEndsOnDecide) {
  static CUIWindow* focus = nullptr;
  focus = nullptr;
  ui_->currentFocusSlot = []() -> CUIWindow** { return &focus; };
  Serve(20, 1);
  SetOfficerPosition(20, 5);
  SetPlayerOfficer(20);
  for (StrategyEventRecord& row : GetRealmTable0()->records) {
    row = StrategyEventRecord{};
    for (int16_t& t : row.values) t = -1;
  }
  StrategyEventRecord& best = GetRealmTable0()->records[9];
  best.head = 50;
  best.flagsA = 0x1F;
  best.flagsB = 1u << 5;
  Player()->valueByte = 0xFF;

  auto* frame = new CDominyWayoflifeFrame;
  GetModelViewerContext()->visible = 0;
  frame->OnSetUp();
  EXPECT_TRUE(frame->FindWindow(&frame->control));
  EXPECT_EQ(GetModelViewerContext()->visible, 1) << "the player's officer is on show";
  EXPECT_EQ(GetModelViewerContext()->officerId, 20);
  EXPECT_EQ(static_cast<int8_t>(Player()->valueByte), 9);
  EXPECT_TRUE(TestValueBlockFlag(Player(), 9));
  frame->OnStart();
  EXPECT_EQ(focus, &frame->control);
  EXPECT_EQ(frame->control.display.wayoflife, 9);
  frame->control.OnWayoflifeConfirmed(1);
  EXPECT_EQ(frame->state, kSimpleFrameFinishing);
  frame->OnLeaving();
  frame->OnTearDown();
  EXPECT_FALSE(frame->FindWindow(&frame->control));
  EXPECT_FALSE(frame->control.IsChild(&frame->control.display));
  delete frame;
}

// An edit officer played to the end keeps its most used stratagems (by
// weight) in its record; any other officer's record is left alone.
TEST_F(WayoflifeScreenTest, TheFrameStoresAnEditOfficersFavouriteStratagems) {
  static CUIWindow* focus = nullptr;
  ui_->currentFocusSlot = []() -> CUIWindow** { return &focus; };
  StratagemTable* stratagems = GetStratagemTable();
  ASSERT_NE(stratagems, nullptr);
  const int32_t uses[][3] = {{7, 3, 4}, {2, 1, 30}, {90, 2, 9}};  // stratagem, factor, count
  for (const auto& use : uses) {
    GetStratagemRecord(stratagems, use[0])->bytes[3] = static_cast<int8_t>(use[1]);
    SetCounter128(Player(), use[0], use[2]);
  }
  for (int32_t officer : {20, 850}) {
    SetPlayerOfficer(officer);
    std::memset(GetRealmOfficer(officer)->master.byteGroup1, 0x11, 4);
    auto* frame = new CDominyWayoflifeFrame;
    frame->OnSetUp();
    const int8_t* kept = GetRealmOfficer(officer)->master.byteGroup1;
    if (officer == 20) {
      EXPECT_EQ(kept[0], 0x11) << "not an edit officer";
    } else {
      EXPECT_EQ(std::vector<int32_t>(kept, kept + 4), (std::vector<int32_t>{2, 90, 7, -1}));
    }
    frame->OnTearDown();
    delete frame;
  }
}

// The load job puts the picture of the current way of life in its slot,
// not the one of the record's picture byte. The slot holds that picture
// already, so asking for it again reads nothing; asking for another file
// would find no archive and leave the slot empty.
TEST_F(WayoflifeScreenTest, TheLoadJobAsksForTheCurrentWayOfLifesPicture) {
  pf::testkit::Sandbox sandbox;
  SystemArena system;
  ASSERT_NE(MakeRecordingTestDevice("WayoflifeLoadTest"), nullptr);
  ASSERT_TRUE(CreateTextureSlotTableObject());
  Player()->valueByte = 5;
  Player()->sixBytes[0] = 0;
  TextureSlot& slot = GetTextureSlotTable()->slots[kWayoflifePictureSlot];
  slot.resourceId = kWayoflifePictureFirstFile + 5;
  LoadWayoflifeScreenPicture();
  EXPECT_TRUE(IsTextureSlotFilled(kWayoflifePictureSlot));
  EXPECT_EQ(slot.resourceId, kWayoflifePictureFirstFile + 5);
  EXPECT_EQ(WayoflifeLoadedFlag().load(), 1);
  WayoflifeLoadedFlag().store(0);
  FreeTextureSlotTableObject();
  while (hxgl::GetGraphicsDevice() != nullptr) hxgl::GetGraphicsDevice()->Release();
}

}  // namespace
