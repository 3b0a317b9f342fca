// The land map: the highlight (in highlight mode 0 it follows the cursor
// land, otherwise it stays as the owner left it), the cursor, decide and
// cancel, the route table, and what each frame
// works out from the realm tables: colours, markers, power markers, routes
// and the lands next to the player.

#include "game/realm/strategy/land_map.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/core/frame_timer.h"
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

// Each case seeds the highlight first, so the check can tell a set that was rebuilt from one that
// survived the frame.
TEST(LandMap, TheHighlightFollowsTheCursorLandInModeZero) {
  struct Case {
    int32_t highlightMode, cursorLand;
    // Bit n stands for land n: cursor land 5 gives 1u << 5 = 0x20, and the last land, 23, takes
    // the top bit of a 24-bit set.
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
    map.view.glowLands = c.before;
    map.OnUpdate();
    EXPECT_EQ(map.view.glowLands, c.after) << c.highlightMode << " " << c.cursorLand;
  }
}

// Three settings decide together whether the cursor land reaches the view: mode must be 1,
// highlightMode must not be 2 and cursorShown must be set. Otherwise markedLand is -1.
TEST(LandMap, TheCursorIsDrawnOnlyInSelectionMode) {
  CLandMap map;
  map.SetUp();
  map.cursorLand = 7;
  map.OnUpdate();
  EXPECT_EQ(map.view.markedLand, -1);
  map.mode = 1;
  map.OnUpdate();
  EXPECT_EQ(map.view.markedLand, 7);
  map.highlightMode = 1;
  map.OnUpdate();
  EXPECT_EQ(map.view.markedLand, 7) << "the owner's highlight still shows the cursor";
  map.highlightMode = 2;
  map.OnUpdate();
  EXPECT_EQ(map.view.markedLand, -1) << "highlight mode 2 hides it even in selection";
  // Back to highlight mode 0, which drew the cursor above, so that only cursorShown can account
  // for the -1.
  map.highlightMode = 0;
  map.cursorShown = 0;
  map.OnUpdate();
  EXPECT_EQ(map.view.markedLand, -1);
}

TEST(LandMap, SetUpRestoresTheDefaultsAndMaskAllCoversTheLands) {
  CLandMap map;
  // The fields are spoiled first, so the defaults found afterwards must have been written by SetUp
  // and not left over from construction.
  map.mode = 2;
  map.cursorLand = 9;
  map.view.showGlow = 0;
  map.SetUp();
  EXPECT_EQ(map.mode, 0);
  EXPECT_EQ(map.cursorLand, 0);
  EXPECT_EQ(map.view.showGlow, 1);
  EXPECT_EQ(map.view.showPlate, 1);
  EXPECT_EQ(map.view.showLandIcons, 1);
  EXPECT_EQ(map.view.landColour[0], -1);
  EXPECT_EQ(map.view.landIcon[23], -1);
  EXPECT_EQ(map.view.zoomPercent, 100);
  map.view.glowLands = 0x5u;
  SetLandMaskAll(&map, true);
  // One bit for each of the 24 lands: (1u << 24) - 1 = 0xFFFFFF. Bits 24 to 31 have no land and
  // must stay clear.
  EXPECT_EQ(map.view.selectableLands, 0xFFFFFFu);
  EXPECT_EQ(map.view.glowLands, 0x5u) << "the mask is the target set, not the highlight";
  SetLandMaskAll(&map, false);
  EXPECT_EQ(map.view.selectableLands, 0u);
  // Passes by returning: a null map is ignored, not dereferenced.
  SetLandMaskAll(nullptr, true);
}

