/*
 * Places name plates in the two views' work areas and checks what each area then holds.
 * PlaceNamePlate projects an actor's head and fills the area's gauge list and its single player
 * marker; DrawNamePlates queues both for 2D drawing and leaves the area empty for the next frame.
 * The areas sit in a shared table and keep their contents between the cases of a test, so
 * EndNamePlateFrame is called where leftover plates would spoil a count or block a new marker.
 * Officer markers go straight to a service hook, which records them here.
 */
#include "game/battle/hud/name_plate_area.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/gfx/dx9_tex_context.h"
#include "game/battle/hud/hud_layer_draw.h"
#include "game/battle/hud/hud_reset.h"
#include "game/battle/hud/hud_sheets.h"
#include "game/data/state/link_tex_set.h"
#include "tests/support/hud_fixture.h"

namespace {

// w = z: points with z <= 0 lie behind the camera.
constexpr float kPerspective[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 0.5f, 1}, {0, 0, 0, 0}};

struct Marker {
  int32_t view;
  bool shown;
};
// The hooks are lambdas without captures, so they reach the running test's markers_ through this
// pointer, which is set from SetUp to TearDown.
std::vector<Marker>* g_markers = nullptr;

class NamePlateTest : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    g_markers = &markers_;
    hud_->talk.drawOfficerMarker = [](int32_t view, LabelPoint, int32_t, int32_t, bool shown) {
      g_markers->push_back({view, shown});
    };
    // View 0's player is unit 12 and view 1's is 150, so an actor with unit 12 counts as the
    // player in view 0 alone.
    hud_->talk.playerUnit = [](int32_t view) { return view == 0 ? 12 : 150; };
  }
  void TearDown() override {
    g_markers = nullptr;
    HudFixture::TearDown();
  }
  // The full gauge makes a placed plate visible to the tests as one more entry in gaugeCount. The
  // timer of 40 lies in the span from 30 to 60 where even mode 1 is fully opaque.
  static NamePlateActor Actor(float x, float y, float z) {
    NamePlateActor a;
    a.row = 5;
    a.head[0] = x;
    a.head[1] = y;
    a.head[2] = z;
    a.plateTimer = 40;
    a.hasGauge = true;
    a.gaugeMaximum = 10;
    a.gaugeCurrent = 10;
    a.gaugeKey = 1;
    return a;
  }
  std::vector<Marker> markers_;
};

// The rise is slow at first: halfway to 30 the alpha is 74, not 127. The mode 1 fade rows fit 255
// * (124 - t) / 64 rounded down, so t = 100 gives 255 * 24 / 64 = 95. Modes 0 and 2 stay at 255.
TEST_F(NamePlateTest, AlphaEasesInAndFadesOutInModeOne) {
  struct Case {
    int32_t mode, t;
    uint8_t alpha;
  } const cases[] = {{0, 0, 0},     {2, 15, 74},  {1, 30, 255}, {1, 60, 255}, {1, 61, 251}, {1, 100, 95},
                     {1, 123, 3},   {1, 124, 0},  {1, 900, 0},  {0, 100, 255}, {2, 124, 255}};
  for (const Case& c : cases) EXPECT_EQ(NamePlateAlpha(c.mode, c.t), c.alpha) << c.mode << " " << c.t;
}

