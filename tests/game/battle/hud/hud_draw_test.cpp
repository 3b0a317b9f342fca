/*
 * Draws the whole HUD, or runs the battle scene's late step, and compares what lands in the 2D
 * draw list with an expected order. The fixture puts the elements into a drawable state and maps
 * the address each one queues to a readable name, so a draw becomes a list of words. Flags and the
 * fake environment then choose the branch, and a missing, extra or misplaced element shows as a
 * difference. The remaining tests replace service hooks to log the order of calls, or call single
 * functions for ageing, projection and the full list.
 */
#include "game/battle/hud/hud_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "game/actor/core/actor_manager.h"
#include "game/actor/core/actor_services.h"
#include "game/battle/hud/battle_message_window.h"
#include "game/battle/hud/talk_line.h"
#include "game/battle/hud/hud_layer_draw.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/hud_fixture.h"

namespace {

using Names = std::vector<std::string>;

// Extends the HUD fixture with a battle setup and the name map. The elements are the ones in the
// shared object table, so the recorded addresses hold only while that table lives.
class HudDrawTest : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    // The result boxes draw nothing without HUD sheet A, the number boxes
    // outside battles of kinds 0..11.
    ASSERT_TRUE(EnsureHudSheets());
    // The singleton has to exist before the next line writes through its pointer.
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
    GetBattleSetup()->params.battleType = 0;
    HudObjectTable& t = Table();
    // Every element in a state in which it draws.
    for (int32_t v = 0; v < kHudViews; ++v) {
      const std::string n = " " + std::to_string(v);
      t.unitPanels[v]->unit = 0;
      t.scoreCounters[v]->shown = 1;
      t.scoreCounters[v]->flag = 1;
      t.countDisplays[v]->mode = 3;
      t.actionPrompts[v]->shown = 1;
      t.actionPrompts[v]->boxCount = 1;
      t.sliderMarkers[v]->active = 1;
      t.titleBoxes[v]->shown = 1;
      t.fadingSprites[v]->fadeState = kFadeShown;
      t.timedBanners[v]->active = 1;
      t.talkLineWindows[v]->state = 1;
      t.talkLineWindows[v]->subtitle = 1;
      t.statusPanels[v]->shown = 1;
      // The key must be the very address the element passes as the first of its draw entry. Using
      // another member of the same element would turn its name into "?".
      names_[&t.statusPanels[v]->prims[0]] = "status" + n;
      names_[&t.unitPanels[v]->prims[0]] = "unit" + n;
      names_[&t.scoreCounters[v]->digits[0]] = "score" + n;
      names_[&t.scoreCounters[v]->secondDigits[0]] = "score2" + n;
      names_[&t.countDisplays[v]->label] = "count" + n;
      names_[&t.actionPrompts[v]->boxes[0].frame] = "prompt" + n;
      names_[&t.sliderMarkers[v]->track] = "slider" + n;
      names_[&t.titleBoxes[v]->prims[0]] = "titlebox" + n;
      names_[&t.numberBoxes[v]->prims[0]] = "number" + n;
      names_[&t.fadingSprites[v]->sprite] = "fading" + n;
      // Any texture context: the counter draws once it has its strip.
      t.koCounters[v]->digitTexture = GetHudSheetA()->textureA;
      names_[&t.koCounters[v]->group.first[0]] = "ko" + n;
      names_[&t.koCounters[v]->group.second[0]] = "milestone" + n;
      names_[&t.threeSlotStrips[v]->slots[0]] = "strip" + n;
      names_[&t.timedBanners[v]->prims[0]] = "banner" + n;
      // The notice banner is keyed by the object itself, unlike its neighbours, which are keyed by
      // one of their primitives.
      names_[t.noticeBanners[v]] = "notice" + n;
      names_[&t.miniMaps[v]->prims[0]] = "minimap" + n;
      names_[&t.miniMaps[v]->prims[2]] = "front" + n;
      names_[&t.miniMaps[v]->arrows[0]] = "arrows" + n;
      names_[&t.miniMaps[v]->prims[3]] = "mapoverlay" + n;
            names_[&t.talkLineWindows[v]->frame] = "talk" + n;
    }
    t.titleWipe->shown = 1;
    t.largeOverlay->shown = 1;
    // Answers that there is a picture but leaves the layout as it was; only the order of the
    // entries matters here.
    hud_->miniMapPicture = [](bool, HudMiniMapLayout*) { return true; };
    names_[t.timerWindow] = "timer";
    names_[&t.titleWipe->band] = "wipe";
    names_[&t.slidingPanel->transform] = "sliding";
    names_[&t.largeOverlay->frame] = "overlay";
    names_[&t.miniMapManager->prims[0]] = "maps";
    t.resultBoxes->boxes[0].shown = 1;
    names_[&t.resultBoxes->numbers[0][0]] = "results";
    names_[&t.pulsingPrompt->sprites[0]] = "pulse";
  }

  // Undoes SetUp in reverse: the setup singleton goes first, then what the base fixture made.
  void TearDown() override {
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    HudFixture::TearDown();
  }

  // What the draw list holds, by element; every entry must be on layer 3.
  Names Recorded() {
    Names out;
    for (int32_t i = 0; i < Get2DDrawListCount(); ++i) {
      const DrawEntry2D* e = Get2DDrawEntry(i);
      EXPECT_EQ(e->layer, kHudDrawLayer) << i;
      auto it = names_.find(e->first);
      // An address without a name is kept as "?" and not skipped, so an unexpected entry breaks
      // the comparison.
      out.push_back(it != names_.end() ? it->second : "?");
    }
    return out;
  }

  std::map<const void*, std::string> names_;
};