// A new map has not been set up: it does not blink and shows neither
// markers, legend nor arrows; set-up starts the blink but leaves its count
// where it stood, so a map set up again keeps its pulse.
TEST(LandMap, TheBlinkAdvancesByTheFrameTicksOnceSetUp) {
  // The blink step comes from the global frame rate setting, so it is fixed first; a setting of 1
  // gives one tick a frame.
  ASSERT_TRUE(SetFrameRate(1));
  CLandMap map;
  EXPECT_EQ(map.mode, 0);
  EXPECT_EQ(map.largeMap, 1);
  EXPECT_EQ(map.cursorShown, 1);
  EXPECT_EQ(map.view.showLandIcons, 0);
  EXPECT_EQ(map.view.showPlate, 0);
  EXPECT_EQ(map.view.showArrows, 0);
  EXPECT_EQ(map.view.showGlow, 1);
  EXPECT_EQ(map.DrawContext(), -1);
  map.blinkCounter = 7;
  map.OnUpdate();
  EXPECT_EQ(map.blinkCounter, 7) << "no blink before set-up";
  EXPECT_EQ(map.view.markerCounter, 7) << "the copy is taken all the same";
  map.SetUp();
  EXPECT_EQ(map.blinkCounter, 7) << "set-up leaves the count alone";
  map.OnUpdate();
  EXPECT_EQ(map.blinkCounter, 8);
  // Two ticks a frame at 30 frames per second; the count wraps at 60.
  ASSERT_TRUE(SetFrameRate(2));
  // 58 + 2 = 60 wraps to 0. The view's copy is taken after the step, so both counts read 0 in the
  // same frame.
  map.blinkCounter = 58;
  map.OnUpdate();
  EXPECT_EQ(map.blinkCounter, 0);
  EXPECT_EQ(map.view.markerCounter, 0);
  map.OnUpdate();
  EXPECT_EQ(map.view.markerCounter, 2);
  // Switching the blink off holds the count at the 2 it had reached; it does not reset it.
  map.blinkEnabled = 0;
  map.OnUpdate();
  EXPECT_EQ(map.blinkCounter, 2);
  // The frame rate outlives this test, so it goes back to the value set at the start.
  ASSERT_TRUE(SetFrameRate(1));
}

TEST(LandMap, TheMapsArrowListStopsAtTwelve) {
  CLandMap map;
  for (int32_t i = 0; i < kLandMapArrows; ++i) ASSERT_TRUE(AddLandMapArrow(&map, i, i + 1)) << i;
  EXPECT_FALSE(AddLandMapArrow(&map, 20, 21)) << "a thirteenth arrow";
  EXPECT_EQ(GetArrowCount(&map.view), kLandMapArrows);
  // Arrow 11 was added as 11 to 12, so the answer 11 shows that true asks for the land where the
  // arrow starts.
  EXPECT_EQ(GetArrow(&map.view, 11, true), 11);
  EXPECT_FALSE(AddLandMapArrow(nullptr, 0, 1));
}

// The cursor follows the side records' up, down, left and right bytes.
class LandMapCursor : public state_rules::StateRulesTest {
 protected:
  // This writes the shared realm table, not the map. The map looks a neighbour up at the moment of
  // the press, so a change made after set-up takes effect at once.
  static void Neighbours(int32_t land, int8_t up, int8_t down, int8_t left, int8_t right) {
    RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), land);
    side->four[0] = up;
    side->four[1] = down;
    side->four[2] = left;
    side->four[3] = right;
  }
};

