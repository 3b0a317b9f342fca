// The land map: the highlight (in highlight mode 0 it follows the cursor
// land, otherwise it stays as the owner left it), the cursor, decide and
// cancel, the view data's accessors and route table, and what each frame
// works out from the realm tables: colours, markers, power markers, routes
// and the lands next to the player.

#include "game/realm/strategy/land_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/data/state/counter_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/map_colour_tables.h"
#include "game/ui/ui_services.h"
#include "tests/game/data/state/state_rules_fixture.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_services.h"

namespace {

TEST(LandMap, TheHighlightFollowsTheCursorLandInModeZero) {
  struct Case {
    int32_t highlightMode, cursorLand;
    uint32_t before, after;
  };
  const Case cases[] = {
      {0, 5, 0x3u, 1u << 5},      {0, 0, 0u, 1u},  {0, 23, 0u, 1u << 23},
      {0, -1, 0xFFu, 0u},         // no land: empty set
      {0, 24, 0x7u, 0x7u},        // out of range: left alone
      {1, 5, 0x3u, 0x3u},         // the owner keeps the set
      {2, 5, 0x3u, 0x3u},
  };
  for (const Case& c : cases) {
    CLandMap map;
    map.SetUp();
    map.highlightMode = c.highlightMode;
    map.cursorLand = c.cursorLand;
    map.view.highlightLands = c.before;
    map.OnUpdate();
    EXPECT_EQ(map.view.highlightLands, c.after) << c.highlightMode << " " << c.cursorLand;
  }
}

TEST(LandMap, TheCursorIsDrawnOnlyInSelectionMode) {
  CLandMap map;
  map.SetUp();
  map.cursorLand = 7;
  map.OnUpdate();
  EXPECT_EQ(map.view.cursorLandToDraw, -1);
  map.mode = 1;
  map.OnUpdate();
  EXPECT_EQ(map.view.cursorLandToDraw, 7);
  map.highlightMode = 1;
  map.OnUpdate();
  EXPECT_EQ(map.view.cursorLandToDraw, 7) << "the owner's highlight still shows the cursor";
  map.highlightMode = 2;
  map.OnUpdate();
  EXPECT_EQ(map.view.cursorLandToDraw, -1) << "highlight mode 2 hides it even in selection";
  map.highlightMode = 0;
  map.cursorShown = 0;
  map.OnUpdate();
  EXPECT_EQ(map.view.cursorLandToDraw, -1);
}

TEST(LandMap, SetUpRestoresTheDefaultsAndMaskAllCoversTheLands) {
  CLandMap map;
  map.mode = 2;
  map.cursorLand = 9;
  map.view.showHighlight = 0;
  map.SetUp();
  EXPECT_EQ(map.mode, 0);
  EXPECT_EQ(map.cursorLand, 0);
  EXPECT_EQ(map.view.showHighlight, 1);
  EXPECT_EQ(map.view.showLegend, 1);
  EXPECT_EQ(map.view.showMarkers, 1);
  EXPECT_EQ(map.view.colourKeys[0], -1);
  EXPECT_EQ(map.view.markers[23], -1);
  EXPECT_EQ(map.view.scalePercent, 100);
  map.view.highlightLands = 0x5u;
  SetLandMaskAll(&map, true);
  EXPECT_EQ(map.view.targetLands, 0xFFFFFFu);
  EXPECT_EQ(map.view.highlightLands, 0x5u) << "the mask is the target set, not the highlight";
  SetLandMaskAll(&map, false);
  EXPECT_EQ(map.view.targetLands, 0u);
  SetLandMaskAll(nullptr, true);
}

// The cursor follows the side records' up, down, left and right bytes.
class LandMapCursor : public state_rules::StateRulesTest {
 protected:
  static void Neighbours(int32_t land, int8_t up, int8_t down, int8_t left, int8_t right) {
    RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
    side->four[0] = up;
    side->four[1] = down;
    side->four[2] = left;
    side->four[3] = right;
  }
};

TEST_F(LandMapCursor, MovesOnlyToAnotherLand) {
  Neighbours(5, 2, 9, 5, -1);
  CLandMap map;
  map.SetUp();
  struct Case {
    bool (CLandMap::*move)(bool);
    int32_t from, to;
    bool moved;
  };
  const Case cases[] = {
      {&CLandMap::OnUp, 5, 2, true},      {&CLandMap::OnDown, 5, 9, true},
      {&CLandMap::OnLeft, 5, 5, false},   // its own land
      {&CLandMap::OnRight, 5, 5, false},  // no neighbour
      {&CLandMap::OnUp, -1, -1, false},   {&CLandMap::OnUp, 24, 24, false},
  };
  for (const Case& c : cases) {
    map.cursorLand = c.from;
    map.blinkCounter = 33;
    EXPECT_EQ((map.*c.move)(true), c.moved) << c.from << " to " << c.to;
    EXPECT_EQ(map.cursorLand, c.to);
    EXPECT_EQ(map.blinkCounter, c.moved ? 0 : 33);
  }
  Neighbours(5, 24, 9, 5, -1);
  map.cursorLand = 5;
  EXPECT_FALSE(map.OnUp(true)) << "no land 24";
}

// The result codes and sounds the window base delivers for the map's
// answers: the pad pressed in one frame, the listener recording.
class LandMapInput : public LandMapCursor {
 protected:
  void SetUp() override {
    LandMapCursor::SetUp();
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    sounds_.clear();
    ui_->playSystemSe = [](int32_t id, float) { sounds_.push_back(id); };
  }
  void TearDown() override {
    DestroyPadStateBlock();
    LandMapCursor::TearDown();
  }
  void Open(CLandMap* map) {
    map->SetUp();
    map->eventTarget = &events_;
    map->eventHandler = [](void* target, int32_t event) {
      static_cast<std::vector<int32_t>*>(target)->push_back(event);
    };
    map->Activate(kTransitionOpenAtOnce);
    map->Update();
  }
  // The events and sounds one press gives.
  std::pair<std::vector<int32_t>, std::vector<int32_t>> Press(CLandMap* map, uint32_t bits) {
    events_.clear();
    sounds_.clear();
    pads_->pads[0].pressed = bits;
    pads_->pads[0].repeat = bits;
    map->Input();
    pads_->pads[0].pressed = 0;
    pads_->pads[0].repeat = 0;
    return {events_, sounds_};
  }