// The eleven entries of a view's full set, in draw order. The KO milestone is not among them, as
// SetUp leaves it hidden.
Names Full(int v) {
  const std::string n = " " + std::to_string(v);
  return {"status" + n, "unit" + n,   "score" + n,    "score2" + n, "count" + n,
          "prompt" + n, "slider" + n, "titlebox" + n, "number" + n, "fading" + n, "ko" + n};
}
// Kept apart from the full set because the event camera and flag 8 drop that set but still draw
// these three.
Names Common(int v) {
  const std::string n = " " + std::to_string(v);
  return {"strip" + n, "banner" + n, "notice" + n};
}
Names Cat(std::initializer_list<Names> parts) {
  Names out;
  for (const Names& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Arrows have a name of their own, since the event camera drops them while the rest of the map
// stays.
Names Map(int v) {
  const std::string n = " " + std::to_string(v);
  return {"minimap" + n, "front" + n, "arrows" + n, "mapoverlay" + n};
}
// The shared map entry comes once, before the first map drawn, however many views there are.
const Names kMaps = Cat({{"maps"}, Map(0)});

// The four switches are copied into the fake environment and the flags into the game mode; the
// expected names are compared in order, so a changed sequence fails too.
struct DrawCase {
  const char* name;
  uint32_t flags;
  bool slotHidden;
  bool circling0;
  bool circling1;
  bool infoMenu;
  Names expected;
};

TEST_F(HudDrawTest, DrawsEachBranchInOrderOnLayerThreeAndClearsTheOverride) {
  const Names results{"results"};
  // Both talk-line windows draw even with one view. A circling camera on view 0 takes away the
  // timer, the talk lines and the overlay as well as that view's set; on view 1 the timer and
  // overlay stay. Either way the result boxes go. The info menu empties the list whatever the
  // camera does.
  const DrawCase cases[] = {
      {"one player", 0x0, false, false, false, false,
       Cat({Full(0), Common(0), {"timer", "talk 0", "talk 1", "overlay"}, kMaps, results})},
      {"split view", 0x1, false, false, false, false,
       Cat({Full(0), Common(0), Full(1), Common(1), {"timer", "talk 0", "talk 1", "overlay"}, kMaps, Map(1), results})},
      {"two players with a hidden slot keep one view", 0x1, true, false, false, false,
       Cat({Full(0), Common(0), {"timer", "talk 0", "talk 1", "overlay"}, kMaps, results})},
      {"circling camera on view 0 leaves only the maps", 0x1, false, true, false, false,
       Cat({Full(1), Common(1), {"maps"}, Map(1)})},
      {"circling view 0 with the info menu open", 0x0, false, true, false, true, {}},
      {"circling camera on view 1", 0x1, false, false, true, false,
       Cat({Full(0), Common(0), {"timer", "overlay"}, kMaps})},
      {"info menu open", 0x0, false, false, false, true, {}},
      {"event camera flag", 0x100000, false, false, false, false,
       Cat({Common(0), {"talk 0", "talk 1", "sliding", "overlay", "maps", "minimap 0", "front 0", "mapoverlay 0"}})},
      {"demo battle", 0x2, false, false, false, false, {"notice 0", "talk 0", "talk 1", "pulse"}},
      {"flag 8 shows the title wipe", 0x8, false, false, false, false,
       Cat({Common(0), {"talk 0", "talk 1", "wipe"}})},
      {"flag 0x80000", 0x80000, false, false, false, false, {"overlay"}},
  };
  for (const DrawCase& c : cases) {
    SCOPED_TRACE(c.name);
    SetFlags(c.flags, 0);
    // The environment outlives a row, so each switch is written every time, including those that
    // are off.
    env_.slotHidden = c.slotHidden;
    env_.circling[0] = c.circling0;
    env_.circling[1] = c.circling1;
    env_.infoMenu = c.infoMenu;
    // What the battle-start reset keeps: two maps with two views.
    Table().miniMapManager->splitView = (c.flags & 0x1) != 0 && !c.slotHidden ? 1 : 0;
    Reset2DDrawList();
    DrawHud();
    EXPECT_EQ(Recorded(), c.expected);
    // The layer override is shared state: left set, it would also apply to whatever is drawn after
    // the HUD.
    EXPECT_EQ(Get2DLayerOverride(), kDrawLayerAll);
  }
}

// A talk-line window showing the event script's message line draws it
// through the message kind's draw, in the window's place among the
// talk-line windows and under their conditions: not with the info menu
// open, nor under game-mode flag 0x80000.
TEST_F(HudDrawTest, AMessageLineDrawsInItsTalkLineWindowsPlace) {
  BattleMessageWindow* window = Table().messageWindow;
  ASSERT_NE(window, nullptr);
  names_[&window->frame] = "message";
  // The lambda captures nothing, so it finds the window through the object table and not through
  // the local pointer.
  hud_->talk.drawMessageWindow = [](int32_t side) {
    DrawBattleMessageWindow(GetHudObjectTable()->messageWindow, side);
  };
  Reset2DDrawList();
  DrawHud();
  Names drawn = Recorded();
  EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "message"), drawn.end()) << "no line, nothing drawn";

  GetTalkSystem().currentSide = 0;  // the line takes talk-line window 0
  ShowBattleMessage(window, 0, "line");
  Reset2DDrawList();
  DrawHud();
  drawn = Recorded();
  EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "talk 0"), drawn.end()) << "the subtitle does not draw";
  const auto talk = std::find(drawn.begin(), drawn.end(), "talk 1");
  // Both checks come before the step back below, which would read outside the list if "talk 1"
  // were missing or first.
  ASSERT_NE(talk, drawn.end());
  ASSERT_NE(talk, drawn.begin());
  // With "talk 0" gone, the place directly before "talk 1" is the one that window 0 would have
  // had.
  EXPECT_EQ(*(talk - 1), "message");

  struct Case {
    const char* name;
    uint32_t flags;
    bool infoMenu;
  };
  // The line set above is still showing in both rows, so its absence can only come from the menu
  // or the flag.
  for (const Case& c : {Case{"info menu open", 0x0, true}, Case{"flag 0x80000", 0x80000, false}}) {
    SCOPED_TRACE(c.name);
    SetFlags(c.flags, 0);
    env_.infoMenu = c.infoMenu;
    Reset2DDrawList();
    DrawHud();
    drawn = Recorded();
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), "message"), drawn.end());
  }
}