TEST_F(LandMapCursor, MovesOnlyToAnotherLand) {
  // Land 5 covers every outcome: two real moves (up to 2, down to 9), a link back to itself and a
  // missing neighbour, -1.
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
  // The last two cases start off the map, at -1 and 24, where there is no side record to read; the
  // cursor must stay where it is.
  for (const Case& c : cases) {
    map.cursorLand = c.from;
    // Any non-zero count would do. A move restarts the blink at 0, while a refused press must
    // leave the 33 standing.
    map.blinkCounter = 33;
    EXPECT_EQ((map.*c.move)(true), c.moved) << c.from << " to " << c.to;
    EXPECT_EQ(map.cursorLand, c.to);
    EXPECT_EQ(map.blinkCounter, c.moved ? 0 : 33);
  }
  // The neighbour byte is checked against the land range too: 24 is one past the last land, 23.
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
    // The list is static and outlives each test, so what an earlier test recorded is dropped here.
    sounds_.clear();
    // The lambda captures nothing and so cannot reach a fixture object, which is why the list it
    // fills is a static member.
    ui_->playSystemSe = [](int32_t id, float) { sounds_.push_back(id); };
  }
  void TearDown() override {
    DestroyPadStateBlock();
    LandMapCursor::TearDown();
  }
  void Open(CLandMap* map) {
    // SetUp has to come before Activate, because on an open map it gives the draw context back.
    map->SetUp();
    // The handler gets this pointer back untyped, and its cast holds only while the target is a
    // vector of int32_t. Change the two assignments together.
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
    // Both fields are set, so that an answer given only to a fresh press and one given to the
    // auto-repeat can each be reached.
    pads_->pads[0].pressed = bits;
    pads_->pads[0].repeat = bits;
    map->Input();
    // Cleared again so that the press lasts for one Input call and does not leak into the next.
    pads_->pads[0].pressed = 0;
    pads_->pads[0].repeat = 0;
    // The pair copies both lists, so a result stays valid after the next press clears them.
    return {events_, sounds_};
  }

  PadStateBlock* pads_ = nullptr;
  std::vector<int32_t> events_;
  static inline std::vector<int32_t> sounds_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(LandMapInput, TheBaseDeliversTheMapsResultCodes) {
  using Events = std::vector<int32_t>;
  // Land 4 has land 9 above it and itself below, so up moves the cursor and down does not.
  Neighbours(4, 9, 4, -1, -1);
  CLandMap map;
  Open(&map);
  map.mode = 1;
  map.cursorLand = 4;
  SetLandSelectable(&map.view, 4, true);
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
  // The order of the cases matters, since one map runs through them all. The up press takes the
  // cursor from 4 to 9, and only land 4 is a target, so the decide that follows is refused with
  // code 0 and sound 7.
  for (const Case& c : cases) {
    const auto [events, sounds] = Press(&map, c.bits);
    EXPECT_EQ(events, c.events) << c.what;
    EXPECT_EQ(sounds, c.sounds) << c.what;
  }
  map.padBit3Enabled = 1;
  EXPECT_EQ(Press(&map, 0x8u).first, Events{11});
  // In mode 0 a decide gives no event at all, unlike the code 0 that a refusal sends in mode 1.
  map.mode = 0;
  EXPECT_EQ(Press(&map, kDefaultButtonMaskA).first, Events{}) << "display only";
}

TEST_F(LandMapInput, TheCommandMapHoldsItsCursorAndAnswersTheCategories) {
  using Events = std::vector<int32_t>;
  Neighbours(4, 9, 4, -1, -1);
  CCommandSelLandMap map;
  Open(&map);
  map.cursorLand = 4;
  // Land 9 does lie above, so the missing event comes from cursorMovable, not yet set, and not
  // from the neighbour table.
  EXPECT_EQ(Press(&map, kPadUp).first, Events{}) << "the cursor held";
  EXPECT_EQ(map.cursorLand, 4);
  map.cursorMovable = 1;
  EXPECT_EQ(Press(&map, kPadUp).first, Events{13});
  EXPECT_EQ(map.cursorLand, 9);
  EXPECT_EQ(Press(&map, 1u << 18).first, Events{});
  // Bit 18 gave nothing just before. With both flags raised, bits 18 and 19 answer 5 and 6 and
  // play no sound.
  map.prevCategoryEnabled = 1;
  map.nextCategoryEnabled = 1;
  EXPECT_EQ(Press(&map, 1u << 18), std::pair(Events{5}, Events{})) << "silent";
  EXPECT_EQ(Press(&map, 1u << 19), std::pair(Events{6}, Events{}));
}

TEST_F(LandMapInput, TheEditorMapTakesEveryDecideSilently) {
  using Events = std::vector<int32_t>;
  CEditScenarioLandMap map;
  Open(&map);
  // There is no land 30 and no target has been set, so a decide that checked the cursor or the
  // targets, as the plain map's does, could not answer 1.
  map.cursorLand = 30;
  int32_t refusals = 0;
  map.refusalListener = WindowHandler{&refusals, [](void* count) { ++*static_cast<int32_t*>(count); }};
  EXPECT_EQ(Press(&map, kDefaultButtonMaskA), std::pair(Events{1}, Events{}));
  EXPECT_EQ(refusals, 0);
  // These four bits answer without any enabling flag being set, whereas the plain map ignores 0x8
  // until padBit3Enabled is raised.
  EXPECT_EQ(Press(&map, 1u << 23).first, Events{4});
  EXPECT_EQ(Press(&map, 1u << 20).first, Events{3});
  EXPECT_EQ(Press(&map, 0x8u).first, Events{11});
  EXPECT_EQ(Press(&map, 0x1u).first, Events{12});
}

