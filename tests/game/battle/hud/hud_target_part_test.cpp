// The target part's markers and the views' panel flags as a start target
// point is added.

#include "game/battle/hud/hud_target_part.h"

#include <gtest/gtest.h>

#include "game/battle/hud/hud_reset.h"
#include "tests/support/hud_fixture.h"

namespace {

// The hooks set in SetUp capture nothing and read their answers from these globals. They outlive a
// test, so SetUp puts them back each time.
int32_t g_setting = 0;
bool g_busy = false;

class HudTargetPartTest : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    g_setting = 0;
    g_busy = false;
    hud_->targetDisplaySetting = [] { return g_setting; };
    hud_->appBusy = [] { return g_busy; };
    ASSERT_TRUE(EnsureHudSheets());
    part_ = Table().targetPart;
    ASSERT_NE(part_, nullptr);
  }
  HudTargetPart* part_ = nullptr;
};

TEST_F(HudTargetPartTest, TakesTheFirstFreeMarkerAndShowsThePartWhole) {
  // States 0 and 1 are the taken ones. Marker 2, with state 5, is the first that is neither, so
  // the point goes there and marker 3 stays free.
  part_->markers[0].state = 0;
  part_->markers[1].state = 1;
  part_->markers[2].state = 5;
  ASSERT_TRUE(AddHudTargetPoint(part_, 1500.0f, 64000.0f));
  const HudTargetMarker& m = part_->markers[2];
  EXPECT_EQ(m.state, kHudTargetMarkerAdded);
  EXPECT_FLOAT_EQ(m.x, 1500.0f);
  EXPECT_FLOAT_EQ(m.z, 64000.0f);
  EXPECT_EQ(m.timer, kHudTargetMarkerFrames);
  EXPECT_EQ(part_->markerCount, 1);
  EXPECT_EQ(part_->alpha, 255);
  EXPECT_EQ(part_->markers[3].state, kHudTargetMarkerFree);
}

TEST_F(HudTargetPartTest, AllMarkersAddedOrShowingAddsNothing) {
  // The remainder alternates 0 and 1, the two taken states, so the search finds no marker.
  for (int32_t i = 0; i < kHudTargetMarkers; ++i) part_->markers[i].state = i % 2;
  // The setting is 0 here, which would clear this panel on a successful add. Its flags staying 1
  // shows that a refused add leaves the panels alone.
  part_->panels[0] = {1, 1, 0};
  EXPECT_FALSE(AddHudTargetPoint(part_, 10.0f, 10.0f));
  EXPECT_EQ(part_->markerCount, 0);
  EXPECT_EQ(part_->alpha, 0);
  EXPECT_EQ(part_->panels[0].visible, 1);
  EXPECT_EQ(part_->panels[0].highlight, 1);
}

TEST_F(HudTargetPartTest, NothingInADemoBattleWhileBusyOrWithoutTheSheet) {
  // Each reason to refuse is set by itself and lifted before the next, so every false has one
  // cause.
  SetFlags(0x2u, 0);
  EXPECT_FALSE(AddHudTargetPoint(part_, 10.0f, 10.0f));
  SetFlags(0, 0);
  g_busy = true;
  EXPECT_FALSE(AddHudTargetPoint(part_, 10.0f, 10.0f));
  g_busy = false;
  // The part is still read after this, so releasing the sheets must leave the part itself alive.
  ReleaseHudSheets(nullptr);
  EXPECT_FALSE(AddHudTargetPoint(part_, 10.0f, 10.0f));
  EXPECT_EQ(part_->markerCount, 0);
  EXPECT_FALSE(AddHudTargetPoint(nullptr, 10.0f, 10.0f));
}

TEST_F(HudTargetPartTest, TheTargetDisplaySettingDrivesEachViewsPanel) {
  struct Case {
    int32_t setting;
    HudTargetPanelFlags before;
    HudTargetPanelFlags after;
  };
  const Case cases[] = {
      {0, {1, 1, 0}, {0, 0, 0}},
      {1, {1, 1, 0}, {1, 0, 1}},   // a visible panel blinks
      {1, {0, 1, 0}, {0, 0, 0}},   // a hidden one stays hidden
      {2, {1, 1, 0}, {1, 1, 0}},   // left alone
      {7, {1, 1, 0}, {0, 0, 0}},   // out of range reads as 0
      {-1, {1, 1, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The pass before left marker 0 taken. Freeing it gives every case the same slot.
    part_->markers[0].state = kHudTargetMarkerFree;
    g_setting = c.setting;
    part_->panels[0] = c.before;
    // Both panels start alike, so a change in the second could only come from the add.
    part_->panels[1] = c.before;
    ASSERT_TRUE(AddHudTargetPoint(part_, 0.0f, 0.0f)) << c.setting;
    EXPECT_EQ(part_->panels[0].visible, c.after.visible) << c.setting;
    EXPECT_EQ(part_->panels[0].highlight, c.after.highlight) << c.setting;
    EXPECT_EQ(part_->panels[0].blink, c.after.blink) << c.setting;
    // One view: the second view's panel is not the HUD's.
    EXPECT_EQ(part_->panels[1].visible, c.before.visible) << c.setting;
  }
}

TEST_F(HudTargetPartTest, TwoViewsBothTakeTheSetting) {
  // Flag 0x1 gives the second view. The setting is still 0 from SetUp, so both panels must be
  // cleared.
  SetFlags(0x1u, 0);
  ASSERT_EQ(GetHudViewCount(), 2);
  part_->panels[0] = {1, 1, 0};
  part_->panels[1] = {1, 1, 0};
  ASSERT_TRUE(AddHudTargetPoint(part_, 0.0f, 0.0f));
  EXPECT_EQ(part_->panels[1].visible, 0);
  EXPECT_EQ(part_->panels[1].highlight, 0);
}

}  // namespace
