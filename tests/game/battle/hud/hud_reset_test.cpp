/*
 * Drives the code that returns the battle HUD to its starting state and loads its sheets and
 * portraits. A test leaves stale values in the elements of the shared table, sets mode flags,
 * battle id or player hooks, runs ResetHudForBattle or ResetHudElements, and reads the fields
 * back. The loading tests name files as missing and count texture loads. Sheets have to be loaded
 * before portraits, whose frames come from sheet B.
 */
#include "game/battle/hud/hud_reset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/battle/hud/battle_message_window.h"
#include "game/battle/hud/talk_line.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "tests/support/hud_fixture.h"

namespace {

class HudResetTest : public HudFixture {
 protected:
  // The battle id and the battle setup are global and would carry over into the next test, so they
  // are undone here before the fixture takes down its own parts.
  void TearDown() override {
    GetBattleRequest()->battleId = -1;
    ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP);
    HudFixture::TearDown();
  }
};

// Flag 0x1 stands for a second player. It splits the view only while no slot is hidden, and the
// elements must agree with GetHudViewCount, which is 1 or 2.
TEST_F(HudResetTest, SplitViewNeedsTwoPlayersAndNoHiddenSlot) {
  struct Case {
    uint32_t flags;
    bool hidden;
    uint8_t split;
  } const cases[] = {{0x0, false, 0}, {0x1, false, 1}, {0x1, true, 0}};
  for (const Case& c : cases) {
    SetFlags(c.flags, 0);
    env_.slotHidden = c.hidden;
    ResetHudForBattle();
    EXPECT_EQ(GetHudViewCount(), c.split + 1);
    EXPECT_EQ(Table().statusPanels[1]->splitView, c.split);
    EXPECT_EQ(Table().miniMapManager->splitView, c.split);
    EXPECT_EQ(Table().pulsingPrompt->splitView, c.split);
  }
}

TEST_F(HudResetTest, TimerWindowThenNoticeQueuesAndNoBalanceGaugeInKind12Battles) {
  ResetHudForBattle();
  EXPECT_EQ(env_.calls, (std::vector<std::string>{"timer", "balance on", "notice queues"}));
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  GetBattleSetup()->params.battleType = 12;
  // The fixture adds to this list with each call, so the first reset's entries have to go before
  // the second is compared.
  env_.calls.clear();
  ResetHudForBattle();
  EXPECT_EQ(env_.calls, (std::vector<std::string>{"timer", "balance off", "notice queues"}));
}

TEST_F(HudResetTest, BattlesFortyToOneNineteenHideTheNumberBoxes) {
  struct Case {
    int16_t battle;
    uint8_t shown;
  } const cases[] = {{39, 1}, {40, 0}, {119, 0}, {120, 1}, {-1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.battle);
    // Both boxes start as shown, so a 0 afterwards can only come from the reset. The hidden range
    // includes both ends, 40 and 119; -1, no battle, keeps the boxes.
    Table().numberBoxes[0]->shown = 1;
    Table().numberBoxes[1]->shown = 1;
    GetBattleRequest()->battleId = c.battle;
    ResetHudForBattle();
    EXPECT_EQ(Table().numberBoxes[0]->shown, c.shown);
    EXPECT_EQ(Table().numberBoxes[1]->shown, c.shown);
  }
}

TEST_F(HudResetTest, PreparationResetPutsElementsBackToTheirBattleStart) {
  // One score lies above the counter's range and one below it: 12345 is held to kScoreCounterMax,
  // and -4 is raised to 0.
  hud_->playerScore = [](int32_t player) { return player == 0 ? 12345 : -4; };
  HudObjectTable& t = Table();
  t.unitPanels[0]->unit = 3;
  t.unitPanels[0]->person = 9;
  t.focusSprites[1]->shown = 1;
  t.timedBanners[0]->active = 1;
  t.slidingPanel->state = 0;
  t.fadeTimers[0]->ticks[5] = 2;
  ResetHudForBattle();
  EXPECT_EQ(t.unitPanels[0]->unit, kHudNoUnit);
  EXPECT_EQ(t.unitPanels[0]->person, -1);
  EXPECT_EQ(t.focusSprites[1]->shown, 0);
  EXPECT_EQ(t.timedBanners[0]->active, 0);
  EXPECT_EQ(t.slidingPanel->state, 3);
  EXPECT_EQ(t.fadeTimers[0]->ticks[5], kFadeTimerTicks);
  EXPECT_EQ(t.fadeTimers[0]->words[1], -1);
  EXPECT_EQ(t.scoreCounters[0]->number, kScoreCounterMax);
  EXPECT_EQ(t.scoreCounters[0]->used, 4);
  EXPECT_EQ(t.scoreCounters[1]->number, 0);
}