  PadStateBlock* pads_ = nullptr;
  std::vector<int32_t> events_;
  static inline std::vector<int32_t> sounds_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(LandMapInput, TheBaseDeliversTheMapsResultCodes) {
  using Events = std::vector<int32_t>;
  Neighbours(4, 9, 4, -1, -1);
  CLandMap map;
  Open(&map);
  map.mode = 1;
  map.cursorLand = 4;
  SetLandTarget(&map.view, 4, true);
  struct Case {
    const char* what;
    uint32_t bits;
    Events events, sounds;
  };
  const Case cases[] = {
      {"decide on a target", kDefaultButtonMaskA, {1}, {3}},
      {"cancel", kDefaultButtonMaskB, {2}, {5}},
      {"down onto itself", kPadDown, {}, {}},
      {"up to land 9", kPadUp, {13}, {1}},
      {"decide outside the targets", kDefaultButtonMaskA, {0}, {7}},
      {"pad bit 3 disabled", 0x8u, {}, {}},
  };
  for (const Case& c : cases) {
    const auto [events, sounds] = Press(&map, c.bits);
    EXPECT_EQ(events, c.events) << c.what;
    EXPECT_EQ(sounds, c.sounds) << c.what;
  }
  map.padBit3Enabled = 1;
  EXPECT_EQ(Press(&map, 0x8u).first, Events{11});
  map.mode = 0;
  EXPECT_EQ(Press(&map, kDefaultButtonMaskA).first, Events{}) << "display only";
}

TEST_F(LandMapInput, TheCommandMapHoldsItsCursorAndAnswersTheCategories) {
  using Events = std::vector<int32_t>;
  Neighbours(4, 9, 4, -1, -1);
  CCommandSelLandMap map;
  Open(&map);
  map.cursorLand = 4;
  EXPECT_EQ(Press(&map, kPadUp).first, Events{}) << "the cursor held";
  EXPECT_EQ(map.cursorLand, 4);
  map.cursorMovable = 1;
  EXPECT_EQ(Press(&map, kPadUp).first, Events{13});
  EXPECT_EQ(map.cursorLand, 9);
  EXPECT_EQ(Press(&map, 1u << 18).first, Events{});
  map.prevCategoryEnabled = 1;
  map.nextCategoryEnabled = 1;
  EXPECT_EQ(Press(&map, 1u << 18), std::pair(Events{5}, Events{})) << "silent";
  EXPECT_EQ(Press(&map, 1u << 19), std::pair(Events{6}, Events{}));
}

TEST_F(LandMapInput, TheEditorMapTakesEveryDecideSilently) {
  using Events = std::vector<int32_t>;
  CEditScenarioLandMap map;
  Open(&map);
  map.cursorLand = 30;
  int32_t refusals = 0;
  map.refusalListener = WindowHandler{&refusals, [](void* count) { ++*static_cast<int32_t*>(count); }};
  EXPECT_EQ(Press(&map, kDefaultButtonMaskA), std::pair(Events{1}, Events{}));
  EXPECT_EQ(refusals, 0);
  EXPECT_EQ(Press(&map, 1u << 23).first, Events{4});
  EXPECT_EQ(Press(&map, 1u << 20).first, Events{3});
  EXPECT_EQ(Press(&map, 0x8u).first, Events{11});
  EXPECT_EQ(Press(&map, 0x1u).first, Events{12});
}

TEST(LandMap, ButtonTwentyAnswersAFreshPressWhenEnabled) {
  CLandMap map;
  map.SetUp();
  EXPECT_FALSE(map.OnPadBit20(true));
  map.padBit20Enabled = 1;
  EXPECT_TRUE(map.OnPadBit20(true));
  EXPECT_FALSE(map.OnPadBit20(false)) << "not on the auto-repeat";
}


// ------------------------------------------------ decide, cancel, buttons

TEST(LandMap, DecideAnswersOnlyATargetLandInSelectionMode) {
  struct Case {
    int32_t mode, cursorLand;
    bool target, refused, decided;
  };
  const Case cases[] = {
      {1, 4, true, false, true},    // code 1, no refusal
      {1, 4, false, true, false},   // refused: the listener runs, code 0
      {0, 4, true, false, false},   {0, 4, false, false, false},  // display: nothing
      {2, 4, false, false, false},  {1, -1, false, false, false},
      {1, 24, false, false, false},
  };
  for (const Case& c : cases) {
    CLandMap map;
    map.SetUp();
    int32_t refusals = 0;
    map.refusalListener = WindowHandler{&refusals, [](void* count) { ++*static_cast<int32_t*>(count); }};
    map.mode = c.mode;
    map.cursorLand = c.cursorLand;
    SetLandTarget(&map.view, 4, c.target);
    EXPECT_EQ(map.IsDecideRefused(), c.refused) << c.mode << " " << c.cursorLand << " " << c.target;
    EXPECT_EQ(refusals, c.refused ? 1 : 0);
    EXPECT_EQ(map.OnDecide(), c.decided) << c.mode << " " << c.cursorLand << " " << c.target;
  }
  CLandMap map;
  map.SetUp();
  map.mode = 1;
  map.cursorLand = 3;
  EXPECT_TRUE(map.IsDecideRefused()) << "refused without a listener too";
  EXPECT_TRUE(map.OnCancel());
}

TEST(LandMap, PadBitThreeAnswersInSelectionModeWhenEnabled) {
  CLandMap map;
  map.SetUp();
  for (const int32_t mode : {0, 1, 2}) {
    for (const uint8_t enabled : {uint8_t{0}, uint8_t{1}}) {
      map.mode = mode;
      map.padBit3Enabled = enabled;
      EXPECT_EQ(map.OnPadBit3(), mode == 1 && enabled != 0) << mode << " " << int{enabled};
    }
  }
}

TEST(LandMap, SetUpAndClearForgetTheListener) {
  CLandMap map;
  int32_t calls = 0;
  map.refusalListener = WindowHandler{&calls, [](void* count) { ++*static_cast<int32_t*>(count); }};
  map.Clear();
  map.mode = 1;
  map.IsDecideRefused();
  map.refusalListener = WindowHandler{&calls, [](void* count) { ++*static_cast<int32_t*>(count); }};
  map.SetUp();
  map.mode = 1;
  map.IsDecideRefused();
  EXPECT_EQ(calls, 0);
}

TEST(LandMap, OwnerColoursMakeTheColouredLandsTheTargets) {
  CLandMap map;
  map.SetUp();
  int32_t colours[kLandMapLands];
  for (int32_t land = 0; land < kLandMapLands; ++land) colours[land] = land % 3 == 0 ? land : -1;
  colours[1] = 24;   // no such colour
  colours[2] = -7;
  ShowLandColours(&map, colours);
  EXPECT_EQ(map.keepColours, 1);
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    const bool shown = land % 3 == 0;
    EXPECT_EQ(map.view.colourKeys[land], shown ? land : -1) << land;
    EXPECT_EQ(IsLandTarget(&map.view, land), shown) << land;
  }
  map.OnUpdate();
  EXPECT_EQ(map.view.colourKeys[3], 3) << "kept over the frame";
  ShowLandColours(&map, nullptr);
  EXPECT_EQ(map.view.targetLands, 0u);
  EXPECT_EQ(map.view.colourKeys[3], -1);
  ShowLandColours(nullptr, colours);
}

// ------------------------------------------------------ the draw contexts

TEST(LandMap, AtMostTwoMapsHoldADrawContext) {
  CLandMap first;
  CLandMap second;
  CLandMap third;
  first.Activate(0);
  second.Activate(0);
  third.Activate(0);
  EXPECT_EQ(first.DrawContext(), 0);
  EXPECT_EQ(second.DrawContext(), 1);
  EXPECT_EQ(third.DrawContext(), -1) << "none free: the map draws nothing";
  first.Activate(0);
  EXPECT_EQ(first.DrawContext(), 0) << "an open map keeps its context";
  first.Deactivate(0);
  EXPECT_EQ(first.DrawContext(), -1);
  third.Activate(0);
  EXPECT_EQ(third.DrawContext(), 0) << "the returned context is free again";
  {
    CLandMap gone;
    gone.Activate(0);
  }
  second.Deactivate(0);
  third.Clear();
  EXPECT_EQ(third.DrawContext(), -1) << "cleared while open";
  CLandMap after[2];
  after[0].Activate(0);
  after[1].Activate(0);
  EXPECT_EQ(after[0].DrawContext() + after[1].DrawContext(), 1)
      << "a destroyed map and a cleared one gave their contexts back";
  after[0].SetUp();
  EXPECT_EQ(after[0].DrawContext(), -1);
  third.Activate(0);
  EXPECT_GE(third.DrawContext(), 0) << "set up again, the map gave its context back";
}

// ------------------------------------------------------ view data and routes

TEST(LandMapViewData, AccessorsKeepTheirRanges) {
  LandMapViewData view;
  InitLandMapViewData(&view);
  SetLandColourKey(&view, 3, 23);
  SetLandColourKey(&view, 4, 24);
  SetLandColourKey(&view, 24, 1);
  EXPECT_EQ(view.colourKeys[3], 23);
  EXPECT_EQ(view.colourKeys[4], -1) << "keys above 23 are refused";
  SetLandPowerMarkerSize(&view, 2, 25);
  SetLandPowerMarkerSize(&view, 3, 26);
  EXPECT_EQ(view.powerSizes[2], 25);
  EXPECT_EQ(view.powerSizes[3], 0);
  for (int32_t i = 0; i < kLandMapArrows; ++i) EXPECT_TRUE(AddLandMapArrow(&view, i, i + 1));
  EXPECT_FALSE(AddLandMapArrow(&view, 0, 1)) << "twelve arrows at most";
  EXPECT_EQ(view.arrowCount, kLandMapArrows);
  ClearLandMapArrows(&view);
  EXPECT_EQ(view.arrowCount, 0);
  for (const auto& [asked, kept] : {std::pair{10, 50}, std::pair{120, 120}, std::pair{400, 150}}) {
    SetLandMapScale(&view, asked);
    EXPECT_EQ(view.scalePercent, kept) << asked;
  }
  SetLandHighlight(&view, 23, true);
  SetLandHighlight(&view, 24, true);
  EXPECT_EQ(view.highlightLands, 1u << 23);
  SetLandTarget(&view, 0, true);
  EXPECT_TRUE(IsLandTarget(&view, 0));
  EXPECT_FALSE(IsLandTarget(&view, -1));
  SetInnerRoute(&view, 51, true);
  SetInnerRoute(&view, 52, true);
  EXPECT_EQ(view.innerRoutes, uint64_t{1} << 51);
  SetLandColourKey(nullptr, 0, 0);
  EXPECT_FALSE(AddLandMapArrow(nullptr, 0, 1));
}

// A view with every field away from what the initialiser and a fresh map
// give, so that each field shows whether it was touched.
LandMapViewData FilledView() {
  LandMapViewData view;
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    view.colourKeys[land] = 7;
    view.markers[land] = 4;
    view.powerSizes[land] = 9;
  }
  for (int32_t i = 0; i < kLandMapArrows; ++i) view.arrows[i] = LandMapArrow{i, 23 - i};
  view.arrowCount = 5;
  view.cursorLandToDraw = 11;
  view.highlightLands = 0x123u;
  view.drawnRoutes = 0xF0F0u;
  view.innerRoutes = 0xABCu;
  view.targetLands = 0x456u;
  view.blinkCounter = 33;
  view.scalePercent = 70;
  view.showMarkers = 1;
  view.showLegend = 1;
  view.showArrows = 1;
  view.showHighlight = 0;
  return view;
}