// Each expected point is the head divided by w and scaled to a 1280 by 720 screen. With two views
// each gets half the height, so the centre of view 1 is at y = 360 + 180 = 540.
TEST_F(NamePlateTest, PlatesFollowTheProjectedHead) {
  struct Case {
    const char* name;
    uint8_t split;
    int32_t view;
    float head[3];
    bool placed;
    float x, y;
  } const cases[] = {
      {"one view, centre", 0, 0, {0, 0, 2}, true, 640, 360},
      {"two views, view 1 centre", 1, 1, {0, 0, 2}, true, 640, 540},
      {"two views, view 0 top edge", 1, 0, {0, 2, 2}, true, 640, 0},
      {"off screen to the right is still placed", 0, 0, {6, 0, 2}, true, 640 + 3 * 640, 360},
      {"behind the camera", 0, 0, {0, 0, -2}, false, 0, 0},
      {"in the camera plane", 0, 0, {0, 0, 0}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NamePlateWorkArea& area = *Table().namePlateAreas[c.view];
    area.splitView = c.split;
    // Clears the gauge of the previous case; otherwise gaugeCount would add up over the cases that
    // share an area.
    EndNamePlateFrame(&area);
    PlaceNamePlate(&area, Actor(c.head[0], c.head[1], c.head[2]), kPerspective);
    ASSERT_EQ(area.labelLayer.gaugeCount, c.placed ? 1 : 0);
    if (!c.placed) continue;
    // Pip 0 sits 24 left of and 72 above the plate's point.
    const Point2D corner = area.labelLayer.gauges[0].frames[0].positions[0];
    EXPECT_FLOAT_EQ(corner.x + 24.0f, c.x);
    EXPECT_FLOAT_EQ(corner.y + 72.0f, c.y);
  }
  // Rows outside 0..2359 get no plate.
  NamePlateWorkArea& area = *Table().namePlateAreas[0];
  EndNamePlateFrame(&area);
  NamePlateActor a = Actor(0, 0, 2);
  // 2360 is the first row past the end, and the head position is one that was placed above, so
  // only the row can be the reason for refusal.
  a.row = 2360;
  PlaceNamePlate(&area, a, kPerspective);
  EXPECT_EQ(area.labelLayer.gaugeCount, 0);
}

TEST_F(NamePlateTest, OnePlayerMarkerPerViewAndFrame) {
  NamePlateWorkArea& area = *Table().namePlateAreas[0];
  NamePlateActor first = Actor(0, 0, 2);
  first.unit = 12;
  // This head projects to x = 960, so a marker that moved to the second actor would show in x0.
  NamePlateActor second = Actor(1, 0, 2);
  second.unit = 12;
  PlaceNamePlate(&area, first, kPerspective);
  ASSERT_EQ(area.markerShown, 1);
  const float x = area.marker.x0;
  EXPECT_FLOAT_EQ(area.marker.x1 - area.marker.x0, 48.0f);
  EXPECT_FLOAT_EQ(x, 640.0f - 24.0f);
  // 88 units above the head's point on the screen, at the head's depth.
  EXPECT_FLOAT_EQ(area.marker.y0, 360.0f - 88.0f - 24.0f);
  EXPECT_FLOAT_EQ(area.marker.y1, 360.0f - 88.0f + 24.0f);
  // The head's depth is 0.5 * 2 / 2 = 0.5; the marker lies 0.01 below that value.
  EXPECT_FLOAT_EQ(area.marker.depth, 0.5f - 0.01f);
  PlaceNamePlate(&area, second, kPerspective);
  EXPECT_FLOAT_EQ(area.marker.x0, x);
  DrawNamePlates(&area);
  ASSERT_EQ(Get2DDrawListCount(), 3) << "the two gauges, then the marker";
  // The draw list points at the marker inside the area rather than at a copy, so the area must
  // stay in place until the list is drawn.
  EXPECT_EQ(Get2DDrawEntry(2)->first, &area.marker);
  EXPECT_EQ(area.markerShown, 0);
  EXPECT_EQ(area.labelLayer.gaugeCount, 0);
  // Another view's player, or a suppressed marker: none.
  NamePlateWorkArea& other = *Table().namePlateAreas[1];
  PlaceNamePlate(&other, first, kPerspective);
  EXPECT_EQ(other.markerShown, 0);
  area.markerSuppressed = 1;
  PlaceNamePlate(&area, first, kPerspective);
  EXPECT_EQ(area.markerShown, 0);
}

TEST_F(NamePlateTest, PlayerMarkerTakesHudSheetAsTexture) {
  NamePlateWorkArea& area = *Table().namePlateAreas[0];
  NamePlateActor actor = Actor(0, 0, 2);
  actor.unit = 12;
  // Without the sheet: no texture rather than the last one bound.
  PlaceNamePlate(&area, actor, kPerspective);
  ASSERT_EQ(area.markerShown, 1);
  EXPECT_EQ(area.marker.texture, nullptr);
  // An area keeps the first marker of a frame, so the frame has to end before a marker with the
  // sheet's texture can be placed.
  EndNamePlateFrame(&area);
  ASSERT_TRUE(EnsureHudSheets());
  LinkTexSet* sheet = GetHudSheetA();
  // Only the address of this buffer is compared. It is static so that the pointer held by the
  // sheet stays valid.
  alignas(16) static uint8_t slot[16];
  sheet->textureA->SetSlot(0, reinterpret_cast<hxgl::S_DX9_GD_TEX_SLOT*>(slot));
  PlaceNamePlate(&area, actor, kPerspective);
  ASSERT_EQ(area.markerShown, 1);
  EXPECT_EQ(area.marker.texture, sheet->textureA->GetSlot(0));
  // Takes the buffer out of the sheet again, so that nothing later finds it as a texture slot.
  sheet->textureA->SetSlot(0, nullptr);
}

// Mode 0 draws for an officer or for officerTest, mode 1 for neither, and mode 2 for officerTest
// alone. Suppression or the 0x100000 flag stops the call altogether, while a hidden row still
// makes it, with shown false.
TEST_F(NamePlateTest, OfficerMarkersByDisplayMode) {
  struct Case {
    int32_t mode;
    bool officer, test, suppressed, hidden;
    uint32_t flags;
    int32_t drawn;
  } const cases[] = {
      {0, true, false, false, false, 0, 1},  {0, false, true, false, false, 0, 1},
      {0, false, false, false, false, 0, 0}, {0, true, false, true, false, 0, 0},
      {1, true, true, false, false, 0, 0},   {2, true, false, false, false, 0, 0},
      {2, false, true, false, false, 0, 1},  {0, true, false, false, false, 0x100000, 0},
      {0, true, false, false, true, 0, 1},
  };
  for (const Case& c : cases) {
    markers_.clear();
    SetFlags(c.flags, 0);
    NamePlateWorkArea& area = *Table().namePlateAreas[0];
    area.options[0] = c.mode;
    NamePlateActor a = Actor(0, 0, 2);
    a.officer = c.officer;
    a.officerTest = c.test;
    a.suppressed = c.suppressed;
    a.rowHidden = c.hidden;
    // The hook runs during placement, so no DrawNamePlates call is needed before counting.
    PlaceNamePlate(&area, a, kPerspective);
    ASSERT_EQ(static_cast<int32_t>(markers_.size()), c.drawn) << c.mode << c.officer << c.test << c.suppressed;
    if (c.drawn != 0) {
      EXPECT_EQ(markers_[0].shown, !c.hidden);
    }
  }
}

// The first option is held to 0..2 and the second to 0..1, so {5, 7} becomes {2, 1}.
TEST_F(NamePlateTest, ResetClampsTheOptions) {
  struct Case {
    int32_t in[2];
    int32_t out[2];
  } const cases[] = {{{-1, -1}, {0, 0}}, {{5, 7}, {2, 1}}, {{1, 0}, {1, 0}}, {{2, 1}, {2, 1}}};
  static int32_t options[2];
  hud_->namePlateOptions = [](int32_t out[2]) {
    out[0] = options[0];
    out[1] = options[1];
  };
  for (const Case& c : cases) {
    options[0] = c.in[0];
    options[1] = c.in[1];
    NamePlateWorkArea& area = *Table().namePlateAreas[1];
    // A remembered gauge key must not survive the reset; -1 marks the entry as unused.
    area.labelLayer.gaugeMemory[3].key = 9;
    ResetNamePlateArea(&area);
    EXPECT_EQ(area.options[0], c.out[0]);
    EXPECT_EQ(area.options[1], c.out[1]);
    EXPECT_EQ(area.labelLayer.gaugeMemory[3].key, -1);
  }
}

// Both views' areas go back to their battle-start state together.
TEST_F(NamePlateTest, ResetNamePlatesResetsEveryViewsArea) {
  hud_->namePlateOptions = [](int32_t out[2]) {
    out[0] = 9;
    out[1] = -3;
  };
  // Dirties fields in different parts of each area, away from index 0 where possible, so a reset
  // that clears only the first entries would fail.
  for (NamePlateWorkArea* area : Table().namePlateAreas) {
    ASSERT_NE(area, nullptr);
    area->labels[39].id = 7;
    area->labels[0].active[5] = 1;
    area->listLengths[1] = 4;
    area->markerShown = 1;
    area->labelLayer.gaugeCount = 3;
  }
  ResetNamePlates(&Table());
  for (NamePlateWorkArea* area : Table().namePlateAreas) {
    EXPECT_EQ(area->labels[39].id, -1);
    EXPECT_EQ(area->labels[0].active[5], 0);
    EXPECT_EQ(area->listLengths[1], 0);
    EXPECT_EQ(area->markerShown, 0);
    EXPECT_EQ(area->labelLayer.gaugeCount, 0);
    EXPECT_EQ(area->options[0], 2);
    EXPECT_EQ(area->options[1], 0);
  }
  // A null table is accepted; the test passes here by returning.
  ResetNamePlates(nullptr);
}

}  // namespace
