// Drawing the land map: which sheet entry each piece takes on the large
// and the small layout, the fill colours of targets and other lands, the
// highlight pulse, markers, power markers, the cursor's turn, the arrows
// that are skipped, the scale about the pivot, and the one draw list entry
// an open map queues.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/memory/program_heap.h"
#include "game/data/state/link_tex_set.h"
#include "game/realm/strategy/land_map.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/map_colour_tables.h"

namespace {

// Must equal the sheet width of 1024 written into each record in SetUp, because EntryOf multiplies
// by it to turn u0 back into an entry number.
constexpr float kTextureWidth = 1024.0f;
constexpr uint16_t kEntryWidth = 20;
constexpr uint16_t kEntryHeight = 10;
constexpr Point2D kAt{100.0f, 50.0f};

// Sheet entry e has its picture at x = e, so a sprite's u0 names its entry.
class LandMapDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Static, so the quarter megabyte stays off the stack and is reused by each test. TearDown
    // detaches the heap from it last, after the sheet and the draw list are gone.
    alignas(16) static uint8_t arena[256 * 1024];
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
    ASSERT_TRUE(Create2DDrawList());
    ASSERT_TRUE(CreateLinkTexSet27());
    LinkTexSet* set = GetLinkTexSet(LINK_TEX_SET_27);
    ASSERT_NE(set, nullptr);
    // Every entry gets the same size and differs only in x, so a wrong entry changes u0 and
    // nothing else about the sprite.
    for (uint16_t e = 0; e < 256; ++e) {
      const SpriteSheetRecord record{0, 0, e, 0, kEntryWidth, kEntryHeight, 1024, 64};
      std::memcpy(set->dataA + e * sizeof(SpriteSheetRecord), &record, sizeof record);
    }
    InitLandMapSelection(&view_);
  }
  void TearDown() override {
    // NothingIsDrawnWithoutTheSheetOrAContext has already released the sheet by this point, so a
    // second release has to be harmless.
    ReleaseLinkTexSet27();
    DestroyDrawList();
    GetProgramHeap().heap.Init(nullptr, 0);
  }

  // The entry a shown sprite was taken from, -1 for a hidden one.
  static int32_t EntryOf(const CPrimSprt& sprite) {
    // Entry 205 has u0 = 205 / 1024, and multiplying by 1024 gives 205 back. Rounding rather than
    // cutting keeps a small float error from naming the entry below.
    return sprite.IsHidden() ? -1 : static_cast<int32_t>(std::lround(sprite.u0 * kTextureWidth));
  }
  static Point2D CentreOf(const CPrimSprt& sprite) {
    return Point2D{(sprite.x0 + sprite.x1) * 0.5f, (sprite.y0 + sprite.y1) * 0.5f};
  }
  // The marker centres are relative to the map, so the map's position is added to compare them
  // with drawn sprites.
  static Point2D LandCentre(int32_t land, bool large) {
    const Point2D c = GetLandMarkerCentre(land, large);
    return Point2D{kAt.x + c.x, kAt.y + c.y};
  }
  // The pivot equals the map's position here, which does not matter while the scale is 100. The
  // scale test passes its own pivot.
  bool Draw(bool large) { return DrawLandMap(view_, large, kAt, kAt, &context_); }

  LandMapSelection view_;
  LandMapDrawContext context_;
};

TEST_F(LandMapDrawTest, NothingIsDrawnWithoutTheSheetOrAContext) {
  EXPECT_FALSE(DrawLandMap(view_, true, kAt, kAt, nullptr));
  ReleaseLinkTexSet27();
  // The frame is hidden beforehand so that a draw which filled the context before failing would be
  // noticed.
  context_.frame.SetHidden(true);
  EXPECT_FALSE(Draw(true));
  EXPECT_TRUE(context_.frame.IsHidden()) << "nothing filled";
  EXPECT_EQ(GetDrawList()->count, 0);
}