TEST(LandMapViewData, TheInitialiserLeavesWhatItsOwnersRewrite) {
  LandMapViewData view = FilledView();
  InitLandMapViewData(&view);
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    EXPECT_EQ(view.colourKeys[land], -1) << land;
    EXPECT_EQ(GetLandMarker(&view, land), -1) << land;
    EXPECT_EQ(GetLandPowerMarkerSize(&view, land), 9) << land;
  }
  EXPECT_EQ(view.highlightLands, 0u);
  EXPECT_EQ(view.drawnRoutes, 0u);
  EXPECT_EQ(view.showMarkers, 0);
  EXPECT_EQ(view.showArrows, 0);
  EXPECT_EQ(view.showHighlight, 1);
  EXPECT_EQ(GetLandMapScale(&view), 100);
  // Kept: the owners choose or rewrite these before the map is drawn.
  EXPECT_EQ(view.targetLands, 0x456u);
  EXPECT_EQ(view.innerRoutes, 0xABCu);
  EXPECT_EQ(GetLandMapArrowCount(&view), 5);
  EXPECT_EQ(GetLandMapArrow(&view, 11, true), 11);
  EXPECT_EQ(GetLandMapArrow(&view, 11, false), 12);
  EXPECT_EQ(view.cursorLandToDraw, 11);
  EXPECT_EQ(view.blinkCounter, 33);
  EXPECT_EQ(view.showLegend, 1);
  InitLandMapViewData(nullptr);
}