// Both battle-start resets take a line the message window still shows
// away at once: the new battle's script waits on nothing.
TEST_F(HudResetTest, BothResetsCloseTheMessageWindow) {
  BattleMessageWindow* window = Table().messageWindow;
  ASSERT_NE(window, nullptr);
  GetTalkSystem().currentSide = 0;  // the line takes talk-line window 0
  for (void (*reset)() : {&ResetHudForBattle, &ResetHudElements}) {
    // Shown again on each pass, because the reset before has closed it. The busy check that
    // follows makes sure there is something to close; without it an idle window would pass too.
    ShowBattleMessage(window, 2, "line");
    ASSERT_TRUE(IsBattleMessageWindowBusy(window));
    reset();
    EXPECT_FALSE(IsBattleMessageWindowBusy(window));
    EXPECT_EQ(Table().talkLineWindows[0]->state, SUBTITLE_HIDDEN);
    EXPECT_EQ(window->text[0], '\0');
  }
}

// A battle starts its counters from the players' counts without a roll,
// and places the radars for one or two views with nothing held.
TEST_F(HudResetTest, BattleStartPlacesTheRadarsAndStartsTheCountersFromTheCounts) {
  HudObjectTable& t = Table();
  // A milestone is the next multiple of 50 above the count: 49 waits for 50, and 120 for 150.
  hud_->playerDefeatCount = [](int32_t player) { return player == 0 ? 49 : 120; };
  // Stale values from an earlier battle, which the reset has to clear: a running roll, a combo
  // state and a held radar.
  t.koCounters[1]->rollTimer = 9;
  t.comboCounters[0]->combo.state = 3;
  t.radars[1]->hold = 1;
  SetFlags(0x1, 0);
  ResetHudForBattle();
  EXPECT_EQ(t.koCounters[0]->count, 49);
  EXPECT_EQ(t.koCounters[0]->milestone, 50);
  EXPECT_EQ(t.koCounters[1]->milestone, 150) << "a resumed count waits for the next multiple";
  EXPECT_EQ(t.koCounters[1]->rollTimer, 0);
  EXPECT_EQ(t.koCounters[1]->splitView, 1);
  EXPECT_EQ(t.comboCounters[0]->combo.state, 0);
  EXPECT_EQ(t.radars[1]->hold, 0);
  EXPECT_FLOAT_EQ(t.radars[1]->screenCentre[0], 1055.5f);
  EXPECT_FLOAT_EQ(t.radars[1]->screenCentre[1], 507.5f);
  EXPECT_EQ(t.koCounters[0]->digitTexture, nullptr) << "no digit strip yet: the counter is not drawn";
  SetFlags(0, 0);
  ResetHudForBattle();
  EXPECT_FLOAT_EQ(t.radars[0]->screenCentre[0], 1049.0f);
  EXPECT_FLOAT_EQ(t.radars[0]->screenCentre[1], 209.0f);
  EXPECT_EQ(t.koCounters[1]->splitView, 0);
}

TEST_F(HudResetTest, ResourceResetKeepsDemoPanelsAndNeedsTheSceneBlock) {
  HudObjectTable& t = Table();
  t.statusPanels[0]->recentLoss = 7;
  t.numberBoxes[0]->count = 3;
  // What the box was made and laid out with is not the reset's.
  t.numberBoxes[0]->splitView = 1;
  t.numberBoxes[0]->prims[1].x0 = 40.0f;
  // Flag 0x2 is the demo mode. It protects only the status panel's loss here; the number box goes
  // back to 20 all the same.
  SetFlags(0x2, 0);
  ResetHudElements();
  EXPECT_EQ(t.statusPanels[0]->recentLoss, 7);
  EXPECT_EQ(t.numberBoxes[0]->count, 20);
  EXPECT_EQ(t.numberBoxes[0]->splitView, 1);
  EXPECT_EQ(t.numberBoxes[0]->prims[1].x0, 40.0f);
  EXPECT_EQ(t.largeOverlay->textSetups[1].capacity, 256);
  EXPECT_EQ(t.resultBoxes->boxes[2].mode, 2);
  SetFlags(0, 0);
  ResetHudElements();
  EXPECT_EQ(t.statusPanels[0]->recentLoss, 0);

  HudSceneBlock* block = t.sceneBlock;
  // Without a scene block ResetHudElements leaves the box alone, so the count stays 3 and does not
  // become 20.
  t.sceneBlock = nullptr;
  t.numberBoxes[0]->count = 3;
  ResetHudElements();
  EXPECT_EQ(t.numberBoxes[0]->count, 3);
  // The table has to hold the block again before the fixture releases its parts.
  t.sceneBlock = block;
}