// The KO digits follow the view's full set once the counter has its digit
// strip, and the milestone after them while it is shown; without the strip
// nothing of the counter is queued.
TEST_F(HudDrawTest, KoCounterDrawsAfterTheFullSetOnlyWithItsDigitStrip) {
  HudObjectTable& t = Table();
  t.koCounters[0]->milestoneShown = 1;
  t.koCounters[0]->milestone = 50;
  t.koCounters[0]->milestoneTimer = 12;
  Reset2DDrawList();
  DrawHud();
  Names want = Full(0);
  want.push_back("milestone 0");
  Names got = Recorded();
  // Cuts the record to the part under test. A record that is too short is padded with empty names
  // and so still fails the comparison.
  got.resize(want.size());
  EXPECT_EQ(got, want);
  // The milestone is still marked as shown, so this also proves that it does not draw without the
  // strip.
  t.koCounters[0]->digitTexture = nullptr;
  Reset2DDrawList();
  DrawHud();
  want = Full(0);
  // Takes "ko 0" off the end, leaving ten names; the entry at index 10 must then be the first
  // common element.
  want.pop_back();
  got = Recorded();
  got.resize(want.size());
  EXPECT_EQ(got, want);
  EXPECT_EQ(Recorded()[want.size()], "strip 0") << "the common elements follow at once";
}