// Two conditions must hold together. The first call has the fresh press without the flag, the last
// has the flag without the fresh press, and only the one between has both.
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
    // It is land 4 that is set or cleared in every case, wherever the cursor stands, so the rows
    // at -1 and 24 test the cursor's range.
    SetLandSelectable(&map.view, 4, c.target);
    // Asking has a side effect: a refusal runs the listener. It is therefore asked once, before
    // the count is read.
    EXPECT_EQ(map.IsDecideRefused(), c.refused) << c.mode << " " << c.cursorLand << " " << c.target;
    EXPECT_EQ(refusals, c.refused ? 1 : 0);
    // Refused and decided are not opposites. Outside mode 1, or with the cursor at -1 or 24, both
    // are false and the press gives nothing.
    EXPECT_EQ(map.OnDecide(), c.decided) << c.mode << " " << c.cursorLand << " " << c.target;
  }
  CLandMap map;
  map.SetUp();
  map.mode = 1;
  map.cursorLand = 3;
  EXPECT_TRUE(map.IsDecideRefused()) << "refused without a listener too";
  EXPECT_TRUE(map.OnCancel());
}

// All six pairs of mode and flag are tried; only mode 1 with the flag set answers.
TEST(LandMap, PadBitThreeAnswersInSelectionModeWhenEnabled) {
  CLandMap map;
  map.SetUp();
  for (const int32_t mode : {0, 1, 2}) {
    for (const uint8_t enabled : {uint8_t{0}, uint8_t{1}}) {
      map.mode = mode;
      map.padBit3Enabled = enabled;
      // The flag is widened to int for the message, because a uint8_t would be streamed as a
      // character.
      EXPECT_EQ(map.OnPadBit3(), mode == 1 && enabled != 0) << mode << " " << int{enabled};
    }
  }
}

// The count is read once, at the end, so a call from either half would show: Clear and SetUp must
// each drop the listener installed just before.
TEST(LandMap, SetUpAndClearForgetTheListener) {
  CLandMap map;
  int32_t calls = 0;
  map.refusalListener = WindowHandler{&calls, [](void* count) { ++*static_cast<int32_t*>(count); }};
  map.Clear();
  map.mode = 1;
  map.IsDecideRefused();
  map.refusalListener = WindowHandler{&calls, [](void* count) { ++*static_cast<int32_t*>(count); }};
  map.SetUp();
  // SetUp put the mode back to 0, and a refusal arises only in mode 1; without this line the
  // listener could not run even if it had been kept.
  map.mode = 1;
  map.IsDecideRefused();
  EXPECT_EQ(calls, 0);
}

TEST(LandMap, OwnerColoursMakeTheColouredLandsTheTargets) {
  CLandMap map;
  map.SetUp();
  int32_t colours[kLandMapLands];
  // Lands 0, 3, 6 and so on up to 21 use their own number as colour key, and the rest get -1, no
  // colour.
  for (int32_t land = 0; land < kLandMapLands; ++land) colours[land] = land % 3 == 0 ? land : -1;
  colours[1] = 24;   // no such colour
  colours[2] = -7;
  ShowLandColours(&map, colours);
  // The flag stops the next OnUpdate from working the colours out of the realm tables again, which
  // would drop the ones given here.
  EXPECT_EQ(map.keepColours, 1);
  for (int32_t land = 0; land < kLandMapLands; ++land) {
    const bool shown = land % 3 == 0;
    EXPECT_EQ(map.view.landColour[land], shown ? land : -1) << land;
    EXPECT_EQ(IsLandSelectable(&map.view, land), shown) << land;
  }
  map.OnUpdate();
  EXPECT_EQ(map.view.landColour[3], 3) << "kept over the frame";
  // A null table is not ignored as a null map is: it clears the colours and the targets.
  ShowLandColours(&map, nullptr);
  EXPECT_EQ(map.view.selectableLands, 0u);
  EXPECT_EQ(map.view.landColour[3], -1);
  ShowLandColours(nullptr, colours);
}

// ------------------------------------------------------ the draw contexts