TEST(LandMap, SetUpKeepsTheTargetsAnOwnerChoseBeforeIt) {
  CLandMap map;
  EXPECT_EQ(map.view.targetLands, 0u) << "a fresh map has no targets";
  EXPECT_EQ(GetLandMapArrowCount(&map.view), 0);
  EXPECT_EQ(map.view.cursorLandToDraw, -1);
  SetLandTarget(&map.view, 6, true);
  AddLandMapArrow(&map.view, 1, 2);
  map.view.showArrows = 1;
  map.SetUp();
  EXPECT_TRUE(IsLandTarget(&map.view, 6));
  EXPECT_EQ(map.view.showArrows, 0) << "the kept arrow is not drawn";
  EXPECT_EQ(map.view.showMarkers, 1);
  EXPECT_EQ(map.view.showLegend, 1);
}

TEST(LandMapViewData, LandsOutsideTheMapChangeNothingAndReadNeutral) {
  for (const int32_t land : {-1, 24, 30, 1000, INT32_MIN, INT32_MAX}) {
    LandMapViewData view = FilledView();
    SetLandTarget(&view, land, true);
    SetLandTarget(&view, land, false);
    SetLandHighlight(&view, land, true);
    SetLandHighlight(&view, land, false);
    SetLandColourKey(&view, land, 3);
    SetLandMarker(&view, land, 2);
    SetLandPowerMarkerSize(&view, land, 20);
    const LandMapViewData filled = FilledView();
    EXPECT_EQ(view.targetLands, filled.targetLands) << land;
    EXPECT_EQ(view.highlightLands, filled.highlightLands) << land;
    for (int32_t n = 0; n < kLandMapLands; ++n) {
      EXPECT_EQ(view.colourKeys[n], 7) << land;
      EXPECT_EQ(view.markers[n], 4) << land;
      EXPECT_EQ(view.powerSizes[n], 9) << land;
    }
    SetLandTarget(&view, 0, true);
    SetLandHighlight(&view, 0, true);
    view.targetLands = view.highlightLands = ~0u;  // even the bits past land 23
    EXPECT_FALSE(IsLandTarget(&view, land)) << land;
    EXPECT_FALSE(IsLandHighlighted(&view, land)) << land;
    EXPECT_EQ(GetLandMarker(&view, land), -1) << land;
    EXPECT_EQ(GetLandPowerMarkerSize(&view, land), 0) << land;
  }
  EXPECT_FALSE(IsLandTarget(nullptr, 0));
  EXPECT_EQ(GetLandMarker(nullptr, 0), -1);
  EXPECT_EQ(GetLandPowerMarkerSize(nullptr, 0), 0);
}