TEST_F(HudResetTest, CountDisplayTakesSheetAEntriesAtItsViewsPlace) {
  ASSERT_TRUE(EnsureHudSheets());
  CountDisplay* d = Table().countDisplays[1];
  d->roll = 9;
  ResetCountDisplay(d, 1, true);
  EXPECT_EQ(d->roll, 0);
  EXPECT_EQ(d->label.x0, 221.0f);
  EXPECT_EQ(d->label.y0, 469.0f);
  // The second layout is file 28579; records carry their index in y.
  EXPECT_EQ(d->digitEntries[1][4].x, 28579);
  EXPECT_EQ(d->digitEntries[1][4].y, 23 + 9);
  // The same view without the split: the label moves from (221, 469) to (185, 316).
  ResetCountDisplay(d, 1, false);
  EXPECT_EQ(d->label.x0, 185.0f);
  EXPECT_EQ(d->label.y0, 316.0f);
}

// ------------------------------------------------------------ sheets ---

TEST_F(HudResetTest, SheetsLoadFromTheArchiveAndReleaseEveryTexture) {
  struct Case {
    const char* name;
    std::set<int32_t> missing;
    bool ready;
    bool layoutsA;
  } const cases[] = {
      {"all files", {}, true, true},
      {"no second texture of sheet A: no layouts", {28578}, true, false},
      {"no sheet B texture", {25888}, false, true},
      {"no sheet A texture", {28576}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    env_.missingFiles = c.missing;
    EXPECT_EQ(EnsureHudSheets(), c.ready);
    SpriteSheetRecord r;
    // Both sheets exist and answer lookups even when loading reported failure; layouts that were
    // not loaded read as zero.
    ASSERT_TRUE(GetHudSheetEntry(GetHudSheetA(), 1, 7, &r));
    EXPECT_EQ(r.x, c.layoutsA ? 28579 : 0);
    ASSERT_TRUE(GetHudSheetEntry(GetHudSheetB(), 0, 1023, &r));
    EXPECT_EQ(r.y, 1023);
    // Index and layout are both checked against their ends: kHudSheetEntries is one past the last
    // entry, and only layouts 0 and 1 exist. After a refusal the record's x reads 0.
    EXPECT_FALSE(GetHudSheetEntry(GetHudSheetB(), 0, kHudSheetEntries, &r));
    EXPECT_FALSE(GetHudSheetEntry(GetHudSheetB(), 2, 0, &r));
    EXPECT_EQ(r.x, 0);
    ReleaseHudSheets(Table().portraitSlots);
    EXPECT_EQ(GetHudSheetA(), nullptr);
    EXPECT_EQ(GetHudSheetB(), nullptr);
    // Holds for the partly loaded cases too: textures that did load before a failure must not be
    // left behind.
    EXPECT_EQ(LiveTextures(), 0);
  }
}

// --------------------------------------------------------- portraits ---

struct Attached {
  int32_t member;
  int32_t frame;
};
// The portrait hook is a lambda without captures, so it reaches the test's vector through this
// pointer. It is set before the first load and cleared at the end, since the vector dies with the
// test.
std::vector<Attached>* g_attached = nullptr;

TEST_F(HudResetTest, PortraitsLoadOncePerSlotAndAFailedLoadStops) {
  std::vector<Attached> attached;
  g_attached = &attached;
  hud_->playerSetupEntry = [](int32_t player) { return player == 0 ? 3 : 7; };
  // Entry 3 is the first player's team. Portraits 0 to 127 count, so 128 and -1 are passed over
  // and members 0, 1, 4 and 5 load. The two members with portrait 5 each get a load of their own,
  // which makes four.
  hud_->teamMember = [](int32_t entry, int32_t member, HudTeamMember* out) {
    const int32_t portraits[6] = {0, 127, 128, -1, 5, 5};
    const int32_t frames[6] = {2, 17, 0, 0, 18, -1};
    out->portrait = entry == 3 ? portraits[member] : (member == 0 ? 9 : -1);
    out->frameKind = frames[member];
    return true;
  };
  hud_->attachMemberPortrait = [](int32_t, int32_t member, hxgl::CDX9TexContext*, const SpriteSheetRecord* frame) {
    g_attached->push_back({member, frame->y});
  };
  ASSERT_TRUE(EnsureHudSheets());
  // The sheets went through the same counter, so their loads are subtracted below.
  const int32_t sheetLoads = env_.textureLoads;
  EXPECT_TRUE(LoadTeamPortraits());
  EXPECT_EQ(env_.textureLoads - sheetLoads, 4);
  PortraitSlots* slots = Table().portraitSlots;
  EXPECT_NE(slots->textures[0][1], nullptr);
  EXPECT_EQ(slots->textures[0][2], nullptr);
  EXPECT_EQ(slots->textures[1][0], nullptr);  // one player only
  ASSERT_EQ(attached.size(), 4u);
  // Frame kinds outside 0..17 take sheet B's entry 0.
  EXPECT_EQ(attached[0].frame, 2);
  EXPECT_EQ(attached[1].frame, 17);
  EXPECT_EQ(attached[2].frame, 0);
  EXPECT_EQ(attached[3].frame, 0);

  // Filled slots are kept; the second player's load fails and stops.
  SetFlags(0x1, 0);
  // Portrait p is file 28476 + p, and 9 is the second player's only portrait. The first player's
  // four slots are filled already, so the one load counted below is the failing one.
  env_.missingFiles = {28476 + 9};
  const int32_t before = env_.textureLoads;
  EXPECT_FALSE(LoadTeamPortraits());
  EXPECT_EQ(env_.textureLoads - before, 1);
  // Online two-player battles load the first player's only.
  SetFlags(0x1 | 0x800000, 0);
  EXPECT_TRUE(LoadTeamPortraits());
  g_attached = nullptr;
}

}  // namespace