TEST_F(LandMapDrawTest, TargetsTakeTheirColourKeysAndOtherLandsAreBlack) {
  const PrimColor black = GetInfluenceColour(-1);
  struct Case {
    int32_t land;
    bool target;
    int32_t key;
    PrimColor colour;
  };
  // Land 4 has a valid key but is no target, and land 6 is a target without a key, so both must be
  // black for different reasons. Lands 0 and 23 are the two ends of the range.
  const Case cases[] = {
      {3, true, 5, GetInfluenceColour(5)},   {4, false, 5, black},  {6, true, -1, black},
      {23, true, 23, GetInfluenceColour(23)}, {0, false, -1, black},
  };
  for (const Case& c : cases) {
    SetLandSelectable(&view_, c.land, c.target);
    view_.landColour[c.land] = c.key;
  }
  for (const bool large : {true, false}) {
    ASSERT_TRUE(Draw(large));
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << "land " << c.land << (large ? " large" : " small"));
      const CPrimSprt& fill = context_.fills[c.land];
      // The small layout has its own run of fills starting at 128, so land 23 is entry 23 on the
      // large map and 151 on the small one.
      EXPECT_EQ(EntryOf(fill), (large ? 0 : 128) + c.land);
      EXPECT_EQ(fill.colour.r, c.colour.r);
      EXPECT_EQ(fill.colour.g, c.colour.g);
      EXPECT_EQ(fill.colour.b, c.colour.b);
      EXPECT_EQ(fill.colour.a, c.colour.a);
      const Point2D centre = CentreOf(fill);
      EXPECT_FLOAT_EQ(centre.x, LandCentre(c.land, large).x);
      EXPECT_FLOAT_EQ(centre.y, LandCentre(c.land, large).y);
    }
  }
  // The loop ended on the small layout, so the frame is still the small one. Drawing large again
  // must replace it in the same context.
  EXPECT_EQ(EntryOf(context_.frame), 205);
  ASSERT_TRUE(Draw(true));
  EXPECT_EQ(EntryOf(context_.frame), 204);
  EXPECT_FLOAT_EQ(context_.frame.x0, kAt.x);
  EXPECT_FLOAT_EQ(context_.frame.y0, kAt.y);
}

TEST_F(LandMapDrawTest, HighlightedLandsPulseAdditively) {
  SetLandGlow(&view_, 9, true);
  struct Case {
    int32_t counter;
    uint8_t alpha;
  };
  // The pulse repeats every 60 steps, so 90 equals 30. It is not a straight ramp: at 4.2 a step,
  // 59 would give 4, while the expected 0 fits 63 * (1 - cos 6 degrees), about 0.35, cut down.
  const Case cases[] = {{0, 0}, {15, 63}, {30, 126}, {45, 63}, {59, 0}, {90, 126}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.counter);
    view_.markerCounter = c.counter;
    ASSERT_TRUE(Draw(true));
    const CPrimSprt& glow = context_.highlights[9];
    EXPECT_EQ(EntryOf(glow), 9);
    EXPECT_EQ(glow.colour.a, c.alpha);
    EXPECT_EQ(PrimOutputPreset(glow.header), 1u);
    EXPECT_TRUE(context_.highlights[8].IsHidden()) << "not highlighted";
  }
  // Land 9 keeps its glow flag, so only the view-wide switch can hide it now.
  view_.showGlow = 0;
  ASSERT_TRUE(Draw(true));
  EXPECT_TRUE(context_.highlights[9].IsHidden()) << "show highlight off";
}

TEST_F(LandMapDrawTest, InnerRoutesHaveTheirOwnPictureOnlyOnTheLargeLayout) {
  constexpr int32_t kPlain = 6;   // lands 2 and 5
  constexpr int32_t kInner = 40;  // lands 16 and 22
  constexpr int32_t kHidden = 51;
  // One route is set as shown and the other as marked, since either flag is enough to draw a
  // route. Route 51 gets neither and must stay hidden on both layouts.
  SetRouteShown(&view_, kPlain, true);
  SetRouteMarked(&view_, kInner, true);
  struct Case {
    int32_t route;
    bool large;
    int32_t entry;
  };
  // Route 6 is entry 30 on the large layout and 82 on the small one. Route 40 takes 152 + 40 = 192
  // on the large layout and has no small picture at all.
  const Case cases[] = {
      {kPlain, true, 24 + kPlain},  {kPlain, false, 76 + kPlain}, {kInner, true, 152 + kInner},
      {kInner, false, -1},          {kHidden, true, -1},          {kHidden, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "route " << c.route << (c.large ? " large" : " small"));
    ASSERT_TRUE(Draw(c.large));
    EXPECT_EQ(EntryOf(context_.routes[c.route]), c.entry);
  }
  // A route sits midway between its lands.
  ASSERT_TRUE(Draw(true));
  const Point2D mid = CentreOf(context_.routes[kPlain]);
  EXPECT_FLOAT_EQ(mid.x, (LandCentre(2, true).x + LandCentre(5, true).x) * 0.5f);
  EXPECT_FLOAT_EQ(mid.y, (LandCentre(2, true).y + LandCentre(5, true).y) * 0.5f);
}

