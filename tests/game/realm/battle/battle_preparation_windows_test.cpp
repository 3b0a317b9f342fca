// The windows around the realm's battle preparation: the situation
// assessment and its window, the damage prediction with the value bands,
// the invasion notice, the invader policy windows, the boss candidate
// filter and the confession face.

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/frame_timer.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/realm_calendar_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/battle/battle_result_windows.h"
#include "game/realm/battle/battle_situation_info_win.h"
#include "game/realm/battle/boss_bushou_candidate_filter.h"
#include "game/realm/battle/confess_bushou_face_window.h"
#include "game/realm/battle/damage_prediction_window.h"
#include "game/realm/battle/invader_policy_windows.h"
#include "game/realm/battle/strategy_event_invade_win.h"
#include "game/realm/realm_accessors.h"
#include "game/ui/resource_slots.h"
#include "game/ui/texture_slots.h"
#include "tests/game/realm/realm_param_world.h"

namespace {

// Officer 40 rules influence 2 and is entered as holder of both lands. Only land 7 is also his own
// land, so lands 7 and 8 differ in nothing but being the capital.
constexpr int32_t kRuler = 40;
constexpr int32_t kInfluence = 2;
constexpr int32_t kCapital = 7;
constexpr int32_t kOtherLand = 8;

InfluenceRecord* Influence(int32_t i) { return GetInfluenceRecord(GetInfluenceTable(), i); }

// Thresholds 50, 80, 120 and 200 percent for ranks 3..0; value bands at
// 10, 20, 30 and 40.
class BattlePreparationTest : public realm_world::RealmParamWorld {
 protected:
  void SetUp() override {
    RealmParamWorld::SetUp();
    // Each pair is a parameter row and its value in thousandths: 50000 stands for the 50 percent
    // threshold and 10000 for the band limit 10.
    Start({{204, 50000}, {205, 80000}, {206, 120000}, {207, 200000},
           {150, 10000}, {151, 20000}, {152, 30000}, {153, 40000}});
    // A fatal assertion in a called helper returns from that helper only, so the failure is looked
    // up here before the records below are written.
    ASSERT_FALSE(HasFatalFailure());
    // Influence 2's ruler holds land 7 (its capital) and land 8.
    Serve(kRuler, kInfluence);
    SetInfluenceLeader(Influence(kInfluence), kRuler);
    // The position counts in the assessment: with 1 the ruler's own land gets the defender's
    // raise, and the first test shows the raise gone once he is moved to 4.
    SetOfficerPosition(kRuler, 1);
    SetOfficerLand(kRuler, kCapital);
    SetLandHolder(kCapital, kRuler);
    SetLandHolder(kOtherLand, kRuler);
  }
  void TearDown() override {
    // The blink test leaves the frame step at 2. The step is set through a free function and would
    // outlive the fixture, so it goes back to 1 here.
    SetFrameRate(1);
    RealmParamWorld::TearDown();
  }
};

// ------------------------------------------------------- situation assessment ---

TEST_F(BattlePreparationTest, TheSituationRankComparesTheTroopsAgainstTheThresholds) {
  // The last two fields are the counts that were really compared, after the enemy's floor of one
  // and the capital's raise. A row therefore catches a wrong adjustment even where the rank comes
  // out right.
  struct Case {
    int32_t land;
    uint32_t enemy;
    uint32_t our;
    int32_t kind;
    int32_t rank;
    uint32_t usedOur;
    uint32_t usedEnemy;
  } const cases[] = {
      {-1, 0, 0, 0, 2, 0, 0},        // nobody: even
      {-1, 0, 10, 0, 0, 10, 1},      // an enemy of none counts as one
      {-1, 100, 0, 0, 4, 0, 100},
      {-1, 100, 200, 0, 0, 200, 100},  // each threshold is reached at equality
      {-1, 100, 199, 0, 1, 199, 100},
      {-1, 100, 120, 0, 1, 120, 100},
      {-1, 100, 80, 0, 2, 80, 100},
      {-1, 100, 50, 0, 3, 50, 100},
      {-1, 100, 49, 0, 4, 49, 100},
      // The capital's defender is raised: the enemy by 30 percent against
      // an attack, by 15 for kind 10, ours by 30 in a defence.
      {kCapital, 100, 130, 0, 2, 130, 130},
      {kCapital, 100, 130, 8, 2, 130, 130},
      {kCapital, 100, 130, 10, 2, 130, 115},
      {kCapital, 1000, 1000, 10, 2, 1000, 1150},
      {kCapital, 100, 100, 1, 1, 130, 100},
      // Another land of the same holder is no capital.
      {kOtherLand, 100, 130, 0, 1, 130, 100},
      {24, 100, 130, 0, 1, 130, 100},
  };
  // For land 7 attacked with 130 against 100, the enemy is raised to 130, the ratio is 100 percent
  // and the rank 2. On land 8 the same counts stay at 130 percent, past 120 but short of 200,
  // which is rank 1.
  for (const Case& c : cases) {
    const SituationAssessment a = AssessSituation(c.land, c.enemy, c.our, c.kind);
    EXPECT_EQ(a.rank, c.rank) << c.land << " " << c.enemy << " " << c.our << " " << c.kind;
    EXPECT_EQ(a.our, c.usedOur) << c.land << " " << c.enemy << " " << c.our << " " << c.kind;
    EXPECT_EQ(a.enemy, c.usedEnemy) << c.land << " " << c.enemy << " " << c.our << " " << c.kind;
  }
  // A holder at position 4 leads followers: his land is no defended capital.
  SetOfficerPosition(kRuler, 4);
  // Without the raise the ratio is 130 percent again, so the call that gave rank 2 in the table
  // now gives rank 1.
  EXPECT_EQ(AssessSituation(kCapital, 100, 130, 0).rank, 1);
}

TEST_F(BattlePreparationTest, TheShareAndTheRankTextsFollowTheAssessment) {
  // The share is our count over the sum of both, so 30 against 10 gives 30 / 40. With nobody on
  // either side there is no sum to divide by, and the gauge stands at half.
  EXPECT_FLOAT_EQ(SituationShare(0, 0), 0.5f);
  EXPECT_FLOAT_EQ(SituationShare(0, 7), 0.0f);
  EXPECT_FLOAT_EQ(SituationShare(7, 0), 1.0f);
  EXPECT_FLOAT_EQ(SituationShare(30, 10), 0.75f);
  // Both tables are indexed by rank, with 0 the best for us. The text rows run downwards, 701 for
  // rank 0 to 697 for rank 4, so a rank added in between would shift the pairing.
  const int32_t rows[] = {701, 700, 699, 698, 697};
  const int32_t colours[] = {3, 2, 4, 16, 10};
  for (int32_t rank = 0; rank < kSituationRanks; ++rank) {
    EXPECT_EQ(SituationRankTextRow(rank), rows[rank]);
    EXPECT_EQ(SituationRankColour(rank), colours[rank]);
  }
  // A rank outside the table falls back to row 699, the text of the even rank 2.
  EXPECT_EQ(SituationRankTextRow(9), 699);

  CDominyBattleSituationInfoWin window;
  // The set-up leaves both counts at 0, so the first update takes the assessment's case of nobody
  // on either side: rank 2 and a share of one half.
  window.SetUp();
  window.OnUpdate();
  EXPECT_EQ(window.situationRank, 2) << "no troops on either side";
  EXPECT_FLOAT_EQ(window.ourShare, 0.5f);
  window.SetOurTroops(30);
  // Against 30 of ours the empty enemy is assessed as one man, which is why the share is 30 / 31
  // and not 1. The floor lives in the assessment's result and is not written back to the window.
  window.enemyTroops = 0;
  window.OnUpdate();
  EXPECT_EQ(window.situationRank, 0);
  EXPECT_FLOAT_EQ(window.ourShare, 30.0f / 31.0f) << "the share of the assessed counts";
  EXPECT_EQ(window.enemyTroops, 0) << "the window's own counts stay";
  // With the capital as target and kind 0 the enemy's 100 is assessed as 130. That equals our 130,
  // so the rank is even and the gauge is split in the middle although the window's own counts
  // differ.
  window.targetLand = kCapital;
  window.battleKind = 0;
  window.enemyTroops = 100;
  window.ourTroops = 130;
  window.OnUpdate();
  EXPECT_EQ(window.situationRank, 2);
  EXPECT_FLOAT_EQ(window.ourShare, 0.5f);
  window.ourTroops = -5;  // a negative count is no troops
  // The assessment works on unsigned counts, where -5 would turn into a huge army and rank 0. The
  // window takes it as 0 first, and 0 against 130 is rank 4.
  window.OnUpdate();
  EXPECT_EQ(window.situationRank, 4);
  // Setting up again drops the land, kind and counts of the last use, so a window used twice does
  // not assess an old target.
  window.SetUp();
  EXPECT_EQ(window.targetLand, -1);
  EXPECT_EQ(window.battleKind, -1);
  EXPECT_EQ(window.ourTroops, 0);
}

TEST(SituationGaugeTest, TheEnemysBarCoversTheGaugeFromOurShareOn) {
  CPrimSprt ours;
  CPrimSprt enemy;
  // Our bar spans the whole gauge whatever the share, and the enemy's bar lies over its right
  // part. At 0.25 the enemy starts a quarter of the way in, and its texture starts at u 0.25 too,
  // so the picture is cut rather than squeezed.
  LayOutSituationGauge(0.25f, &ours, &enemy);
  EXPECT_FLOAT_EQ(ours.x0, kSituationGaugeX);
  EXPECT_FLOAT_EQ(ours.x1, kSituationGaugeX + kSituationGaugeWidth);
  EXPECT_FLOAT_EQ(enemy.x0, kSituationGaugeX + kSituationGaugeWidth * 0.25f);
  EXPECT_FLOAT_EQ(enemy.x1, kSituationGaugeX + kSituationGaugeWidth);
  EXPECT_FLOAT_EQ(enemy.u0, 0.25f);
  EXPECT_FLOAT_EQ(enemy.y1 - enemy.y0, kSituationGaugeHeight);
  EXPECT_FALSE(enemy.IsHidden());
  // With the full share on our side the enemy's bar would have no width left, so it is hidden
  // instead of being laid out empty.
  LayOutSituationGauge(1.0f, &ours, &enemy);
  EXPECT_TRUE(enemy.IsHidden());
  LayOutSituationGauge(-3.0f, &ours, &enemy);
  EXPECT_FLOAT_EQ(enemy.x0, kSituationGaugeX) << "a share outside 0..1 is kept inside the gauge";
}

// ----------------------------------------------------------- damage prediction ---

TEST_F(BattlePreparationTest, ThePredictionsBlinkStepsByTheFrameAndItsSetUpClearsIt) {
  CDominyDamagePredictionWindow window;
  window.SetValueA(25);
  window.SetValueB(-4);
  // The mode is kept as a flag: the 7 passed in is stored as 1.
  window.SetMode(7);
  EXPECT_EQ(window.mode, 1);
  // The timer moves by the frame step and wraps at 60. From 58 a step of 1 gives 59, and a step of
  // 2 reaches 60 and starts over at 0.
  for (int32_t ticks : {1, 2}) {
    SetFrameRate(ticks);
    window.blinkTimer = 58;
    window.OnUpdate();
    EXPECT_EQ(window.blinkTimer, (58 + ticks) % 60);
  }
  // The values 25 and -4 and the mode 1 are still in place here, so the zeros below come from the
  // set-up and not from a fresh window.
  window.SetUp();
  EXPECT_EQ(window.blinkTimer, 0);
  EXPECT_EQ(window.values[0], 0);
  EXPECT_EQ(window.values[1], 0);
  EXPECT_EQ(window.mode, 0);
  // A value equal to a band limit belongs to the band above it: 9 is band 0 and 10 is band 1, 39
  // is band 3 and 40 is band 4. Larger values stay in band 4.
  const int32_t values[] = {-1, 0, 9, 10, 19, 20, 39, 40, 1000};
  // Compared unsigned, -1 is past every threshold.
  const int32_t bands[] = {4, 0, 0, 1, 1, 2, 3, 4, 4};
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(GetValueBand5(values[i]), bands[i]) << values[i];
}

// ------------------------------------------------------------ the invasion notice ---

TEST_F(BattlePreparationTest, TheInvasionNoticeSetsUpItsChildrenAndClearsItsArrays) {
  CDominyStrategyEventInvadeWin notice;
  // The flags hold -1 from construction on, before any set-up, because 0 would already be a value;
  // the two value arrays are cleared to 0 instead.
  for (int32_t i = 0; i < kInvadeLands; ++i) EXPECT_EQ(notice.landFlags[i], -1);
  // The marks go to different places in the three arrays, so a set-up that cleared only the first
  // entries would be noticed.
  notice.landFlags[3] = 9;
  notice.landValuesA[4] = 5;
  notice.landValuesB[23] = 6;
  notice.state = 3;
  notice.SetUp();
  EXPECT_EQ(notice.landFlags[3], -1);
  EXPECT_EQ(notice.landValuesA[4], 0);
  EXPECT_EQ(notice.landValuesB[23], 0);
  EXPECT_EQ(notice.state, 0);
  EXPECT_EQ(notice.selectedLand, -1);
  EXPECT_FLOAT_EQ(notice.landMap.x, kInvadeMapX);
  EXPECT_FLOAT_EQ(notice.landMap.y, kInvadeMapY);
  EXPECT_FLOAT_EQ(notice.prediction.y, kInvadePredictionY);
  EXPECT_FLOAT_EQ(notice.landInfo.y, kInvadeLandInfoY);
  // The set-up may run again for a reopened notice. The child table is counted rather than
  // searched, because a child attached twice would still be found by a search.
  notice.SetUp();
  int32_t children = 0;
  for (CWindow* child : notice.children) children += child != nullptr ? 1 : 0;
  EXPECT_EQ(children, 3) << "a second set-up adds nothing";
  // The map, the prediction and the land information are members of the notice, so its tear-down
  // detaches them and does not delete them.
  notice.TearDown();
  EXPECT_FALSE(notice.IsChild(&notice.landMap));
  EXPECT_FALSE(notice.IsChild(&notice.prediction));
  EXPECT_FALSE(notice.IsChild(&notice.landInfo));
}

TEST_F(BattlePreparationTest, TheInvasionNoticeIsBusyFromItsOpenUntilThePlayerConfirms) {
  CDominyStrategyEventInvadeWin notice;
  notice.SetUp();
  int32_t confirmed = 0;
  // The listener is a plain function with a target pointer. The lambda captures nothing, and the
  // counter travels through the pointer.
  notice.acceptListener = WindowHandler{&confirmed, [](void* n) { ++*static_cast<int32_t*>(n); }};
  // The input function is static and gets the notice as its first argument. Before the opening the
  // notice is not busy, so the decide code 1 must not reach the listener.
  CDominyStrategyEventInvadeWin::NoticeInput(&notice, 1);
  EXPECT_EQ(confirmed, 0) << "a notice that is not open confirms nothing";
  // The land is chosen after the set-up, which resets it to -1, and before the opening, which
  // hands it to the land information.
  notice.selectedLand = 7;
  notice.Open(1, 0, 0);
  EXPECT_TRUE(notice.IsBusy());
  EXPECT_TRUE(notice.landMap.IsShown());
  EXPECT_TRUE(notice.landInfo.IsShown());
  EXPECT_EQ(notice.landInfo.land, 7) << "the land information shows the selected land";
  // The prediction holds the input while the notice is open, so the player's decide and cancel
  // arise there and come back through the notice's input function.
  EXPECT_EQ(notice.inputChild, &notice.prediction);
  // Of the codes tried here only 1 and 2 end the notice; these four leave it waiting.
  for (int32_t code : {0, 3, 13, 16}) CDominyStrategyEventInvadeWin::NoticeInput(&notice, code);
  EXPECT_TRUE(notice.IsBusy());
  EXPECT_TRUE(notice.prediction.OnCancel());
  // Cancel counts as having read the notice: code 2 ends the busy state and calls the accept
  // listener just as decide would.
  CDominyStrategyEventInvadeWin::NoticeInput(&notice, 2);
  EXPECT_FALSE(notice.IsBusy());
  EXPECT_EQ(confirmed, 1);
  // The notice is no longer busy, so a late decide finds nothing to confirm and the listener is
  // not called a second time.
  CDominyStrategyEventInvadeWin::NoticeInput(&notice, 1);
  EXPECT_EQ(confirmed, 1) << "one confirmation per opening";
  // Confirming only ended the busy state. Hiding takes the three children off the screen and
  // releases the input, which would otherwise still point at a hidden window.
  notice.HideAtOnce();
  EXPECT_FALSE(notice.landMap.IsShown());
  EXPECT_FALSE(notice.prediction.IsShown());
  EXPECT_FALSE(notice.landInfo.IsShown());
  EXPECT_EQ(notice.inputChild, nullptr);
}

// ------------------------------------------------------------ invader policy ---

// Influence 2's campaign led by its ruler against land 12; the planned
// month is left to the caller.
InfluenceState* PlanInvasionOfLand12() {
  InfluenceState* campaign = GetInfluenceState(Influence(kInfluence));
  SetInfluenceStateOfficer(campaign, kRuler);
  // Land byte 1 is the target of the campaign. Byte 0, which the policy map test sets as well, is
  // the land its arrow starts from.
  SetInfluenceLandByte(campaign, 1, 12);
  return campaign;
}

TEST_F(BattlePreparationTest, TheInvaderNoticeShowsThePlannedMonthAsYearAndMonth) {
  GetRealmCalendarBlock()->baseYear = 190;
  InfluenceState* campaign = PlanInvasionOfLand12();
  struct Case {
    int32_t month;
    int32_t year;
    int32_t shownMonth;
  } const cases[] = {{1, 190, 1}, {12, 190, 12}, {13, 191, 1}, {25, 192, 1}, {900, 264, 12}};
  // Months count from 1 at the base year: the year is 190 + (month - 1) / 12 and the shown month
  // (month - 1) % 12 + 1. For 900 that is 190 + 74 = 264 and month 12; for 12 it is still 190.
  for (const Case& c : cases) {
    SetInfluenceCount(campaign, 0, c.month);
    const InvaderNoticeContent content = GetInvaderNoticeContent(kInfluence);
    EXPECT_EQ(content.year, c.year) << c.month;
    EXPECT_EQ(content.month, c.shownMonth) << c.month;
    EXPECT_EQ(content.officer, kRuler);
    EXPECT_EQ(content.land, 12);
  }
  // The values just outside 1..900 mean no plan. The content then comes back empty as a whole,
  // although officer and land are still set in the campaign.
  for (int32_t month : {0, 901}) {
    SetInfluenceCount(campaign, 0, month);
    const InvaderNoticeContent content = GetInvaderNoticeContent(kInfluence);
    EXPECT_EQ(content.officer, -1) << month;
    EXPECT_EQ(content.year, 0);
    EXPECT_EQ(content.month, 0);
    EXPECT_EQ(content.land, -1);
  }
  // A valid month is put back first, so that the empty answers below can only come from the
  // influence number being out of range.
  SetInfluenceCount(campaign, 0, 13);
  EXPECT_EQ(GetInvaderNoticeContent(40).officer, -1);
  EXPECT_EQ(GetInvaderNoticeContent(-1).officer, -1);
}

TEST_F(BattlePreparationTest, TheInvaderNoticeWithoutAPlanShowsNoText) {
  SetPlayerOfficer(kRuler);
  InfluenceState* campaign = PlanInvasionOfLand12();
  struct Case {
    int32_t month;
    bool text;
  } const cases[] = {{13, true}, {0, false}, {901, false}};
  for (const Case& c : cases) {
    SetInfluenceCount(campaign, 0, c.month);
    // A fresh notice for each case keeps a font shown for the planned month from passing for one
    // shown without a plan.
    CDominyInvaderPolicyNoticeWindow notice;
    notice.SetUp();
    notice.DrawContents();
    // The loop carries no index, so the first four fonts are told apart by their address in the
    // array, and the same subtraction names the font in the message.
    for (const CPrimFont& font : notice.prims.fonts) {
      const bool shown = !font.IsHidden();
      // The leader, year, month and land; the other fonts never show.
      EXPECT_EQ(shown, c.text && &font < notice.prims.fonts + 4) << c.month << " font " << &font - notice.prims.fonts;
    }
  }
}

TEST_F(BattlePreparationTest, TheInvaderPolicyControlPlacesItsWindowsAndPassesTheDecideOn) {
  CDominyInvaderPolicyCtrlWindow control;
  control.SetUp();
  EXPECT_FLOAT_EQ(control.landMap.x, kInvaderPolicyMapX);
  EXPECT_FLOAT_EQ(control.landMap.y, kInvaderPolicyMapY);
  EXPECT_FLOAT_EQ(control.notice.x, kInvaderPolicyNoticeX);
  EXPECT_FLOAT_EQ(control.notice.y, kInvaderPolicyNoticeY);
  EXPECT_EQ(control.inputChild, &control.notice);
  int32_t decided = 0;
  control.acceptListener = WindowHandler{&decided, [](void* n) { ++*static_cast<int32_t*>(n); }};
  // The notice's handler is called directly, as the set-up wired it to the control. Only the
  // decide code 1 is passed on to the control's own listener.
  for (int32_t code : {0, 2, 3, 15}) control.notice.eventHandler(control.notice.eventTarget, code);
  EXPECT_EQ(decided, 0);
  control.notice.eventHandler(control.notice.eventTarget, 1);
  EXPECT_EQ(decided, 1);
  control.Open(1, 0, 0);
  EXPECT_TRUE(control.notice.IsShown());
  EXPECT_TRUE(control.landMap.IsShown());
  EXPECT_EQ(control.notice.showPart.kind, kTransitionFadeIn);
  control.Open(0, 0, 0);
  EXPECT_EQ(control.notice.showPart.kind, kTransitionFadeOut);
  // The same close request follows two paths: an animated notice starts a fade and is still on its
  // way out, while one flagged instant must be gone when the call returns.
  control.notice.instant = 1;
  control.Open(0, 0, 0);
  EXPECT_FALSE(control.notice.IsShown()) << "a window without animation closes at once";
  CDominyInvaderPolicyNoticeWindow notice;
  notice.SetUp();
  EXPECT_FLOAT_EQ(notice.x, 10.0f);
  EXPECT_FLOAT_EQ(notice.y, 142.0f);
  // Its animations run about the frame it draws, not about its corner.
  notice.Activate(0);
  notice.Update();
  EXPECT_FLOAT_EQ(notice.showPart.pivotWidth, 520.0f);
  EXPECT_FLOAT_EQ(notice.showPart.pivotHeight, 200.0f);
  // Its tear-down lets go of every text it laid out.
  static const char kLaidOut[] = "laid out";
  // Each font is given a text first, so a null afterwards shows that the release cleared it. The
  // text is static and outlives the fonts that point at it.
  for (CPrimFont& font : notice.prims.fonts) font.string = kLaidOut;
  ReleaseInvaderNoticePrims(&notice.prims);
  for (const CPrimFont& font : notice.prims.fonts) EXPECT_EQ(font.string, nullptr);
}

TEST_F(BattlePreparationTest, TheInvaderPolicyMapShowsTheInvasionOnEveryLand) {
  constexpr int32_t kOfficer = 60;
  InfluenceState* campaign = GetInfluenceState(Influence(kInfluence));
  SetInfluenceLandByte(campaign, 0, 3);
  SetInfluenceLandByte(campaign, 1, 12);
  CDominyInvaderPolicyCtrlWindow control;
  control.SetUp();
  CLandMap& map = control.landMap;
  // Puts the map into the state another use could leave behind: another mode, glowing lands, a
  // single selectable land and an arrow from 5 to 6.
  const auto dirty = [&map] {
    map.mode = 1;
    map.view.glowLands = 0x30u;
    map.view.selectableLands = 0x1u;
    AddArrow(&map.view, 5, 6);
  };
  dirty();
  // No player officer is set yet, so there is no campaign to show. The opening must still remove
  // the old arrow, or it would pass for the planned invasion.
  control.Open(1, 0, 0);
  EXPECT_EQ(map.view.arrowCount, 0) << "without a player influence no arrow";
  EXPECT_EQ(map.view.showArrows, 1);

  Serve(kOfficer, kInfluence);
  SetPlayerOfficer(kOfficer);
  // The map is spoiled again, so the checks below do not rest on what the first opening cleaned
  // up.
  dirty();
  control.Open(1, 0, 0);
  EXPECT_EQ(map.mode, 0);
  EXPECT_EQ(map.highlightMode, 1);
  EXPECT_EQ(map.view.selectableLands, kLandMapAllLands);
  EXPECT_EQ(map.view.glowLands, 0u);
  ASSERT_EQ(map.view.arrowCount, 1);
  // The arrow runs from land byte 0 of the campaign to land byte 1, here from 3 to 12, and
  // replaces the old one instead of joining it.
  EXPECT_EQ(map.view.arrows[0].from, 3);
  EXPECT_EQ(map.view.arrows[0].to, 12);
  EXPECT_EQ(map.view.showArrows, 1);
}

// --------------------------------------------------------- boss candidate filter ---

TEST_F(BattlePreparationTest, BossCandidatesAreTheLeadersAndTheHoldersOfANeighbourLand) {
  constexpr int32_t kPlayer = 50;
  constexpr int32_t kSecond = 51;
  constexpr int32_t kThird = 52;
  constexpr int32_t kNeighbourHolder = 53;
  constexpr int32_t kFarHolder = 54;
  constexpr int32_t kForeign = 55;
  for (int32_t officer : {kPlayer, kSecond, kThird, kNeighbourHolder, kFarHolder}) Serve(officer, kInfluence);
  Serve(kForeign, 5);
  SetPlayerOfficer(kPlayer);
  // The second and third officers are entered in the influence record and hold no land here, so
  // they can qualify only through these entries.
  SetInfluenceSecond(Influence(kInfluence), kSecond);
  SetInfluenceThird(Influence(kInfluence), kThird);
  // Land 3 neighbours lands 4 and 9 (and a broken byte); land 4 is held
  // by one of ours, land 9 by a foreign officer, land 11 (not a
  // neighbour) by another of ours.
  RealmTable2Record* side = GetRealmTable2Record(GetRealmTable2(), 3);
  ASSERT_NE(side, nullptr);
  const int8_t neighbours[5] = {4, 9, 30, -1, -1};
  for (int32_t i = 0; i < 5; ++i) side->five[i] = neighbours[i];
  SetLandHolder(4, kNeighbourHolder);
  SetLandHolder(9, kForeign);
  SetLandHolder(11, kFarHolder);
  struct Case {
    int32_t officer;
    int32_t land;
    bool expected;
  } const cases[] = {
      {kRuler, 3, true},       {kSecond, 3, true},  {kThird, 3, true},     {kNeighbourHolder, 3, true},
      {kFarHolder, 3, false},  {kForeign, 3, false}, {kPlayer, 3, false},   {kNeighbourHolder, 5, false},
      {kRuler, 24, false},     {kRuler, -1, false},  {2103, 3, false},      {-1, 3, false},
  };
  // The ruler passes for land 3 but not for 24 or -1, so the side land is checked even for a
  // leader. Holder 53 passes for 3 and fails for 5, which has no neighbour of his. The player
  // fails although he serves the same influence.
  for (const Case& c : cases) {
    EXPECT_EQ(BossBushouCandidateFilter(c.officer, c.land), c.expected) << c.officer << " " << c.land;
  }
  // A player without an influence has no candidates.
  SetOfficerInfluence(kPlayer, -1);
  EXPECT_FALSE(BossBushouCandidateFilter(kRuler, 3));
}

// ------------------------------------------------------------- confession face ---

TEST_F(BattlePreparationTest, TheFaceIsTheOfficersCharacterAndHiddenWithoutOne) {
  SetRootOfficerCharacter(kRuler, 1234);
  EXPECT_EQ(ConfessFaceCharacter(kRuler), 1234);
  EXPECT_EQ(ConfessFaceCharacter(41), -1) << "no character";
  EXPECT_EQ(ConfessFaceCharacter(2103), -1);
  EXPECT_EQ(ConfessFaceCharacter(-1), -1);
  CDominyConfessBushouFaceWindow window;
  // The set-up clears the officer, so one named before it is lost. The officer has to be named
  // after the set-up, as the second call does.
  window.SetFaceOfficer(kRuler);
  window.SetUp();
  EXPECT_EQ(window.faceOfficer, -1);
  window.SetFaceOfficer(kRuler);
  window.DrawContents();
  EXPECT_TRUE(window.face.IsHidden()) << "hidden while no slot holds the picture";
}

// The captive notice asks the character slot for its officer's face
// whether its caption is shown or not, and keeps the portrait hidden until
// the slot is ready; an officer without a character asks for nothing.
TEST_F(BattlePreparationTest, TheCaptiveNoticeAsksForTheOfficersFace) {
  ASSERT_TRUE(CreateTextureSlotTableObject());
  // The guard's destructor frees the slot table on every way out of the test, including the early
  // return of a failed assertion.
  struct Slots {
    ~Slots() { FreeTextureSlotTableObject(); }
  } slots;
  SetRootOfficerCharacter(kRuler, 1234);
  const int32_t picture = GetCharacterImageResourceId(1234, 0);
  // The picture id decides where the request shows: with a valid id the face slot holds that
  // resource, with a negative one the character slot is asked for the character itself.
  const auto asked = [picture] {
    return picture >= 0 ? IsResourceSlotHolding(kConfessFaceSlot, picture) : IsCharacterSlotHolding(1234);
  };
  CDominyBattleResultArrestInfoWindow notice;
  notice.officer = 41;
  notice.captionShown = 0;
  EXPECT_FALSE(DrawOfficerFace(&notice.portrait, 41, Point2D{0.0f, 0.0f}, Point2D{196.0f, 256.0f}));
  notice.DrawContents();
  EXPECT_FALSE(asked());
  EXPECT_TRUE(notice.portrait.IsHidden());
  // The caption is still switched off from the first half, so the request below shows that the
  // face does not depend on it.
  notice.officer = kRuler;
  notice.DrawContents();
  EXPECT_TRUE(asked()) << "the list companion shows the face too";
  EXPECT_TRUE(notice.portrait.IsHidden()) << "not ready yet";
}

}  // namespace