TEST_F(HudDrawTest, LateStepDrawsTheHudUnlessTheFrameTurnedItOff) {
  bool off = true;
  // The hook cannot capture the local flag, so it reads it through a static pointer. The pointer
  // is assigned separately because a static's initialiser runs only once, while the local is new
  // on each run.
  static bool* g_off = nullptr;
  g_off = &off;
  hud_->hudOff = [] { return *g_off; };
  BattleSceneLateStep(nullptr);
  EXPECT_EQ(Get2DDrawListCount(), 0);
  off = false;
  BattleSceneLateStep(nullptr);
  EXPECT_GT(Get2DDrawListCount(), 0);
  EXPECT_EQ(Get2DLayerOverride(), kDrawLayerAll);
}

// The late step's order: the effects and the player sides before the
// HUD, the event demo, the markers and the stage objects' owners after it.
TEST_F(HudDrawTest, LateStepRunsItsStepsAroundTheHudInOrder) {
  // Has to come before the hook is replaced further down, or it would see the test's own lambda.
  EXPECT_NE(GetHudServices().refreshStageObjectOwners, nullptr) << "the stage set's owners are refreshed";
  hud_->sharedEffectStep = [] { g_env->calls.push_back("effects"); };
  hud_->updatePlayerSides = [] { g_env->calls.push_back("sides"); };
  // The timer window draws once in a one-view HUD, so its call marks where the HUD stands among
  // the other steps.
  hud_->elements.drawTimerWindow = [](BattleTimerWindow*) { g_env->calls.push_back("hud"); };
  hud_->eventDemoStep = [] { g_env->calls.push_back("demo"); };
  hud_->drawScreenMarkers = [] { g_env->calls.push_back("screen markers"); };
  hud_->drawPlayerMarker = [] { g_env->calls.push_back("player marker"); };
  hud_->refreshStageObjectOwners = [] { g_env->calls.push_back("owners"); };
  // Drops anything logged earlier, as the comparison covers the whole list.
  env_.calls.clear();
  BattleSceneLateStep(nullptr);
  EXPECT_EQ(env_.calls, (std::vector<std::string>{"effects", "sides", "hud", "demo", "screen markers",
                                                  "player marker", "owners"}));
  // Without a stage the refresh has nothing to queue and must not fail.
  hud_->refreshStageObjectOwners = &RefreshCurStageObjectOwners;
  BattleSceneLateStep(nullptr);
}

TEST_F(HudDrawTest, LateStepDatesTheReleaseQueueAndLeavesTheActorsFrameCount) {
  ScopedServices<&GetActorServices, &InstallActorServices> actors;
  actors->sharedFrameCounter = [] { return uint64_t{41}; };
  ActorManager* manager = CreateActorManager();
  ASSERT_NE(manager, nullptr);
  // 7 differs from the shared counter's 41, so a step that wrote the wrong counter would be seen
  // in either check.
  GetActorSystemGlobals().frameCounter = 7;
  BattleSceneLateStep(nullptr);
  EXPECT_EQ(manager->releaseQueue.frameNow, 41u);
  // The actors count their own frames; their per-frame turns hang on it.
  EXPECT_EQ(GetActorSystemGlobals().frameCounter, 7u);
  DestroyActorSystem();
}