TEST(LandMap, AtMostTwoMapsHoldADrawContext) {
  CLandMap first;
  CLandMap second;
  CLandMap third;
  first.Activate(0);
  second.Activate(0);
  // The contexts are shared by all maps and handed out lowest first, so the third map finds both 0
  // and 1 taken and gets -1.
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
  // The contexts are 0 and 1, so a sum of 1 means that each map holds one, in either order. Had
  // one map gone without, the sum would be -1 or 0.
  EXPECT_EQ(after[0].DrawContext() + after[1].DrawContext(), 1)
      << "a destroyed map and a cleared one gave their contexts back";
  // SetUp on an open map gives its context back, which leaves one free for the third map below.
  after[0].SetUp();
  EXPECT_EQ(after[0].DrawContext(), -1);
  third.Activate(0);
  // Either index may be the one that came back, so the check asks only for a valid context.
  EXPECT_GE(third.DrawContext(), 0) << "set up again, the map gave its context back";
}

// ------------------------------------------------------ the routes

TEST(LandMap, SetUpKeepsTheTargetsAnOwnerChoseBeforeIt) {
  CLandMap map;
  EXPECT_EQ(map.view.selectableLands, 0u) << "a fresh map has no targets";
  EXPECT_EQ(GetArrowCount(&map.view), 0);
  EXPECT_EQ(map.view.markedLand, -1);
  // An owner may choose targets before the map is set up. SetUp must leave that set alone even
  // though it resets the show flags.
  SetLandSelectable(&map.view, 6, true);
  AddArrow(&map.view, 1, 2);
  map.view.showArrows = 1;
  map.SetUp();
  EXPECT_TRUE(IsLandSelectable(&map.view, 6));
  EXPECT_EQ(map.view.showArrows, 0) << "the kept arrow is not drawn";
  EXPECT_EQ(map.view.showLandIcons, 1);
  EXPECT_EQ(map.view.showPlate, 1);
}