TEST(LandMapViewData, EachLandSetterStoresOnlyItsOwnValues) {
  struct Case {
    const char* name;
    void (*apply)(LandMapViewData*);
    uint32_t targets, highlight;
    int32_t colour5, marker3, size3;
  };
  // FilledView: targets 0x456, highlight 0x123, colours 7, markers 4, sizes 9.
  const Case cases[] = {
      {"target on", [](LandMapViewData* v) { SetLandTarget(v, 0, true); }, 0x457u, 0x123u, 7, 4, 9},
      {"target off", [](LandMapViewData* v) { SetLandTarget(v, 2, false); }, 0x452u, 0x123u, 7, 4, 9},
      {"target 23", [](LandMapViewData* v) { SetLandTarget(v, 23, true); }, 0x800456u, 0x123u, 7, 4, 9},
      {"highlight on", [](LandMapViewData* v) { SetLandHighlight(v, 23, true); }, 0x456u, 0x800123u, 7, 4, 9},
      {"highlight off", [](LandMapViewData* v) { SetLandHighlight(v, 8, false); }, 0x456u, 0x23u, 7, 4, 9},
      {"highlights cleared", [](LandMapViewData* v) { ClearLandHighlights(v); }, 0x456u, 0u, 7, 4, 9},
      {"colour -1", [](LandMapViewData* v) { SetLandColourKey(v, 5, -1); }, 0x456u, 0x123u, -1, 4, 9},
      {"colour 23", [](LandMapViewData* v) { SetLandColourKey(v, 5, 23); }, 0x456u, 0x123u, 23, 4, 9},
      {"colour 24 refused", [](LandMapViewData* v) { SetLandColourKey(v, 5, 24); }, 0x456u, 0x123u, 7, 4, 9},
      {"colour -2 refused", [](LandMapViewData* v) { SetLandColourKey(v, 5, -2); }, 0x456u, 0x123u, 7, 4, 9},
      {"any marker", [](LandMapViewData* v) { SetLandMarker(v, 3, 99); }, 0x456u, 0x123u, 7, 99, 9},
      {"size 25", [](LandMapViewData* v) { SetLandPowerMarkerSize(v, 3, 25); }, 0x456u, 0x123u, 7, 4, 25},
      {"size 0", [](LandMapViewData* v) { SetLandPowerMarkerSize(v, 3, 0); }, 0x456u, 0x123u, 7, 4, 0},
      {"size 26 refused", [](LandMapViewData* v) { SetLandPowerMarkerSize(v, 3, 26); }, 0x456u, 0x123u, 7, 4, 9},
      {"size -1 refused", [](LandMapViewData* v) { SetLandPowerMarkerSize(v, 3, -1); }, 0x456u, 0x123u, 7, 4, 9},
      {"all targets", [](LandMapViewData* v) { v->targetLands = kLandMapAllLands; }, 0xFFFFFFu, 0x123u, 7, 4, 9},
  };
  for (const Case& c : cases) {
    LandMapViewData view = FilledView();
    c.apply(&view);
    EXPECT_EQ(view.targetLands, c.targets) << c.name;
    EXPECT_EQ(view.highlightLands, c.highlight) << c.name;
    EXPECT_EQ(view.colourKeys[5], c.colour5) << c.name;
    EXPECT_EQ(view.colourKeys[4], 7) << c.name;
    EXPECT_EQ(GetLandMarker(&view, 3), c.marker3) << c.name;
    EXPECT_EQ(GetLandMarker(&view, 2), 4) << c.name;
    EXPECT_EQ(GetLandPowerMarkerSize(&view, 3), c.size3) << c.name;
  }
}

TEST(LandMapViewData, AnInnerRouteIsAlwaysDrawn) {
  struct Case {
    const char* name;
    int32_t route;
    bool inner, on;
    uint64_t drawn, innerSet;
  };
  const uint64_t drawn = 0xF0F0u;
  const uint64_t inner = 0xABCu;
  const uint64_t bit40 = uint64_t{1} << 40;
  const Case cases[] = {
      {"inner 40 off", 40, true, false, drawn | bit40, inner},
      {"inner 40 on", 40, true, true, drawn | bit40, inner | bit40},
      {"inner 3 off", 3, true, false, drawn | 0x8u, inner & ~uint64_t{0x8}},
      {"inner 51 on", 51, true, true, drawn | uint64_t{1} << 51, inner | uint64_t{1} << 51},
      {"inner 52", 52, true, true, drawn, inner},
      {"inner -1", -1, true, true, drawn, inner},
      {"drawn 4 off", 4, false, false, drawn & ~uint64_t{0x10}, inner},
      {"drawn 0 on", 0, false, true, drawn | 1u, inner},
      {"drawn 52", 52, false, true, drawn, inner},
  };
  for (const Case& c : cases) {
    LandMapViewData view = FilledView();
    (c.inner ? SetInnerRoute : SetDrawnRoute)(&view, c.route, c.on);
    EXPECT_EQ(view.drawnRoutes, c.drawn) << c.name;
    EXPECT_EQ(view.innerRoutes, c.innerSet) << c.name;
  }
  LandMapViewData view = FilledView();
  view.drawnRoutes = view.innerRoutes = ~uint64_t{0};  // bits past route 51 too
  for (const int32_t route : {-1, 52, 63, 64, INT32_MAX}) {
    EXPECT_FALSE(IsDrawnRoute(&view, route)) << route;
    EXPECT_FALSE(IsInnerRoute(&view, route)) << route;
  }
  EXPECT_TRUE(IsDrawnRoute(&view, 51));
  EXPECT_TRUE(IsInnerRoute(&view, 0));
  view.innerRoutes = 0;
  EXPECT_FALSE(IsInnerRoute(&view, 0));
  EXPECT_FALSE(IsDrawnRoute(nullptr, 0));
  SetInnerRoute(nullptr, 0, true);
}