TEST_F(HudDrawTest, TheLatePassFollowsTheViewsTheHudWasDrawnFor) {
  hud_->elements.lateDrawNoticeWin = [](CNoticeWin* banner) {
    // A hook without captures has to compare the banner with the table's first one; any other is
    // logged as "late 1".
    g_env->calls.push_back(banner == GetHudObjectTable()->noticeBanners[0] ? "late 0" : "late 1");
  };
  SetFlags(0x1, 0);
  DrawHud();
  // A camera slot hidden after the HUD was drawn for two views: the late
  // pass of that frame still has both.
  env_.slotHidden = true;
  // The late pass goes by the views remembered from the last DrawHud. Had it asked for the slot
  // again, "late 1" would be missing here.
  HudLatePass();
  EXPECT_EQ(env_.calls, (std::vector<std::string>{"late 0", "late 1"}));
  env_.calls.clear();
  // Only a new draw takes in the hidden slot, after which the late pass drops to one view.
  DrawHud();
  HudLatePass();
  EXPECT_EQ(env_.calls, (std::vector<std::string>{"late 0"}));
}

TEST_F(HudDrawTest, NamePlatesAgeTheirLabelsAndDrawNothingInADemoBattle) {
  NamePlateWorkArea* area = Table().namePlateAreas[0];
  area->markerShown = 1;
  area->labels[3].active[2] = 1;
  area->labels[3].age[2] = 13;
  area->labels[5].active[0] = 1;
  // A demo battle stops the ageing as well as the drawing, so the 13 must come through unchanged.
  SetFlags(0x2, 0);
  DrawNamePlates(area);
  EXPECT_EQ(Get2DDrawListCount(), 0);
  EXPECT_EQ(area->labels[3].age[2], 13);
  SetFlags(0, 0);
  DrawNamePlates(area);
  // The marker is the one entry queued: the active labels age in this call but add nothing to the
  // list.
  ASSERT_EQ(Get2DDrawListCount(), 1);
  EXPECT_EQ(Get2DDrawEntry(0)->first, &area->marker);
  // 13 + at least one tick: off from 15 on only.
  EXPECT_EQ(area->labels[3].active[2], area->labels[3].age[2] < kNamePlateSlotFrames ? 1 : 0);
  EXPECT_EQ(area->labels[5].active[0], 1);
}

TEST_F(HudDrawTest, FocusPointWithZeroWDoesNotDivideByZero) {
  // The last row and the last column are all 0, so w is 0 for this point whichever way the matrix
  // is multiplied.
  float m[4][4] = {};
  m[0][0] = 1.0f;
  m[1][1] = 1.0f;
  const float point[3] = {2.0f, -3.0f, 5.0f};
  float out[3] = {};
  ProjectFocusPoint(m, point, out);
  // kFocusZeroW takes the place of the zero divisor, so x and y stay finite; z is 0 because its
  // terms are all 0.
  EXPECT_FLOAT_EQ(out[0], 2.0f / kFocusZeroW);
  EXPECT_FLOAT_EQ(out[1], -3.0f / kFocusZeroW);
  EXPECT_EQ(out[2], 0.0f);
}

TEST_F(HudDrawTest, AFullDrawListTakesNoMoreHudEntries) {
  // The entries hold these addresses beyond the loop that pushes them, so the bytes are static.
  static uint8_t filler[2];
  while (Get2DDrawListCount() < kDrawListCapacity) ASSERT_TRUE(PushDrawEntry(&filler[0], &filler[1], 0));
  DrawHud();
  DrawNamePlates(Table().namePlateAreas[0]);
  EXPECT_EQ(Get2DDrawListCount(), kDrawListCapacity);
  // Refused pushes must not cut the draw short before it puts the override back.
  EXPECT_EQ(Get2DLayerOverride(), kDrawLayerAll);
}

}  // namespace