TEST_F(LandMapDrawTest, MarkersPowerMarkersAndLegendAreOnTheLargeLayoutOnly) {
  view_.showLandIcons = 1;
  view_.showPlate = 1;
  // The entries do not follow the values in order: 3 to 5 take 215 to 217, and 6 to 8 go back to
  // 212 to 214.
  const int32_t expected[] = {209, 210, 211, 215, 216, 217, 212, 213, 214};
  for (int32_t value = -1; value <= 9; ++value) {
    SCOPED_TRACE(value);
    SetLandIcon(&view_, 2, value);
    ASSERT_TRUE(Draw(true));
    // Values -1 and 9 lie just outside the table, so the range check also keeps the array from
    // being read out of bounds.
    EXPECT_EQ(EntryOf(context_.markers[2]), value >= 0 && value <= 8 ? expected[value] : -1);
  }
  // The size is half the side of the box: 12 reaches 12 units each way from the land's centre,
  // making it 24 wide.
  SetLandMarkSize(&view_, 4, 12);
  ASSERT_TRUE(Draw(true));
  const CPrimSprt& power = context_.powerMarkers[4];
  EXPECT_EQ(EntryOf(power), 220);
  EXPECT_FLOAT_EQ(power.x0, LandCentre(4, true).x - 12.0f);
  EXPECT_FLOAT_EQ(power.y1, LandCentre(4, true).y + 12.0f);
  EXPECT_TRUE(context_.powerMarkers[5].IsHidden()) << "size 0";
  EXPECT_EQ(EntryOf(context_.legend), 208);
  EXPECT_FLOAT_EQ(context_.legend.x0, kAt.x + 166.0f);
  EXPECT_FLOAT_EQ(context_.legend.y0, kAt.y + 54.0f);

  // The loop above ended on 9, which shows no marker anyway. A valid value is set again so that
  // the small layout alone is what hides it.
  SetLandIcon(&view_, 2, 6);
  ASSERT_TRUE(Draw(false));
  EXPECT_TRUE(context_.markers[2].IsHidden());
  EXPECT_TRUE(context_.powerMarkers[4].IsHidden());
  EXPECT_TRUE(context_.legend.IsHidden());
  view_.showLandIcons = 0;
  view_.showPlate = 0;
  ASSERT_TRUE(Draw(true));
  EXPECT_TRUE(context_.markers[2].IsHidden()) << "show markers off";
  EXPECT_TRUE(context_.legend.IsHidden()) << "show legend off";
}

TEST_F(LandMapDrawTest, TheCursorTurnsThreeDegreesAStepOnItsLand) {
  struct Case {
    int32_t land;
    int32_t counter;
    float degrees;  // negative: hidden
  };
  // The turn wraps both ways: 130 steps are 390 degrees, which is 30, and -10 steps are -30, which
  // is 330. Lands -1 and 24 are just outside the range and show no cursor.
  const Case cases[] = {{7, 0, 0}, {7, 30, 90}, {7, 40, 120}, {0, 130, 30}, {23, -10, 330}, {-1, 0, -1}, {24, 0, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.land << "/" << c.counter);
    view_.markedLand = c.land;
    view_.markerCounter = c.counter;
    ASSERT_TRUE(Draw(true));
    const CPrimQuad& q = context_.cursor;
    if (c.degrees < 0) {
      EXPECT_TRUE(q.IsHidden());
      continue;
    }
    ASSERT_FALSE(q.IsHidden());
    // Corners 0 and 3 lie opposite each other, so their midpoint is the centre whatever the turn.
    const Point2D centre{(q.positions[0].x + q.positions[3].x) * 0.5f, (q.positions[0].y + q.positions[3].y) * 0.5f};
    EXPECT_NEAR(centre.x, LandCentre(c.land, true).x, 1e-3);
    EXPECT_NEAR(centre.y, LandCentre(c.land, true).y, 1e-3);
    // The top edge runs along the turn.
    const float angle = std::atan2(q.positions[1].y - q.positions[0].y, q.positions[1].x - q.positions[0].x);
    // atan2 gives angles from -180 to 180, so 330 degrees arrives as -30. Adding 360 before the
    // remainder brings it into the range the cases use.
    const float turned = std::fmod(angle * 180.0f / 3.14159265f + 360.0f, 360.0f);
    EXPECT_NEAR(turned, c.degrees, 1e-2);
  }
}