TEST(LandMapViewData, ArrowsStopAtTwelveAndClearingRestartsAtTheFirst) {
  LandMapViewData view;
  InitLandMapViewData(&view);
  for (int32_t i = 0; i < kLandMapArrows; ++i) ASSERT_TRUE(AddLandMapArrow(&view, -5 - i, 99 + i));
  EXPECT_FALSE(AddLandMapArrow(&view, 1, 2));
  EXPECT_EQ(GetLandMapArrowCount(&view), kLandMapArrows);
  EXPECT_EQ(GetLandMapArrow(&view, 11, true), -16) << "land numbers are stored whatever their value";
  EXPECT_EQ(GetLandMapArrow(&view, 11, false), 110);
  ClearLandMapArrows(&view);
  EXPECT_EQ(GetLandMapArrowCount(&view), 0);
  EXPECT_EQ(GetLandMapArrow(&view, 1, true), -6) << "the stored pairs stay";
  ASSERT_TRUE(AddLandMapArrow(&view, 3, 4));
  EXPECT_EQ(GetLandMapArrow(&view, 0, true), 3);
  EXPECT_EQ(GetLandMapArrow(&view, 0, false), 4);
  EXPECT_EQ(GetLandMapArrowCount(&view), 1);
  SetLandMapArrow(&view, 7, 8, 9);
  SetLandMapArrow(&view, 12, 1, 1);
  SetLandMapArrow(&view, -1, 1, 1);
  EXPECT_EQ(GetLandMapArrowCount(&view), 1) << "placing an arrow leaves the count";
  EXPECT_EQ(GetLandMapArrow(&view, 7, true), 8);
  EXPECT_EQ(GetLandMapArrow(&view, 7, false), 9);
  for (const int32_t index : {-1, 12, INT32_MIN}) {
    EXPECT_EQ(GetLandMapArrow(&view, index, true), -1) << index;
    EXPECT_EQ(GetLandMapArrow(&view, index, false), -1) << index;
  }
  view.arrowCount = -3;  // a count written from outside the accessors
  EXPECT_FALSE(AddLandMapArrow(&view, 1, 2));
  EXPECT_EQ(GetLandMapArrowCount(nullptr), 0);
  EXPECT_EQ(GetLandMapArrow(nullptr, 0, true), -1);
}

TEST(LandMapViewData, TheScaleIsClampedAsAnUnsignedValue) {
  const std::pair<int32_t, int32_t> cases[] = {
      {20, 50}, {49, 50}, {50, 50}, {100, 100}, {150, 150}, {151, 150}, {200, 150}, {0, 50}, {-1, 150}, {INT32_MIN, 150},
  };
  for (const auto& [asked, kept] : cases) {
    LandMapViewData view;
    SetLandMapScale(&view, asked);
    EXPECT_EQ(GetLandMapScale(&view), kept) << asked;
  }
  SetLandMapScale(nullptr, 70);
  EXPECT_EQ(GetLandMapScale(nullptr), 100);
}

TEST(LandMapViewData, ThePaletteHasTwentyFourColoursAndBlackBeyond) {
  const auto same = [](PrimColor a, PrimColor b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  EXPECT_TRUE(same(GetInfluenceColour(0), ToLinearColor(64, 96, 255, 255)));
  EXPECT_TRUE(same(GetInfluenceColour(18), ToLinearColor(115, 115, 115, 255)));
  EXPECT_TRUE(same(GetInfluenceColour(23), ToLinearColor(229, 36, 255, 255)));
  for (const int32_t key : {-1, 24, 1000}) EXPECT_TRUE(same(GetInfluenceColour(key), PrimColor{0, 0, 0, 255})) << key;
}

TEST(LandMapRoutes, TheTableAnswersOnlyOrderedPairs) {
  EXPECT_EQ(GetLandRouteIndex(2, 5), 6);
  EXPECT_EQ(GetLandRouteIndex(5, 2), -1) << "only a < b";
  EXPECT_EQ(GetLandRouteIndex(0, 1), 0);
  EXPECT_EQ(GetLandRouteIndex(22, 23), 51);
  EXPECT_EQ(GetLandRouteIndex(0, 3), -1);
  EXPECT_EQ(GetLandRouteIndex(-1, 0), -1);
  EXPECT_EQ(GetLandRouteIndex(23, 24), -1);
  for (int32_t r = 0; r < kLandRoutes; ++r) {
    int32_t a = -1;
    int32_t b = -1;
    ASSERT_TRUE(GetLandRouteLands(r, &a, &b));
    EXPECT_LT(a, b);
    EXPECT_EQ(GetLandRouteIndex(a, b), r);
  }
  int32_t a = 0;
  int32_t b = 0;
  EXPECT_FALSE(GetLandRouteLands(52, &a, &b));
}

// ------------------------------------------------- the frame's realm reads

// Lands without holders, influences without rulers; helpers put officers
// into lands and influences.
class LandMapWorld : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    for (int32_t land = 0; land < kLandMapLands; ++land) GetLandRecord(land)->rulingOfficer = -1;
    map.SetUp();
  }

  // Officer `officer` of `influence` stands in `land` with `position`.
  static void Place(int32_t officer, int32_t influence, int32_t land, int32_t position = 0) {
    Serve(officer, influence);
    SetOfficerLand(officer, land);
    SetOfficerPosition(officer, position);
  }
  static void Hold(int32_t land, int32_t officer) { SetLandHolder(land, officer); }
  static InfluenceRecord* Force(int32_t influence, int32_t ruler, int32_t homeLand = 0, int32_t troops = 0) {
    InfluenceRecord* record = GetRealmInfluence(influence);
    record->leader = static_cast<int16_t>(ruler);
    record->homeLand = static_cast<int16_t>(homeLand);
    SetCounterSecond(&record->resources, troops);
    return record;
  }
  static void Trend(int32_t land, int32_t trend) { GetLandRecord(land)->adjustment = static_cast<int8_t>(trend); }

  CLandMap map;
};