namespace {

// Mode words 140 to 179 are land words; others name their picture directly. Pictures run from 0 to
// 299, and anything outside gives -1. In a restored battle a land word takes the record's picture,
// but record 300 names none, so the choice falls back to land 200.
TEST(MiniMapPictureTest, LandWordsPickTheLandsOrTheRestoredRecordsPicture) {
  struct Case {
    int32_t mode, land, record;
    bool restored;
    int32_t picture;
  } const cases[] = {
      {12, 200, 7, true, 12},    // an ordinary mode word stands
      {139, 200, 7, false, 139},
      {140, 200, 7, false, 200},  // a land word takes the land's picture
      {179, 299, 7, false, 299},
      {179, 300, 7, false, -1},   // past the pictures: none
      {150, 200, 7, true, 7},     // a restored battle keeps the map record's
      {150, 200, 300, true, 200},
      {180, 200, 7, true, 180},
      {300, 200, 7, false, -1},  // a mode word naming no picture: none
      {-7, 200, 7, true, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseMiniMapPicture(c.mode, c.land, c.record, c.restored), c.picture) << c.mode << " " << c.land;
  }
}

}  // namespace

namespace {

// The table with the elements' own code: real banners and a real clock
// window, reset and released by the table.
TEST_F(HudResetTest, TheTableDrivesTheRealBannersAndClockWindow) {
  // The parts the fixture made go first, and the element hooks are cleared before AllocHudParts,
  // so that the new table is built with the elements' own code.
  ReleaseHudParts();
  hud_->elements = HudElementOps{};
  ASSERT_TRUE(AllocHudParts());
  ASSERT_NE(Table().noticeBanners[0], nullptr);
  ASSERT_NE(Table().noticeBanners[1], nullptr);
  ASSERT_NE(Table().timerWindow, nullptr);
  // Gives the banner a notice to lose; on an empty one the checks for a free slot and no frames
  // left would prove little.
  EXPECT_TRUE(AddNotice(Table().noticeBanners[0], 3));
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  GetBattleSetup()->params.battleType = 12;
  ResetHudForBattle();
  EXPECT_EQ(Table().noticeBanners[0]->slots[0].kind, NOTICE_KIND_FREE);
  EXPECT_EQ(Table().noticeBanners[0]->framesLeft, 0u);
  EXPECT_EQ(Table().timerWindow->balanceGauge, 0);
  // Going back to another battle type shows that the reset turns the gauge on again and does not
  // only switch it off.
  GetBattleSetup()->params.battleType = 3;
  ResetHudForBattle();
  EXPECT_EQ(Table().timerWindow->balanceGauge, 1);
}

}  // namespace
