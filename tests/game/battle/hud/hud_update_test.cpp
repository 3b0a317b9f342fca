/*
 * Runs the HUD's per-frame update, and some of its steps on their own, against hooks that stand in
 * for the battle, then checks what was written into the HUD's objects. The hooks capture nothing,
 * so a test hands them data through globals, static members or static locals, which have to be put
 * back because they outlive the test. HudUpdateTest replaces several steps with recorders that log
 * their names; tests of those steps call the real functions directly. ActionUsableTest builds on
 * it and answers IsActionUsable from a single ActionWorld.
 */
#include "game/battle/hud/hud_update.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/frame_timer.h"
#include "game/ui/ui_state.h"
#include "game/battle/hud/battle_message_window.h"
#include "game/battle/hud/status_panel.h"
#include "game/battle/hud/talk_line.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/hud_fixture.h"
#include "tests/support/scoped_battle_data.h"

namespace {

// Points at the running fixture's calls_ and is null between tests, so Record may be called only
// from SetUp's assignment until TearDown.
std::vector<std::string>* g_calls = nullptr;

void Record(const std::string& what) { g_calls->push_back(what); }

// The steps replaced in SetUp leave only a line in calls_ when UpdateHud runs. Steps that are not
// replaced, such as the counters, radars and message line, do their real work on the objects in
// the table.
class HudUpdateTest : public HudFixture {
 protected:
  void SetUp() override {
    HudFixture::SetUp();
    g_calls = &calls_;
    ASSERT_TRUE(EnsureHudSheets());
    HudUpdateOps& u = hud_->update;
    u.statusPanelValues = [](int32_t view, StatusPanel*) { Record("panel " + std::to_string(view)); };
    u.unitPanelStep = [](int32_t view, UnitPanel*) { Record("unit " + std::to_string(view)); };
    u.actionPalette = [](int32_t view) { Record("palette " + std::to_string(view)); };
    u.baseInfoPanel = [](int32_t view, NumberBox*) { Record("base " + std::to_string(view)); };
    u.hudTargets = [](MiniMapManager*) { Record("targets"); };
    u.miniMapPlayer = [](int32_t view, MiniMap*) { Record("map " + std::to_string(view)); };
    u.resultBoxesStep = [](ResultBoxes*) { Record("results"); };
    // This hook is given no view number, so the banner's address tells the views apart: the
    // table's first banner logs as 0 and any other as 1.
    hud_->elements.updateNoticeWin = [](CNoticeWin* banner) {
      Record(banner == GetHudObjectTable()->noticeBanners[0] ? "notice 0" : "notice 1");
    };
    hud_->elements.updateTimerWindow = [](BattleTimerWindow*) { Record("timer"); };
    hud_->appBusy = [] { return busy_; };
  }
  void TearDown() override {
    g_calls = nullptr;
    busy_ = false;
    HudFixture::TearDown();
  }
  std::vector<std::string> calls_;
  // Static so that the appBusy hook, which has no captures, can read it. TearDown clears it for
  // the next test.
  static inline bool busy_ = false;
};

TEST_F(HudUpdateTest, StepsRunInOrderPerViewAndTheMapStepsWaitOutDemoAndBusy) {
  // The five steps of one view finish before the next view starts, so the two lists are joined end
  // to end and not interleaved.
  const std::vector<std::string> view0 = {"panel 0", "unit 0", "notice 0", "palette 0", "base 0"};
  const std::vector<std::string> view1 = {"panel 1", "unit 1", "notice 1", "palette 1", "base 1"};
  struct Case {
    const char* name;
    // Bit 0x1 asks for the second view and 0x2 marks a demo battle. A hidden slot overrides 0x1
    // and brings the count back to one view.
    uint32_t flags;
    bool hidden;
    bool busy;
    bool infoMenu;
    int32_t views;
    bool targets;
  } const cases[] = {
      {"one view", 0x0, false, false, false, 1, true},
      {"two views", 0x1, false, false, false, 2, true},
      {"hidden slot keeps one view", 0x1, true, false, false, 1, true},
      {"demo battle", 0x2, false, false, false, 1, false},
      {"busy", 0x0, false, true, false, 1, false},
      {"info menu open", 0x0, false, false, true, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetFlags(c.flags, 0);
    env_.slotHidden = c.hidden;
    env_.infoMenu = c.infoMenu;
    busy_ = c.busy;
    // Emptied right before the update, so the log holds the steps of exactly one frame.
    calls_.clear();
    UpdateHud();
    // The timer and the results run in every case. Two views give 5 + 5 view steps, timer,
    // targets, two maps and results, 15 entries; a demo battle gives 5 + 1 + 1 = 7.
    std::vector<std::string> want = view0;
    if (c.views == 2) want.insert(want.end(), view1.begin(), view1.end());
    want.push_back("timer");
    if (c.targets) {
      want.push_back("targets");
      want.push_back("map 0");
      if (c.views == 2) want.push_back("map 1");
    }
    want.push_back("results");
    EXPECT_EQ(calls_, want);
  }
}

// Each clock is placed just short of its end, so one or two frames are enough to see it stop or
// wrap.
TEST_F(HudUpdateTest, ClocksAdvanceByTheFrameAndStopAtTheirEnds) {
  HudObjectTable& t = Table();
  t.focusSprites[0]->shown = 1;
  t.focusSprites[0]->countdown = 1;
  ResetFadeTimers(t.fadeTimers[0]);
  t.fadeTimers[0]->ticks[2] = 1;
  t.sliderMarkers[0]->active = 1;
  // Reaching 0 and being switched off take separate frames: the first update brings remaining to 0
  // with active still 1, and the second clears active.
  t.sliderMarkers[0]->remaining = 1;
  t.slidingPanel->state = 2;
  t.slidingPanel->counter = 7;
  // The prompt's counter has a period of 180, so two ticks from 179 give 181 - 180 = 1. The map's
  // blink below has a period of 44: 43 + 2 - 44 = 1.
  t.pulsingPrompt->counter = 179;
  t.miniMapManager->blink = 43;
  hud_->playerScore = [](int32_t) { return -1; };
  UpdateHud();
  EXPECT_EQ(t.focusSprites[0]->shown, 0);
  EXPECT_EQ(t.fadeTimers[0]->on[2], 0);
  EXPECT_EQ(t.fadeTimers[0]->on[1], 1);
  EXPECT_EQ(t.sliderMarkers[0]->remaining, 0);
  EXPECT_EQ(t.sliderMarkers[0]->active, 1);
  UpdateHud();
  EXPECT_EQ(t.sliderMarkers[0]->active, 0);
  EXPECT_EQ(t.slidingPanel->state, 0);
  EXPECT_EQ(t.pulsingPrompt->counter, 1);
  EXPECT_EQ(t.miniMapManager->blink, 1);
  // A score read unsigned is held to 9,999.
  EXPECT_EQ(t.scoreCounters[0]->number, kHudCountMax);
}

TEST_F(HudUpdateTest, TimedBannerEndsAfterSixtyFrames) {
  TimedBanner* banner = Table().timedBanners[0];
  banner->active = 1;
  // After this loop the counter stands at its limit and the banner is still active. Only the
  // following update ends it and sets the counter back to 0.
  for (int32_t frame = 1; frame <= kTimedBannerFrames; ++frame) UpdateHud();
  EXPECT_EQ(banner->active, 1);
  EXPECT_EQ(banner->counters[0], kTimedBannerFrames);
  UpdateHud();
  EXPECT_EQ(banner->active, 0);
  EXPECT_EQ(banner->counters[0], 0);
}

// The update steps a message line's talk-line window once a frame by the
// frame's ticks (8 in, 128 shown, 8 out) and frees the line's words the
// frame the window closes.
TEST_F(HudUpdateTest, AMessageLineStepsOnceAFrameAndFreesItsWordsWhenItsWindowCloses) {
  BattleMessageWindow* window = Table().messageWindow;
  ASSERT_NE(window, nullptr);
  GetTalkSystem().currentSide = 0;  // the line takes talk-line window 0
  ShowBattleMessage(window, 0, "line");
  const int32_t t = GetStepTicks();
  // Each phase is divided by itself because each ends on its own frame. At one tick a frame this
  // is 8 + 128 + 8 = 144 frames, at two ticks 4 + 64 + 4 = 72.
  const int32_t frames = 8 / t + 128 / t + 8 / t;
  // Starts at 1 with a strict bound, so it runs one frame fewer than the whole. The window is then
  // still sliding out and the line still busy, and the next update closes both.
  for (int32_t frame = 1; frame < frames; ++frame) UpdateHud();
  EXPECT_EQ(Table().talkLineWindows[0]->state, SUBTITLE_SLIDING_OUT);
  EXPECT_TRUE(IsBattleMessageWindowBusy(window));
  UpdateHud();
  EXPECT_EQ(Table().talkLineWindows[0]->state, SUBTITLE_HIDDEN);
  EXPECT_FALSE(IsBattleMessageWindowBusy(window));
}

// The HUD table makes each player's KO and combo counters and radar; the
// update steps each of them once a frame, also with two views.
TEST_F(HudUpdateTest, PlayersCountersAndRadarsStepOnceAFrame) {
  // A known rate makes one frame one tick, which the timer checks below count on.
  ASSERT_TRUE(SetFrameRate(1));
  HudObjectTable& t = Table();
  for (int32_t player = 0; player < kHudViews; ++player) {
    ASSERT_NE(t.koCounters[player], nullptr);
    ASSERT_NE(t.comboCounters[player], nullptr);
    ASSERT_NE(t.radars[player], nullptr);
    EXPECT_EQ(t.koCounters[player]->player, player);
    // The two players are 0 and 1, so 1 - player names the opponent of either.
    EXPECT_EQ(t.radars[player]->otherPlayer, 1 - player);
  }
  ASSERT_NE(t.radarRenderer, nullptr);
  SetFlags(0x1, 0);
  // The counts differ, 7 for player 0 and 8 for player 1, so a counter fed from the wrong player
  // would be noticed.
  hud_->playerDefeatCount = [](int32_t player) { return 7 + player; };
  hud_->playerComboCount = [](int32_t) { return 6; };
  hud_->radarView = [](int32_t player, RadarViewValues* out) {
    // Centre and player get the same x, 1000 for player 0 and 2000 for player 1. The player is
    // then at the middle of the radar, where the marker has to be visible.
    out->centre[0] = out->playerPos[0] = 1000.0f * static_cast<float>(player + 1);
    out->showPlayer = 1;
    out->rotating = 1;
    return true;
  };
  UpdateHud();
  for (int32_t player = 0; player < kHudViews; ++player) {
    SCOPED_TRACE(player);
    EXPECT_EQ(t.koCounters[player]->count, 7 + player);
    // The frame that finds a new count only starts the roll at its full length. Counting down
    // begins with the following frame, and the combo timer behaves the same way.
    EXPECT_EQ(t.koCounters[player]->rollTimer, kKoRollFrames);
    EXPECT_EQ(t.comboCounters[player]->combo.state, 1);
    EXPECT_EQ(t.comboCounters[player]->combo.timer, kComboOpenTicks);
    EXPECT_FLOAT_EQ(t.radars[player]->centre[0], 1000.0f * static_cast<float>(player + 1));
    EXPECT_FALSE(t.radars[player]->playerMarker.IsHidden()) << "the player sits at the radar's centre";
  }
  UpdateHud();
  for (int32_t player = 0; player < kHudViews; ++player) {
    SCOPED_TRACE(player);
    EXPECT_EQ(t.koCounters[player]->rollTimer, kKoRollFrames - 1) << "one step a frame";
    EXPECT_EQ(t.comboCounters[player]->combo.timer, kComboOpenTicks - 1);
  }
  // The stratagems' count-down words reach their displays once a frame.
  ASSERT_NE(t.countDownDisplays, nullptr);
  hud_->stratagemCountDowns = [](int32_t out[3]) {
    // Three kinds of answer in one call: 90 must light its entry, -1 must hide its entry, and 7
    // must arrive as the value.
    out[0] = 90;
    out[1] = -1;
    out[2] = 7;
    return true;
  };
  UpdateHud();
  EXPECT_EQ(t.countDownDisplays->entries[0].highlight, 1);
  EXPECT_EQ(t.countDownDisplays->entries[1].visible, 0);
  EXPECT_EQ(t.countDownDisplays->entries[2].value, 7);
  // With one view the second player's counter waits.
  SetFlags(0, 0);
  UpdateHud();
  // The first update started the roll. Player 0 has stepped in the three since, giving minus 3,
  // while player 1 missed the last one and stands at minus 2.
  EXPECT_EQ(t.koCounters[0]->rollTimer, kKoRollFrames - 3);
  EXPECT_EQ(t.koCounters[1]->rollTimer, kKoRollFrames - 2);
}

// A player the scene gives no place this frame (no unit, no actor) leaves
// its radar where it was, without the player's marker.
TEST_F(HudUpdateTest, RadarDropsThePlayersMarkerWhenTheSceneGivesNoPlace) {
  HudObjectTable& t = Table();
  static bool g_placed = true;
  // The initialiser of a static local runs once in a process, so it is set again here in case the
  // test is repeated.
  g_placed = true;
  hud_->radarView = [](int32_t, RadarViewValues* out) {
    // Returning false is how the scene says there is no place. The radar then clears showPlayer
    // and hides the marker but keeps its centre.
    if (!g_placed) return false;
    out->centre[0] = out->playerPos[0] = 500.0f;
    out->showPlayer = 1;
    out->rotating = 1;
    return true;
  };
  UpdateHud();
  Radar& radar = *t.radars[0];
  ASSERT_FALSE(radar.playerMarker.IsHidden());
  g_placed = false;
  UpdateHud();
  EXPECT_TRUE(radar.playerMarker.IsHidden());
  EXPECT_EQ(radar.showPlayer, 0);
  EXPECT_FLOAT_EQ(radar.centre[0], 500.0f) << "the radar stays where it was";
  // Without the scene's values the radar is left as it was.
  radar.showPlayer = 1;
  // A hook that is not set differs from one that returns false: showPlayer is not cleared, so the
  // value set by hand above brings the marker back.
  hud_->radarView = nullptr;
  UpdateHud();
  EXPECT_FALSE(radar.playerMarker.IsHidden());
}

// The counters step by the HUD's own clock: one tick a frame even before
// any frame rate is set, as every other HUD clock does. The body runs in a
// fresh child process, where the frame rate still reads 0 whatever the
// tests before it set.
TEST_F(HudUpdateTest, CountersStepByATickBeforeAnyFrameRateIsSet) {
  // In this style the child starts the test program anew and runs only this test, so it does not
  // inherit a frame rate set in the parent by an earlier test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child reports by exit code: 2 when a frame rate was already set, 1 when a clock stood
  // still, 0 when both moved. The first of its two updates starts the timers and the second takes
  // off one tick. The pattern also demands that nothing was written to the error stream.
  EXPECT_EXIT(
      {
        if (GetCurrentTicksPerFrame() != 0) {
          std::fputs("the child has a frame rate already", stderr);
          std::_Exit(2);
        }
        HudObjectTable& t = Table();
        hud_->playerDefeatCount = [](int32_t) { return 3; };
        hud_->playerComboCount = [](int32_t) { return 6; };
        UpdateHud();
        UpdateHud();
        const bool ko = t.koCounters[0]->rollTimer == kKoRollFrames - 1;
        const bool combo = t.comboCounters[0]->combo.timer == kComboOpenTicks - 1;
        if (!ko) std::fputs("the KO roll stood still;", stderr);
        if (!combo) std::fputs("the combo timer stood still;", stderr);
        std::_Exit(ko && combo ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "^$");
}

TEST(HudStatusBand, DangerAndWarningBands) {
  // The bounds are inclusive: 20 of 100 is still danger, and 21 to 40 is the warning band, with 41
  // outside both. A maximum of 0 counts as danger, and no case is in both bands.
  struct Case {
    float current, maximum;
    bool danger, warning;
  } const cases[] = {{20, 100, true, false}, {21, 100, false, true}, {40, 100, false, true},
                     {41, 100, false, false}, {0, 0, true, false},  {100, 100, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    EXPECT_EQ(IsStatusInDanger(c.current, c.maximum), c.danger);
    EXPECT_EQ(IsStatusInWarningBand(c.current, c.maximum), c.warning);
  }
}

// One army (7) of set-up entry 3 on side 0, answering from these values.
struct ActionWorld {
  ActionRowRule row;
  int32_t value = 10;
  uint32_t flags = 0;
  // Holds the range last passed to the area test. It starts at -1, so a range that was never asked
  // for can be told from a real one.
  float areaAsked = -1.0f;
  bool areaHolds = true;
  bool inNodeArea = false;
  // The side that owns the base at the place, or -1 for no base. The army is on side 0, so 0 means
  // its own base.
  int32_t baseOwner = -1;
  int32_t control = 0;
  // Tells which sign of control favours the army's side. When false, a control of -20 counts for
  // it just as 20 does when true.
  bool positive = true;
  bool conditionHolds = true;
};
// Gives the hooks below their way to the running test's world_, and is set only between SetUp and
// TearDown.
ActionWorld* g_world = nullptr;

class ActionUsableTest : public HudUpdateTest {
 protected:
  void SetUp() override {
    // The base SetUp has to come first, since it prepares the HUD whose update hooks are filled in
    // next.
    HudUpdateTest::SetUp();
    g_world = &world_;
    HudUpdateOps& u = hud_->update;
    u.actionRow = [](int32_t entry, int32_t slot, ActionRowRule* out) {
      *out = g_world->row;
      // Only slot 1 of entry 3 has a row, which is why the tests ask with the arguments 1 and 3.
      return entry == 3 && slot == 1;
    };
    u.entryArmy = [](int32_t) { return 7; };
    u.armyPosition = [](int32_t, float out[3]) {
      out[0] = out[1] = out[2] = 0.0f;
      return true;
    };
    u.armyActionValue = [](int32_t) { return g_world->value; };
    u.armyFlags = [](int32_t) { return g_world->flags; };
    u.armySide = [](int32_t) { return 0; };
    u.armyAreaTest = [](int32_t, float range) {
      // Keeps the range before answering, so a test can check how the row's area was turned into a
      // distance.
      g_world->areaAsked = range;
      return g_world->areaHolds;
    };
    u.armyInNodeActionArea = [](int32_t) { return g_world->inNodeArea; };
    u.nodeBaseOwner = [](const float*) { return g_world->baseOwner; };
    u.nodeControl = [](const float*) { return g_world->control; };
    u.sidePositiveControl = [](int32_t) { return g_world->positive; };
    u.armyCondition = [](int32_t, int32_t, const float*) { return g_world->conditionHolds; };
  }
  void TearDown() override {
    g_world = nullptr;
    HudUpdateTest::TearDown();
  }
  ActionWorld world_;
};

TEST_F(ActionUsableTest, ConditionsByKind) {
  struct Case {
    const char* name;
    // Kind -1 adds no condition. Kinds 0 and 1 need a base of the own or the other side, 4 and 5 a
    // control of at least 20 for the own or the other side, and 2 a place outside demo battles.
    // Kinds 7, 10 and 15 are refused even though everything else holds.
    int32_t kind, minimum, area;
    // Exceeds a minimum of 1 but not 11, so the rows with minimum 1 are refused for the demo
    // battle or the node area and not for the value.
    int32_t value = 10;
    int32_t baseOwner = -1;
    int32_t control = 0;
    bool positive = true;
    bool inNodeArea = false;
    bool areaHolds = true;
    bool conditionHolds = true;
    uint32_t flags = 0;
    uint32_t modeFlags = 0;
    // The defaults describe a world in which the tests pass, so a row names only what it changes.
    // A row that leaves this out expects a refusal.
    bool usable = false;
  } const cases[] = {
      {.name = "always", .kind = -1, .minimum = 0, .area = 0, .usable = true},
      {.name = "value below minimum", .kind = -1, .minimum = 11, .area = 0},
      {.name = "area fails", .kind = -1, .minimum = 0, .area = 4, .areaHolds = false},
      {.name = "minimum in demo", .kind = -1, .minimum = 1, .area = 0, .modeFlags = 0x2},
      {.name = "minimum in node area", .kind = -1, .minimum = 1, .area = 0, .inNodeArea = true},
      {.name = "own base", .kind = 0, .minimum = 0, .area = 0, .baseOwner = 0, .usable = true},
      {.name = "no base", .kind = 0, .minimum = 0, .area = 0},
      {.name = "other's base", .kind = 1, .minimum = 0, .area = 0, .baseOwner = 1, .usable = true},
      {.name = "own base is not other's", .kind = 1, .minimum = 0, .area = 0, .baseOwner = 0},
      {.name = "control ours", .kind = 4, .minimum = 0, .area = 0, .control = 20, .usable = true},
      {.name = "control ours negative", .kind = 4, .minimum = 0, .area = 0, .control = -20, .positive = false,
       .usable = true},
      {.name = "control short", .kind = 4, .minimum = 0, .area = 0, .control = 19},
      {.name = "control theirs", .kind = 5, .minimum = 0, .area = 0, .control = -20, .usable = true},
      {.name = "free place", .kind = 2, .minimum = 0, .area = 0, .usable = true},
      {.name = "free place in demo", .kind = 2, .minimum = 0, .area = 0, .modeFlags = 0x2},
      {.name = "army test fails", .kind = 13, .minimum = 0, .area = 0, .conditionHolds = false},
      {.name = "kind 7", .kind = 7, .minimum = 0, .area = 0},
      {.name = "kind 10", .kind = 10, .minimum = 0, .area = 0},
      {.name = "kind 15", .kind = 15, .minimum = 0, .area = 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Assigned in place, so g_world stays valid and nothing set by the previous case is carried
    // over.
    world_ = ActionWorld{};
    world_.row = ActionRowRule{c.kind, c.minimum, c.area};
    world_.value = c.value;
    world_.baseOwner = c.baseOwner;
    world_.control = c.control;
    world_.positive = c.positive;
    world_.inNodeArea = c.inNodeArea;
    world_.areaHolds = c.areaHolds;
    world_.conditionHolds = c.conditionHolds;
    world_.flags = c.flags;
    SetFlags(c.modeFlags, 0);
    EXPECT_EQ(IsActionUsable(1, 3, nullptr), c.usable);
  }
}

TEST_F(ActionUsableTest, AreaRangeAndBadIndices) {
  // An area of 4 is asked as a range of 10 for an ordinary army and as 4 when the army's flag
  // 0x100 is set.
  world_.row = ActionRowRule{-1, 0, 4};
  EXPECT_TRUE(IsActionUsable(1, 3, nullptr));
  EXPECT_FLOAT_EQ(world_.areaAsked, 10.0f);
  world_.flags = 0x100;
  EXPECT_TRUE(IsActionUsable(1, 3, nullptr));
  EXPECT_FLOAT_EQ(world_.areaAsked, 4.0f);
  world_.row.area = 21;
  EXPECT_FALSE(IsActionUsable(1, 3, nullptr));
  // Back to no area, so that the refused area of 21 is not the cause of the refusals that follow.
  world_.row.area = 0;
  EXPECT_FALSE(IsActionUsable(6, 3, nullptr));
  EXPECT_FALSE(IsActionUsable(1, 42, nullptr));
  EXPECT_FALSE(IsActionUsable(-1, 3, nullptr));
  hud_->update.actionRow = nullptr;
  EXPECT_FALSE(IsActionUsable(1, 3, nullptr));
}

}  // namespace

namespace {

TEST(StatusPanelValues, GaugesHoldTheirBoundsAndNoUnitShowsOneAndZero) {
  // The unit is left at its default, which stands for no unit. The maximum and current set below
  // are then ignored, and the gauge reads 0 of 1, empty but with a maximum that can be divided by.
  StatusPanelSource none;
  none.unitMaximum = 900;
  none.unitCurrent = 500;
  none.countParameter = 500;  // below a thousand: counts undivided
  none.counts[0] = 7;
  StatusPanelValues v = ComputeStatusPanelValues(none);
  EXPECT_EQ(v.strength.maximum, 1);
  EXPECT_EQ(v.strength.current, 0);
  EXPECT_EQ(v.gaugeA.maximum, 1);
  EXPECT_EQ(v.gaugeB.maximum, 1);
  EXPECT_EQ(v.gaugeC.maximum, 1);
  EXPECT_EQ(v.counts[0], 7);
  EXPECT_FALSE(v.active);

  StatusPanelSource s;
  s.unit = 4;
  s.unitMaximum = 5000;
  // Both numbers exceed the gauge's limit of 3000, so maximum and current are each held there.
  s.unitCurrent = 6000;
  s.valueA = 30000;  // 300
  // The gauge values come in hundredths: 30000 gives a maximum of 300. This current is far above
  // it and must be held to 300 without wrapping to a negative number.
  s.valueACurrent = 0xFFFFFFFFu;
  s.stockASlots = 9;
  s.stockAFilled = 2;
  // A hundredth of this is 1999, which is held to the gauge's limit of 1000.
  s.valueB = 199900;
  s.valueBCurrent = 5000;
  s.flagByte = 0x20;
  s.valueC = 10000;
  s.valueCCurrent = 2550;
  s.stockCSlots = 3;
  s.stockCFilled = 1;
  // The parameter is brought to whole thousands first, 2500 / 1000 = 2, and then 25 / 2 = 12.
  // Dividing by 2.5 would have given 10.
  s.counts[1] = 25;
  s.countParameter = 2500;
  s.state = 1;
  v = ComputeStatusPanelValues(s);
  EXPECT_EQ(v.strength.maximum, 3000);
  EXPECT_EQ(v.strength.current, 3000);
  EXPECT_EQ(v.gaugeA.maximum, 300);
  EXPECT_EQ(v.gaugeA.current, 300);
  // Nine slots of 300 would be 2700, but the stock stops at 1500. Its current is two filled slots,
  // 600, plus the current before the gauge's limit, so it reaches 1500 and not 900.
  EXPECT_EQ(v.stockA.maximum, 1500);
  EXPECT_EQ(v.stockA.current, 1500);
  EXPECT_EQ(v.gaugeB.maximum, 1000);
  EXPECT_EQ(v.gaugeB.current, 50);
  EXPECT_TRUE(v.flag);
  EXPECT_EQ(v.stockC.maximum, 300);
  // One filled slot of 100 plus 2550 / 100 = 25, the fraction dropped.
  EXPECT_EQ(v.stockC.current, 125);
  EXPECT_EQ(v.counts[1], 12);
  EXPECT_TRUE(v.active);
  // Unit and state still say active, so the battle kind alone switches it off.
  s.battleKind = 12;
  EXPECT_FALSE(ComputeStatusPanelValues(s).active);
}

// The number box tells of the base under the view's player: hidden and
// cleared without one (or for one outside the world), its changed flag set
// on the frame the base, its kind value or its side's positive control
// changes, and nothing at all outside battle kinds 0..11.
TEST_F(HudFixture, BaseInfoBoxFollowsTheBaseUnderThePlayer) {
  static HudBaseInfo under;
  static bool known = true;
  hud_->update.baseUnderPlayer = [](int32_t view, HudBaseInfo* out) {
    if (view != 0 || !known) return false;
    *out = under;
    return true;
  };
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  // Any kind from 0 to 11 would do; outside these the box is not updated.
  GetBattleSetup()->params.battleType = 3;
  NumberBox* box = Table().numberBoxes[0];
  ResetNumberBox(box);
  const struct {
    const char* name;
    bool known;
    // In order: the base, whether it lies in the world, its kind value, whether its side's control
    // is positive, and the value shown.
    HudBaseInfo info;
    // Changed compares with what the step before left in the box, so the order of the rows
    // matters. The value going from 150 to 90 does not set it, and coming back to base 5 does,
    // because the box was cleared in between.
    uint8_t shown, changed;
    // A cleared box holds base 20, kind value -1 and value 0. A base of 20 or a negative one is
    // therefore treated as no base.
    int32_t base, kindValue, value;
  } steps[] = {
      {"a base", true, {4, true, 2, false, 150}, 1, 1, 4, 2, 150},
      {"the same base", true, {4, true, 2, false, 90}, 1, 0, 4, 2, 90},
      {"its side's control turns", true, {4, true, 2, true, 90}, 1, 1, 4, 2, 90},
      {"its kind value changes", true, {4, true, 3, true, 90}, 1, 1, 4, 3, 90},
      {"another base", true, {5, true, 3, true, 90}, 1, 1, 5, 3, 90},
      {"outside the world", true, {5, false, 3, true, 90}, 0, 0, 20, -1, 0},
      {"no base", true, {20, true, 3, true, 90}, 0, 0, 20, -1, 0},
      {"a negative base", true, {-1, true, 3, true, 90}, 0, 0, 20, -1, 0},
      {"back on a base", true, {5, true, 3, true, 90}, 1, 1, 5, 3, 90},
      {"no player", false, {5, true, 3, true, 90}, 0, 0, 20, -1, 0},
  };
  for (const auto& c : steps) {
    SCOPED_TRACE(c.name);
    known = c.known;
    under = c.info;
    UpdateBaseInfoPanel(0, box);
    EXPECT_EQ(box->shown, c.shown);
    EXPECT_EQ(box->changed, c.changed);
    EXPECT_EQ(box->count, c.base);
    EXPECT_EQ(box->id, c.kindValue);
    EXPECT_EQ(box->value, c.value);
  }
  // Kind 12, and no set-up at all, leave the box as it is.
  known = true;
  under = HudBaseInfo{};
  // The set-up is changed first and released second, as the kind can be written only while the
  // set-up exists.
  for (const bool setup : {true, false}) {
    SCOPED_TRACE(setup);
    if (setup) {
      GetBattleSetup()->params.battleType = 12;
    } else {
      ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    }
    box->shown = 1;
    // Neither a cleared box nor the base offered by the hook would leave shown 1 with a count of
    // 7, so keeping both means the box was not written.
    box->count = 7;
    UpdateBaseInfoPanel(0, box);
    EXPECT_EQ(box->shown, 1);
    EXPECT_EQ(box->count, 7);
  }
}

// The panel takes its player's values: strength on the main gauge, the
// danger and warning flags as the colour bytes, the gauges as the fractions
// of their rows with each stock's bounds in the row's update words; a view
// without a player keeps what its panel showed.
TEST_F(HudUpdateTest, StatusPanelTakesItsPlayersValues) {
  // SetUp put a recorder in this hook, so the default is checked on a fresh HudUpdateOps and the
  // real function is called directly below.
  EXPECT_EQ(HudUpdateOps{}.statusPanelValues, &UpdateStatusPanelValues);
  static StatusPanelSource source;
  static bool known = false;
  hud_->update.statusPanelSource = [](int32_t view, StatusPanelSource* out) {
    if (view != 1 || !known) return false;
    *out = source;
    return true;
  };
  auto panel = std::make_unique<StatusPanel>();
  ResetStatusPanel(panel.get());
  // A mark that none of the source's values equals, so finding it later means the panel was not
  // written.
  panel->current = 77;
  UpdateStatusPanelValues(1, panel.get());
  EXPECT_EQ(panel->current, 77);

  known = true;
  source = StatusPanelSource{};
  source.unit = 3;
  source.unitMaximum = 800;
  source.unitCurrent = 120;
  // 1 of 10 is within the danger band, so the first colour byte is set and the second is not.
  source.statusCurrent = 1.0f;
  source.statusMaximum = 10.0f;
  // In hundredths this is 200 with 50 filled. The stock's words follow from it: 3 slots x 200 =
  // 600, and 1 filled x 200 + 50 = 250.
  source.valueA = 20000;
  source.valueACurrent = 5000;
  source.stockASlots = 3;
  source.stockAFilled = 1;
  source.valueB = 40000;
  source.valueBCurrent = 10000;
  source.level = 2;
  source.flagByte = 0x20;
  // The same sums for the last row: 100 with 25 filled, 5 x 100 = 500 and 4 x 100 + 25 = 425.
  source.valueC = 10000;
  source.valueCCurrent = 2500;
  source.stockCSlots = 5;
  source.stockCFilled = 4;
  source.counts[0] = 9000;
  source.counts[1] = 30;
  // Three whole thousands, so the counts are divided by 3: 9000 gives 3000 and 30 gives 10.
  source.countParameter = 3000;
  source.state = 1;
  source.deathSequence = 6;
  source.slotValue = 2;
  // The source is filled by now, but the hook refuses view 0, so the panel must still show the
  // mark.
  UpdateStatusPanelValues(0, panel.get());
  EXPECT_EQ(panel->current, 77) << "view 0 has no player";
  UpdateStatusPanelValues(1, panel.get());
  EXPECT_EQ(panel->maximum, 800);
  EXPECT_EQ(panel->current, 120);
  EXPECT_EQ(panel->colourBytes[0], 1);
  EXPECT_EQ(panel->colourBytes[1], 0);
  EXPECT_EQ(StatusColourState(*panel), 0);
  EXPECT_EQ(panel->stockADenominator, 200);
  EXPECT_EQ(panel->stockANumerator, 50);
  EXPECT_EQ(panel->stockASlots, 3);
  EXPECT_EQ(panel->stockAFilled, 1);
  EXPECT_EQ(panel->stockAWords[0], 600);
  EXPECT_EQ(panel->stockAWords[1], 250);
  EXPECT_EQ(panel->fractionDenominator, 400);
  EXPECT_EQ(panel->fractionNumerator, 100);
  EXPECT_EQ(panel->level, 2);
  EXPECT_EQ(panel->updateFlags[0], 1);
  EXPECT_EQ(panel->stockBDenominator, 100);
  EXPECT_EQ(panel->stockBNumerator, 25);
  EXPECT_EQ(panel->stockBSlots, 5);
  EXPECT_EQ(panel->stockBFilled, 4);
  EXPECT_EQ(panel->stockBWords[0], 500);
  EXPECT_EQ(panel->stockBWords[1], 425);
  EXPECT_EQ(panel->counts[0], 3000);
  EXPECT_EQ(panel->counts[1], 10);
  EXPECT_EQ(panel->updateFlags[1], 1);
  EXPECT_EQ(panel->updateWord, 6);
  EXPECT_EQ(panel->slotValue, 2);

  // A warning-band status and an inactive player.
  source.statusCurrent = 3.0f;
  source.state = 0;
  // Strength is still 120 of 800, which by itself would be danger. The state turning to 1 shows
  // that the colour follows the status values, now 3 of 10.
  UpdateStatusPanelValues(1, panel.get());
  EXPECT_EQ(StatusColourState(*panel), 1);
  EXPECT_EQ(panel->updateFlags[1], 0);
  known = false;
}

// The mini-map from its player: the map button turns the view (a closed
// map opens on the unit view when the option says so), the map record's
// mode 2 holds the unit view, the event camera leaves the mode alone; the
// places, the unit view's turn and the zone, target and order values.
TEST_F(HudUpdateTest, MiniMapFollowsItsPlayer) {
  static HudMiniMapPlayer player;
  static bool askedEventCamera = false;
  hud_->update.miniMapPlayerSource = [](int32_t view, bool eventCamera, HudMiniMapPlayer* out) {
    if (view != 0) return false;
    // Keeps what the update passed, so the test can see that flag 0x100000 reaches the hook as the
    // event camera.
    askedEventCamera = eventCamera;
    *out = player;
    return true;
  };
  MiniMap* map = Table().miniMaps[0];
  ASSERT_NE(map, nullptr);
  const struct {
    const char* name;
    uint32_t flags;
    // A press swaps modes 0 and 1. With option and closed both set it chooses the unit view
    // instead, so mode 1 stays 1 where a swap would give 0.
    bool button, option, closed;
    // Record mode 2 outweighs the press and forces mode 1, and the event camera outweighs both and
    // leaves the mode as it was.
    int32_t recordMode, modeBefore, modeAfter;
  } modes[] = {
      {"press opens the unit view", 0x0, true, false, false, 0, 0, 1},
      {"press goes back", 0x0, true, false, false, 0, 1, 0},
      {"no press", 0x0, false, false, false, 0, 1, 1},
      {"closed map with the option", 0x0, true, true, true, 0, 1, 1},
      {"open map with the option", 0x0, true, true, false, 0, 1, 0},
      {"closed map without the option", 0x0, true, false, true, 0, 1, 0},
      {"record mode 2 holds the unit view", 0x0, true, false, false, 2, 1, 1},
      {"record mode 2 without a press", 0x0, false, false, false, 2, 0, 1},
      {"event camera", 0x100000, true, false, false, 2, 0, 0},
  };
  for (const auto& c : modes) {
    SCOPED_TRACE(c.name);
    SetFlags(c.flags, 0);
    player = HudMiniMapPlayer{};
    player.mapButton = c.button;
    player.pressOpensUnitView = c.option;
    player.recordMode = c.recordMode;
    map->mapMode = c.modeBefore;
    map->hideMap = c.closed ? 1 : 0;
    UpdateMiniMapPlayer(0, map);
    EXPECT_EQ(map->mapMode, c.modeAfter);
    // Only the event camera row has any flag set, so a plain test against 0 gives the expected
    // answer for all rows.
    EXPECT_EQ(askedEventCamera, c.flags != 0);
  }

  // Two views, because the other player's place is taken over only then.
  SetFlags(0x1, 0);
  map->mapMode = kMiniMapUnitView;
  player = HudMiniMapPlayer{};
  player.placed = true;
  player.x = 1200.0f;
  player.z = 3400.0f;
  player.heading = 0.5f;
  // The map turns against the camera, so a yaw of 0.25 is stored as -0.25, and the sine and cosine
  // are those of the negated angle.
  player.cameraYaw = 0.25f;
  player.onZoneTwo = true;
  player.hasOrderTarget = true;
  player.orderTargetX = 10.0f;
  player.orderTargetZ = 20.0f;
  player.otherPlaced = true;
  player.otherX = 7.0f;
  player.otherZ = 8.0f;
  player.otherHeading = -1.0f;
  UpdateMiniMapPlayer(0, map);
  // A reference into the map, so the checks after later updates read the new values through it.
  const MiniMapTransform& t = map->transform;
  EXPECT_EQ(t.player1X, 1200.0f);
  EXPECT_EQ(t.player1Y, 3400.0f);
  EXPECT_EQ(t.heading1, 0.5f);
  EXPECT_EQ(t.rotation, -0.25f);
  EXPECT_FLOAT_EQ(map->rotationSin, std::sin(-0.25f));
  EXPECT_FLOAT_EQ(map->rotationCos, std::cos(-0.25f));
  EXPECT_EQ(map->onZoneTwo, 1);
  EXPECT_EQ(map->armyHasTarget, 0);
  EXPECT_EQ(map->orderTargetX, 10.0f);
  EXPECT_EQ(map->orderTargetY, 20.0f);
  EXPECT_EQ(t.player2X, 7.0f);
  EXPECT_EQ(t.heading2, -1.0f);

  // The group view does not turn; no order target keeps the last point;
  // no place keeps the last place; one player leaves the other's alone.
  SetFlags(0x0, 0);
  // In this view the new yaw of 2 must not arrive, so the rotation keeps the -0.25 of the unit
  // view.
  map->mapMode = kMiniMapGroupView;
  player.placed = false;
  player.cameraYaw = 2.0f;
  player.hasOrderTarget = false;
  player.armyHasTarget = true;
  player.otherX = 99.0f;
  UpdateMiniMapPlayer(0, map);
  EXPECT_EQ(t.player1X, 1200.0f);
  EXPECT_EQ(t.rotation, -0.25f);
  EXPECT_EQ(map->hasOrderTarget, 0);
  EXPECT_EQ(map->orderTargetX, 10.0f);
  EXPECT_EQ(map->armyHasTarget, 1);
  EXPECT_EQ(t.player2X, 7.0f);

  // Nothing in a demo battle, while busy or while the HUD is off.
  player.placed = true;
  // A new place that waits behind each gate: the map keeps 1200 while any one of them is closed.
  player.x = 5.0f;
  static bool off = false;
  hud_->hudOff = [] { return off; };
  const struct {
    const char* name;
    uint32_t flags;
    bool busy, off;
  } gates[] = {{"demo battle", 0x2, false, false}, {"busy", 0x0, true, false}, {"HUD off", 0x0, false, true}};
  for (const auto& g : gates) {
    SCOPED_TRACE(g.name);
    SetFlags(g.flags, 0);
    busy_ = g.busy;
    off = g.off;
    UpdateMiniMapPlayer(0, map);
    EXPECT_EQ(t.player1X, 1200.0f);
  }
  busy_ = false;
  off = false;
  SetFlags(0x0, 0);
  // With the gates open the same player value arrives, which shows that the gates alone had held
  // it back.
  UpdateMiniMapPlayer(0, map);
  EXPECT_EQ(t.player1X, 5.0f);
}

// The mini-map manager takes the battle's switch bits as its target word
// before its marker step runs, 0 without battle data, and keeps the last
// word while the map steps wait (busy).
TEST_F(HudUpdateTest, MiniMapTargetWordIsTheBattlesSwitchBits) {
  static uint32_t seen = 0;
  // Takes the place of the marker step and notes the word as it stands at that moment. A word
  // written only after the step would leave seen behind.
  hud_->update.hudTargets = [](MiniMapManager* manager) { seen = manager->targetWord; };
  MiniMapManager* manager = Table().miniMapManager;
  {
    // Confined to this block, so the battle data is gone for the last update, where the word must
    // fall to 0.
    ScopedBattleData data;
    data->eventBits = 0x80000005u;
    UpdateHud();
    EXPECT_EQ(manager->targetWord, 0x80000005u);
    EXPECT_EQ(seen, 0x80000005u);
    // The bits change while the HUD is busy, so a manager that still took them would show 1 and
    // not the earlier word.
    data->eventBits = 1u;
    busy_ = true;
    UpdateHud();
    EXPECT_EQ(manager->targetWord, 0x80000005u);
    busy_ = false;
  }
  UpdateHud();
  EXPECT_EQ(manager->targetWord, 0u);
}

}  // namespace