TEST_F(LandMapWorld, ColoursFollowTheHoldersInfluenceUnlessKept) {
  Force(3, 100, 17);
  Force(4, 101, 30);  // no colour 30: the key is left as it was
  Place(100, 3, 0);
  Place(101, 4, 1);
  Hold(0, 100);
  Hold(1, 101);
  Hold(2, 102);  // an officer without a person
  map.view.colourKeys[1] = 9;
  map.OnUpdate();
  EXPECT_EQ(map.view.colourKeys[0], 17);
  EXPECT_EQ(map.view.colourKeys[1], 9);
  EXPECT_EQ(map.view.colourKeys[2], -1);
  EXPECT_EQ(map.view.colourKeys[5], -1) << "no holder";
  map.keepColours = 1;
  map.view.colourKeys[0] = 2;
  map.OnUpdate();
  EXPECT_EQ(map.view.colourKeys[0], 2);
}

TEST_F(LandMapWorld, MarkersShowCapitalsHoldersAndTrends) {
  Force(1, 200);
  Place(200, 1, 4);       // the ruler stands in land 4 and holds it
  Place(201, 1, 4, 4);    // a prefect in the ruler's land
  Place(202, 1, 6);       // holds land 6 and stands in it
  Place(203, 1, 9);       // holds land 7, stands elsewhere
  Hold(4, 200);
  Hold(5, 201);
  Hold(6, 202);
  Hold(7, 203);
  SetOfficerLand(201, 5);
  Trend(6, 10);
  Trend(7, -11);
  Trend(4, 9);
  map.OnUpdate();
  EXPECT_EQ(map.view.markers[4], kLandMarkerCapital);
  EXPECT_EQ(map.view.markers[5], kLandMarkerHolderPresent) << "a prefect's land is never a capital";
  EXPECT_EQ(map.view.markers[6], kLandMarkerHolderPresent) << "trends only with a trend mode";
  EXPECT_EQ(map.view.markers[7], 0);
  EXPECT_EQ(map.view.markers[8], 0) << "no holder";
  map.trendMode = 2;
  map.OnUpdate();
  EXPECT_EQ(map.view.markers[4], kLandMarkerCapital) << "9 is no high trend";
  EXPECT_EQ(map.view.markers[6], kLandMarkerHolderPresent + kLandMarkerHighTrend);
  EXPECT_EQ(map.view.markers[7], kLandMarkerLowTrend);
  // Mode 1 reads the highlight the frame before left: land 7 only.
  map.trendMode = 1;
  map.highlightMode = 1;
  map.view.highlightLands = 1u << 7;
  map.OnUpdate();
  EXPECT_EQ(map.view.markers[6], kLandMarkerHolderPresent);
  EXPECT_EQ(map.view.markers[7], kLandMarkerLowTrend);
  EXPECT_EQ(map.view.powerSizes[4], 0) << "power markers only in the power view";
  map.mode = 2;
  map.OnUpdate();
  EXPECT_EQ(map.view.powerSizes[4], 15) << "the only ruled influence";
  EXPECT_EQ(map.view.powerSizes[6], 0) << "not a capital";
}

TEST_F(LandMapWorld, PowerMarkersScaleBetweenTheFewestAndTheMostTroops) {
  Force(0, 300, 0, 100);
  Force(1, 301, 0, 300);
  Force(2, 302, 0, 150);
  Force(3, 303, 0, 10);  // a vagabond band: out of the comparison
  for (const int32_t officer : {300, 301, 302, 303}) Serve(officer, officer - 300);
  SetOfficerPosition(303, 7);
  EXPECT_EQ(CalcInfluencePowerMarkerSize(0), 5);
  EXPECT_EQ(CalcInfluencePowerMarkerSize(1), 25);
  EXPECT_EQ(CalcInfluencePowerMarkerSize(2), 10);  // ceiling(5 + 20 * 50 / 200)
  EXPECT_EQ(CalcInfluencePowerMarkerSize(3), 5) << "below the fewest: the smallest, not the largest";
  EXPECT_EQ(CalcInfluencePowerMarkerSize(4), 5) << "no ruler";
  EXPECT_EQ(CalcInfluencePowerMarkerSize(40), 5);
  EXPECT_EQ(CalcInfluencePowerMarkerSize(-1), 5);
  SetCounterSecond(&GetRealmInfluence(2)->resources, 151);
  EXPECT_EQ(CalcInfluencePowerMarkerSize(2), 11) << "rounded up: 5 + 20 * 51 / 200";
  for (const int32_t n : {0, 1, 2}) SetCounterSecond(&GetRealmInfluence(n)->resources, 70);
  for (const int32_t n : {0, 1, 2}) EXPECT_EQ(CalcInfluencePowerMarkerSize(n), 15) << "all alike";
}