TEST(LandMap, ThePaletteHasTwentyFourColoursAndBlackBeyond) {
  const auto same = [](PrimColor a, PrimColor b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; };
  EXPECT_TRUE(same(GetInfluenceColour(0), ToLinearColor(64, 96, 255, 255)));
  EXPECT_TRUE(same(GetInfluenceColour(18), ToLinearColor(115, 115, 115, 255)));
  EXPECT_TRUE(same(GetInfluenceColour(23), ToLinearColor(229, 36, 255, 255)));
  // The fallback is black with alpha 255, and it serves keys below the range as well as above it.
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
  // This goes through the table both ways: route r gives a pair, and the pair must give r back. So
  // no pair may appear twice, and each is stored with the smaller land first.
  for (int32_t r = 0; r < kLandRoutes; ++r) {
    // Both start at -1, so a call that answered true without writing them would fail the a < b
    // check.
    int32_t a = -1;
    int32_t b = -1;
    ASSERT_TRUE(GetLandRouteLands(r, &a, &b));
    EXPECT_LT(a, b);
    EXPECT_EQ(GetLandRouteIndex(a, b), r);
  }
  int32_t a = 0;
  int32_t b = 0;
  // The last route is 51, lands 22 and 23, so 52 is the first index past the table.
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
  // Holding a land and standing in it are separate facts: this sets the holder, Place sets where
  // an officer stands. The marker test depends on mixing the two.
  static void Hold(int32_t land, int32_t officer) { SetLandHolder(land, officer); }
  // A ruler of -1 leaves the influence without one. homeLand doubles as the colour key of the
  // lands it holds, and troops go into the second resource counter, which the power markers
  // compare.
  static InfluenceRecord* Force(int32_t influence, int32_t ruler, int32_t homeLand = 0, int32_t troops = 0) {
    InfluenceRecord* record = GetRealmInfluence(influence);
    record->leader = static_cast<int16_t>(ruler);
    record->homeLand = static_cast<int16_t>(homeLand);
    SetCounterSecond(&record->resources, troops);
    return record;
  }
  // The trend is kept in a signed byte, so only -128 to 127 survive the cast.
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
  // The 9 is planted so that a key left alone can be told from a -1 written by the update.
  map.view.landColour[1] = 9;
  // Land 0 leads to its holder, officer 100, then to influence 3, whose homeLand 17 becomes the
  // colour.
  map.OnUpdate();
  EXPECT_EQ(map.view.landColour[0], 17);
  EXPECT_EQ(map.view.landColour[1], 9);
  EXPECT_EQ(map.view.landColour[2], -1);
  EXPECT_EQ(map.view.landColour[5], -1) << "no holder";
  map.keepColours = 1;
  // Without keepColours the update would turn this 2 back into 17.
  map.view.landColour[0] = 2;
  map.OnUpdate();
  EXPECT_EQ(map.view.landColour[0], 2);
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
  // Officer 201 now stands in the land he holds. That earns the holder-present marker, while his
  // position 4 keeps the land from counting as a capital.
  SetOfficerLand(201, 5);
  // The trends lie around the limits: once a trend mode is on, 10 counts as high, 9 does not, and
  // -11 counts as low.
  Trend(6, 10);
  Trend(7, -11);
  Trend(4, 9);
  map.OnUpdate();
  EXPECT_EQ(map.view.landIcon[4], kLandMarkerCapital);
  EXPECT_EQ(map.view.landIcon[5], kLandMarkerHolderPresent) << "a prefect's land is never a capital";
  EXPECT_EQ(map.view.landIcon[6], kLandMarkerHolderPresent) << "trends only with a trend mode";
  EXPECT_EQ(map.view.landIcon[7], 0);
  EXPECT_EQ(map.view.landIcon[8], 0) << "no holder";
  map.trendMode = 2;
  map.OnUpdate();
  EXPECT_EQ(map.view.landIcon[4], kLandMarkerCapital) << "9 is no high trend";
  // The trend is added to the holder's marker. Land 7 has its holder elsewhere, so its base is 0
  // and the low trend stands alone.
  EXPECT_EQ(map.view.landIcon[6], kLandMarkerHolderPresent + kLandMarkerHighTrend);
  EXPECT_EQ(map.view.landIcon[7], kLandMarkerLowTrend);
  // Mode 1 reads the highlight the frame before left: land 7 only.
  map.trendMode = 1;
  // In highlight mode 0 the update would replace glowLands with the cursor land; mode 1 keeps the
  // set written below.
  map.highlightMode = 1;
  map.view.glowLands = 1u << 7;
  map.OnUpdate();
  EXPECT_EQ(map.view.landIcon[6], kLandMarkerHolderPresent);
  EXPECT_EQ(map.view.landIcon[7], kLandMarkerLowTrend);
  EXPECT_EQ(map.view.landMarkSize[4], 0) << "power markers only in the power view";
  map.mode = 2;
  map.OnUpdate();
  // With a single ruled influence the fewest and the most troops are equal, so the size is the
  // middle of 5 to 25.
  EXPECT_EQ(map.view.landMarkSize[4], 15) << "the only ruled influence";
  EXPECT_EQ(map.view.landMarkSize[6], 0) << "not a capital";
}