TEST_F(LandMapDrawTest, ArrowsSkipInvalidPairsAndStopAtTheCount) {
  view_.showArrows = 1;
  AddArrow(&view_, 1, 2);
  AddArrow(&view_, 5, 5);   // the same land
  AddArrow(&view_, -1, 3);  // no land
  AddArrow(&view_, 3, 24);  // no land
  AddArrow(&view_, 8, 9);
  // The five calls above made the count 5, skipped pairs included. Writing slot 5 directly does
  // not raise it, so this valid pair must not be drawn.
  SetArrow(&view_, 5, 10, 11);  // held but past the count
  ASSERT_TRUE(Draw(true));
  // A skipped pair leaves its own slot hidden and does not move the later ones up: the arrow from
  // 8 to 9 stays in slot 4.
  const bool shown[] = {true, false, false, false, true, false};
  for (int32_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    for (const CPrimQuad& q : context_.arrows[i]) EXPECT_EQ(!q.IsHidden(), shown[i]);
  }
  // The start edge is centred on the first land's marker box.
  const CPrimQuad& tail = context_.arrows[0][0];
  EXPECT_NEAR((tail.positions[0].x + tail.positions[2].x) * 0.5f, LandCentre(1, true).x, 1e-3);
  EXPECT_NEAR((tail.positions[0].y + tail.positions[2].y) * 0.5f, LandCentre(1, true).y, 1e-3);

  view_.showArrows = 0;
  ASSERT_TRUE(Draw(true));
  EXPECT_TRUE(context_.arrows[0][0].IsHidden()) << "show arrows off";
}

TEST_F(LandMapDrawTest, AScaleOtherThanAHundredScalesAboutThePivot) {
  ASSERT_TRUE(Draw(true));
  EXPECT_TRUE(context_.scaleBegin.IsHidden());
  EXPECT_TRUE(context_.scaleEnd.IsHidden());
  // Differs from the map's position, so a draw that scaled about the wrong point would fail.
  const Point2D pivot{300.0f, 200.0f};
  for (const int32_t percent : {50, 150}) {
    SCOPED_TRACE(percent);
    SetZoomPercent(&view_, percent);
    ASSERT_TRUE(DrawLandMap(view_, true, kAt, pivot, &context_));
    const CPrimVSTrans2D& t = context_.scaleBegin;
    ASSERT_FALSE(t.IsHidden());
    EXPECT_EQ(t.enable, 1);
    // At 50 percent the pivot's x of 300 needs an offset of -340: (300 - 340 - 640) * 0.5 + 640 is
    // 300 again. Its y of 200 needs -160 in the same way.
    EXPECT_FLOAT_EQ(t.scale, percent / 100.0f);
    // The draw list scales about (640, 360) after the offset: the pivot
    // stays put.
    EXPECT_NEAR((pivot.x + t.offsetX - 640.0f) * t.scale + 640.0f, pivot.x, 1e-3);
    EXPECT_NEAR((pivot.y + t.offsetY - 360.0f) * t.scale + 360.0f, pivot.y, 1e-3);
    EXPECT_FALSE(context_.scaleEnd.IsHidden());
    EXPECT_EQ(context_.scaleEnd.enable, 0) << "it pops what the first pushed";
  }
  view_.zoomPercent = 0;  // written past the accessor
  ASSERT_TRUE(Draw(true));
  EXPECT_TRUE(context_.scaleBegin.IsHidden()) << "no scale by zero";
}

TEST_F(LandMapDrawTest, AnOpenMapQueuesItsContextAsOneEntry) {
  CLandMap map;
  map.SetUp();
  map.DrawContents();
  EXPECT_EQ(GetDrawList()->count, 0) << "no context before it opens";
  map.Activate(kTransitionOpenAtOnce);
  ASSERT_GE(map.DrawContext(), 0);
  // Set on the map's own view, so the cursor found in the context below proves that DrawContents
  // filled it from that view.
  map.view.markedLand = 3;
  map.DrawContents();
  ASSERT_EQ(GetDrawList()->count, 1);
  const LandMapDrawContext* drawn = GetLandMapDrawContext(map.DrawContext());
  ASSERT_NE(drawn, nullptr);
  // The entry runs from the scale's start, the first prim, to one past the whole context. The
  // order of the context's members is therefore the order of drawing, and new prims must stay
  // between the two scale prims to be scaled.
  EXPECT_EQ(GetDrawList()->entries[0].first, static_cast<const void*>(&drawn->scaleBegin));
  EXPECT_EQ(GetDrawList()->entries[0].end, static_cast<const void*>(drawn + 1));
  EXPECT_FALSE(drawn->cursor.IsHidden());
  // Index 2 is past the contexts that exist and must give null, not a pointer beyond them.
  EXPECT_EQ(GetLandMapDrawContext(2), nullptr);
  // Closed before the fixture takes down the sheet, the draw list and the heap.
  map.Deactivate(kTransitionCloseAtOnce);
}

}  // namespace