TEST_F(LandMapWorld, RoutesHideWithinAHolderAndJoinAnInfluence) {
  Force(1, 400);
  Force(2, 402);
  Place(400, 1, 1);
  Place(401, 1, 2);
  Place(402, 2, 3);
  Hold(0, 400);
  Hold(1, 400);  // lands 0 and 1: one holder
  Hold(2, 401);  // land 2: the same influence, another holder
  Hold(3, 402);  // land 3: another influence
  map.OnUpdate();
  const auto drawn = [&](int32_t a, int32_t b) { return (map.view.drawnRoutes >> GetLandRouteIndex(a, b)) & 1u; };
  const auto inner = [&](int32_t a, int32_t b) { return (map.view.innerRoutes >> GetLandRouteIndex(a, b)) & 1u; };
  EXPECT_EQ(drawn(0, 1), 0u) << "one holder: no route";
  EXPECT_EQ(inner(0, 1), 0u);
  EXPECT_EQ(drawn(1, 2), 1u);
  EXPECT_EQ(inner(1, 2), 1u) << "one influence, two holders: the inner route";
  EXPECT_EQ(drawn(0, 2), 1u);
  EXPECT_EQ(drawn(1, 3), 1u) << "two influences: a plain route";
  EXPECT_EQ(inner(1, 3), 0u);
  EXPECT_EQ(drawn(8, 9), 0u) << "two lands without holders compare equal";
  EXPECT_EQ(inner(8, 9), 0u);
}

TEST_F(LandMapWorld, TheLandsNextToThePlayerBecomeTheTargets) {
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
    for (int8_t& next : side->five) next = -1;
  }
  GetRealmTable2Record(GetRealmTable2(), 3)->five[4] = 6;
  GetRealmTable2Record(GetRealmTable2(), 7)->five[0] = 6;
  Force(1, 500, 12);
  Place(500, 1, 6);
  Hold(3, 500);
  Hold(4, 500);
  SetPlayerOfficer(500);
  map.markAdjacentToPlayer = 1;
  SetLandMaskAll(&map, true);
  map.OnUpdate();
  EXPECT_EQ(map.view.targetLands, (1u << 3) | (1u << 7));
  EXPECT_EQ(map.view.colourKeys[3], 12);
  EXPECT_EQ(map.view.colourKeys[4], -1) << "held, but not next to the player";
  GetRealmOfficer(500)->live.extra = -1;  // the player stands nowhere
  map.OnUpdate();
  EXPECT_EQ(map.view.targetLands, 0u);
  for (int32_t land = 0; land < kLandMapLands; ++land) EXPECT_EQ(map.view.colourKeys[land], -1) << land;
}

TEST_F(LandMapWorld, AttackArrowsJoinTheStagingAndTargetLandsOfTheArmiesUnderWay) {
  const auto army = [](int32_t influence, int32_t month, int32_t count, int32_t from, int32_t to) {
    InfluenceState* state = &GetRealmInfluence(influence)->state;
    SetInfluenceCount(state, 0, month);
    SetInfluenceCount(state, 1, count);
    SetInfluenceLandByte(state, 0, from);
    SetInfluenceLandByte(state, 1, to);
  };
  for (int32_t n = 0; n < kRealmInfluenceCount; ++n) Force(n, -1);
  Force(1, 600);
  army(1, 0, 1, 3, 4);
  Force(2, 601);
  army(2, 5, 1, 6, 7);  // still planned for a month
  Force(3, 602);
  army(3, 0, 0, 8, 9);  // no army
  Force(4, 603);
  army(4, 0, 2, -1, 10);  // no staging land: kept, the draw skips it
  Force(5, 604);
  army(5, 0, 1, 11, -1);  // no target
  army(6, 0, 1, 12, 13);  // no ruler
  AddLandMapArrow(&map.view, 20, 21);
  ShowInfluenceAttackArrows(&map);
  EXPECT_EQ(map.view.showArrows, 1);
  ASSERT_EQ(map.view.arrowCount, 2);
  EXPECT_EQ(map.view.arrows[0].from, 3);
  EXPECT_EQ(map.view.arrows[0].to, 4);
  EXPECT_EQ(map.view.arrows[1].from, -1);
  EXPECT_EQ(map.view.arrows[1].to, 10);
  for (int32_t n = 10; n < 30; ++n) {
    Force(n, 610 + n);
    army(n, 0, 1, 0, 1);
  }
  ShowInfluenceAttackArrows(&map);
  EXPECT_EQ(map.view.arrowCount, kLandMapArrows) << "the first twelve";
  ShowInfluenceAttackArrows(nullptr);
}

}  // namespace