TEST_F(LandMapWorld, PowerMarkersScaleBetweenTheFewestAndTheMostTroops) {
  Force(0, 300, 0, 100);
  Force(1, 301, 0, 300);
  Force(2, 302, 0, 150);
  Force(3, 303, 0, 10);  // a vagabond band: out of the comparison
  for (const int32_t officer : {300, 301, 302, 303}) Serve(officer, officer - 300);
  SetOfficerPosition(303, 7);
  // Here the band's exclusion shows. Were its 10 troops the fewest, this influence would get 5 +
  // 20 * 90 / 290, rounded up to 12, instead of the smallest size.
  EXPECT_EQ(CalcInfluencePowerMarkerSize(0), 5);
  EXPECT_EQ(CalcInfluencePowerMarkerSize(1), 25);
  EXPECT_EQ(CalcInfluencePowerMarkerSize(2), 10);  // ceiling(5 + 20 * 50 / 200)
  // The scale alone would give 5 + 20 * (10 - 100) / 200 = -4, so the result has to be held at 5.
  EXPECT_EQ(CalcInfluencePowerMarkerSize(3), 5) << "below the fewest: the smallest, not the largest";
  EXPECT_EQ(CalcInfluencePowerMarkerSize(4), 5) << "no ruler";
  EXPECT_EQ(CalcInfluencePowerMarkerSize(40), 5);
  EXPECT_EQ(CalcInfluencePowerMarkerSize(-1), 5);
  SetCounterSecond(&GetRealmInfluence(2)->resources, 151);
  EXPECT_EQ(CalcInfluencePowerMarkerSize(2), 11) << "rounded up: 5 + 20 * 51 / 200";
  // With all three at 70, most minus fewest is 0 and cannot serve as the divisor; the middle size,
  // 15, is the answer instead.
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
  // Holders are compared first, then influences. Lands 0 and 1 share holder 400 and show nothing;
  // 1 and 2 have holders 400 and 401, both of influence 1, and are shown and marked; 1 and 3
  // differ in influence and are only shown.
  map.OnUpdate();
  // Both lambdas shift by the route index, so they may be given only pairs in the table with a <
  // b. Any other pair yields -1, and a shift by -1 is undefined.
  const auto drawn = [&](int32_t a, int32_t b) { return (map.view.shownRoutes >> GetLandRouteIndex(a, b)) & 1u; };
  const auto inner = [&](int32_t a, int32_t b) { return (map.view.markedRoutes >> GetLandRouteIndex(a, b)) & 1u; };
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
  // Land 6, where the player stands, lists no neighbours itself. The targets are the lands that
  // name 6 in any of their five bytes: land 3 in the last, land 7 in the first.
  GetRealmTable2Record(GetRealmTable2(), 3)->five[4] = 6;
  GetRealmTable2Record(GetRealmTable2(), 7)->five[0] = 6;
  Force(1, 500, 12);
  Place(500, 1, 6);
  Hold(3, 500);
  Hold(4, 500);
  SetPlayerOfficer(500);
  map.markAdjacentToPlayer = 1;
  // Starting from every land shows that the update replaces the target set and does not add to it.
  SetLandMaskAll(&map, true);
  map.OnUpdate();
  EXPECT_EQ(map.view.selectableLands, (1u << 3) | (1u << 7));
  EXPECT_EQ(map.view.landColour[3], 12);
  EXPECT_EQ(map.view.landColour[4], -1) << "held, but not next to the player";
  GetRealmOfficer(500)->live.extra = -1;  // the player stands nowhere
  map.OnUpdate();
  // The player's land is now -1, the same value that fills the empty neighbour bytes. The two must
  // not be matched, or every land would become a target.
  EXPECT_EQ(map.view.selectableLands, 0u);
  for (int32_t land = 0; land < kLandMapLands; ++land) EXPECT_EQ(map.view.landColour[land], -1) << land;
}

TEST_F(LandMapWorld, AttackArrowsJoinTheStagingAndTargetLandsOfTheArmiesUnderWay) {
  // Count 0 is the months still to wait and count 1 the number of armies; land byte 0 is the
  // staging land and byte 1 the target.
  const auto army = [](int32_t influence, int32_t month, int32_t count, int32_t from, int32_t to) {
    InfluenceState* state = &GetRealmInfluence(influence)->state;
    SetInfluenceCount(state, 0, month);
    SetInfluenceCount(state, 1, count);
    SetInfluenceLandByte(state, 0, from);
    SetInfluenceLandByte(state, 1, to);
  };
  // An influence without a ruler is skipped, so this leaves only those given a ruler below.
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
  // An arrow already in the list: the count of 2 further down shows that the list is emptied
  // before it is filled.
  AddArrow(&map.view, 20, 21);
  ShowInfluenceAttackArrows(&map);
  EXPECT_EQ(map.view.showArrows, 1);
  ASSERT_EQ(map.view.arrowCount, 2);
  EXPECT_EQ(map.view.arrows[0].from, 3);
  EXPECT_EQ(map.view.arrows[0].to, 4);
  EXPECT_EQ(map.view.arrows[1].from, -1);
  EXPECT_EQ(map.view.arrows[1].to, 10);
  // Twenty more influences qualify besides the two above, far more than the list's twelve places,
  // so the filling has to stop by itself.
  for (int32_t n = 10; n < 30; ++n) {
    Force(n, 610 + n);
    army(n, 0, 1, 0, 1);
  }
  ShowInfluenceAttackArrows(&map);
  EXPECT_EQ(map.view.arrowCount, kLandMapArrows) << "the first twelve";
  ShowInfluenceAttackArrows(nullptr);
}

}  // namespace
