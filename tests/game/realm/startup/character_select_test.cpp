// The character select: its list filters, which officers the list holds
// and in what order, the tab rows (hidden tabs, the first tab, the steps),
// the cursor and page moves, decide and cancel, the input lock, the land
// map preview and the delayed model preview.

#include "game/realm/startup/character_select_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/actor/resource/chara_rsc_loader.h"
#include "game/data/archive/back_readers.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/edit_officer_table.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/realm_player_record.h"
#include "game/modes/edit/model_viewer_context.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/startup/start_record.h"
#include "game/ui/draw_list_2d.h"
#include "tests/game/app/frame_world.h"
#include "tests/game/realm/realm_world.h"
#include "tests/game/realm/startup/held_job_slot.h"
#include "tests/game/realm/startup/startup_window_fixture.h"

namespace {
namespace character_select {

using namespace UiFilteringFunc::DominyCharacterSelect;

constexpr int32_t kDecide = 1;
constexpr int32_t kCancel = 2;
constexpr int32_t kDown = 14;

void UseEditOfficer(int32_t officer, uint16_t flags = 1) {
  GetEditOfficerEntry(GetEditOfficerTable(), officer - kEditOfficerEntryPerson)->flags = flags;
}
void Mark(int32_t officer) { SetOfficerStateFlag(&GetRealmOfficer(officer)->live, 0, true); }
void Rule(int32_t influence, int32_t ruler, int32_t colour) {
  InfluenceRecord* record = GetInfluenceRecord(GetInfluenceTable(), influence);
  record->leader = static_cast<int16_t>(ruler);
  record->colour = static_cast<int16_t>(colour);
}

class CharacterSelectTest : public StartupWindowTest<CDominyCharacterSelectWindow> {
 protected:
  void SetUp() override {
    StartupWindowTest::SetUp();
    window_->SetUp();
  }
  std::vector<int32_t> Listed() {
    const CUiListBase* data = window_->list.Data();
    return std::vector<int32_t>(data->sequence, data->sequence + data->count);
  }
  // One input the way the dispatcher delivers it: the event only when the
  // list accepted.
  bool Press(bool accepted, int32_t event) {
    if (accepted) window_->OnListEvent(event);
    return accepted;
  }

};

TEST_F(CharacterSelectTest, TheFiltersAnswerByTab) {
  Serve(5, 2);
  Serve(120, -1);
  Serve(300, 2);
  Mark(300);
  SetOfficerPosition(5, 3);
  SetOfficerPosition(300, 8);
  GetRealmOfficer(600)->index = 600;  // a record without a person
  struct Case {
    const char* name;
    bool (*predicate)(int32_t, int32_t);
    int32_t officer;
    int32_t tab;
    bool passes;
  } const cases[] = {
      {"all influences, any id", &IsMatchInfluence, 5000, kInfluenceTabAll, true},
      {"all influences, no person", &IsMatchInfluence, 600, kInfluenceTabAll, true},
      {"an influence, no person", &IsMatchInfluence, 600, 0, false},
      {"his influence", &IsMatchInfluence, 5, 2, true},
      {"another influence", &IsMatchInfluence, 5, 3, false},
      {"without influence in tab 40", &IsMatchInfluence, 120, 40, true},
      {"an influence member in tab 40", &IsMatchInfluence, 5, 40, false},
      {"the officers 0..99", &IsMatchInfluence, 5, kInfluenceTabMain, true},
      {"past the officers 0..99", &IsMatchInfluence, 120, kInfluenceTabMain, false},
      {"marked", &IsMatchInfluence, 300, kInfluenceTabMarked, true},
      {"not marked", &IsMatchInfluence, 5, kInfluenceTabMarked, false},
      {"every position", &IsMatchPosition, 5000, kPositionTabAll, true},
      {"his position", &IsMatchPosition, 5, 4, true},
      {"another position", &IsMatchPosition, 5, 3, false},
      {"a position without a person", &IsMatchPosition, 600, 1, false},
      {"edit page 0 takes 850", &IsMatchPosition, 850, 11, true},
      {"edit page 0 ends at 899", &IsMatchPosition, 900, 11, false},
      {"edit page 1 begins at 900", &IsMatchPosition, 900, 12, true},
      {"the last edit page", &IsMatchPosition, 1699, 27, true},
      {"no edit page past 1699", &IsMatchPosition, 1700, 27, false},
      {"no tab past 27", &IsMatchPosition, 5, 28, false},
      {"a band member", &IsNotVagavondMember, 300, 0, false},
      {"not a band member", &IsNotVagavondMember, 5, 0, true},
      {"past the officers", &IsNotVagavondMember, 2103, 0, true},
  };
  for (const Case& c : cases) EXPECT_EQ(c.predicate(c.officer, c.tab), c.passes) << c.name;
}

TEST_F(CharacterSelectTest, PlayableOfficersAndTheCampaignSettingByRange) {
  for (int32_t officer : {0, 82, 83, 99, 100, 837, 838, 1702, 2007, 2008}) Serve(officer, 1);
  Serve(40, 1, 0);  // not in play
  UseEditOfficer(850);
  UseEditOfficer(1699, 1 | 4);
  UseEditOfficer(1702);
  UseEditOfficer(2008);
  struct Case {
    int32_t officer;
    bool playable;
  } const playable[] = {{0, true},     {82, true},    {83, false},   {99, false},   {100, true},
                        {837, true},   {838, false},  {40, false},   {850, true},   {851, false},
                        {1699, true},  {1700, false}, {1702, true},  {2007, false}, {2008, false}};
  for (const Case& c : playable) EXPECT_EQ(IsMatchBushou(c.officer, 0), c.playable) << c.officer;

  // Word 5 the story officers, word 6 the later ones, word 7 the edit
  // officers (0 all used, 1 none, 2 the marked ones).
  StartRecord* start = GetStartRecord();
  struct Setting {
    int32_t words[3];
    int32_t officer;
    bool matches;
  } const settings[] = {
      {{0, 1, 1}, 82, true},   {{1, 0, 0}, 82, false},  {{1, 0, 0}, 100, true}, {{0, 1, 0}, 837, false},
      {{0, 0, 0}, 850, true},  {{0, 0, 0}, 851, false}, {{0, 0, 1}, 850, false}, {{0, 0, 2}, 850, false},
      {{0, 0, 2}, 1699, true}, {{0, 0, 3}, 1699, false}, {{0, 0, 0}, 90, false}, {{0, 0, 0}, 1702, false},
  };
  for (const Setting& c : settings) {
    for (int32_t w = 0; w < 3; ++w) start->words[5 + w] = c.words[w];
    EXPECT_EQ(IsMatchCampaignSetting(c.officer, 0), c.matches) << c.officer << " " << c.words[2];
  }
  FreeStartRecord();
  EXPECT_FALSE(IsMatchCampaignSetting(0, 0)) << "no start record";
}

TEST_F(CharacterSelectTest, TheListHoldsThePlayableOfficersEditOfficersFirst) {
  Rule(2, 300, 4);
  for (int32_t officer : {300, 5, 120, 90}) Serve(officer, 2);
  Serve(77, 2, 0);                  // not in play
  Serve(200, 2);
  SetOfficerPosition(200, 8);       // a band member
  UseEditOfficer(1650);
  UseEditOfficer(851);
  window_->OpenCharacterSelect();
  EXPECT_EQ(window_->list.Tab(kCharacterInfluenceSlot), kInfluenceTabAll) << "no marked officer: tab -2 hidden";
  // The edit officers first in id order; the merge leaves the others in an
  // order of its own.
  std::vector<int32_t> listed = Listed();
  ASSERT_EQ(listed.size(), 5u);
  EXPECT_EQ(std::vector<int32_t>(listed.begin(), listed.begin() + 2), (std::vector<int32_t>{851, 1650}));
  std::sort(listed.begin() + 2, listed.end());
  EXPECT_EQ(std::vector<int32_t>(listed.begin() + 2, listed.end()), (std::vector<int32_t>{5, 120, 300}));
  EXPECT_EQ(window_->list.GetCurrentItem(), 851);
  // The influence row: the tab of influence 2 lists its officers with a
  // person; edit officers without one fall out.
  window_->list.SetFilterParamAt(kCharacterInfluenceSlot, 2);
  listed = Listed();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<int32_t>{5, 120, 300}));
  // The position row under it.
  SetOfficerPosition(120, 3);
  window_->list.SetFilterParamAt(kCharacterPositionSlot, 4);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{120}));
}

TEST_F(CharacterSelectTest, TabsWithoutOfficersAreHiddenAndPassedOver) {
  Rule(0, 10, 1);
  Rule(3, 13, 2);
  for (int32_t officer : {10, 11, 13}) Serve(officer, officer == 13 ? 3 : 0);
  window_->list.SetUp();
  EXPECT_TRUE(window_->list.IsTabHidden(kCharacterPositionSlot, 1)) << "position 0";
  EXPECT_TRUE(window_->list.IsTabHidden(kCharacterPositionSlot, 9)) << "position 8";
  EXPECT_FALSE(window_->list.IsTabHidden(kCharacterPositionSlot, 2));

  window_->OpenCharacterSelect();
  EXPECT_TRUE(window_->list.IsTabHidden(kCharacterInfluenceSlot, kInfluenceTabMarked));
  EXPECT_FALSE(window_->list.IsTabHidden(kCharacterInfluenceSlot, 0));
  EXPECT_TRUE(window_->list.IsTabHidden(kCharacterInfluenceSlot, 1)) << "no ruler";
  EXPECT_FALSE(window_->list.IsTabHidden(kCharacterInfluenceSlot, 3));
  // Forward from -1: influence 0, then 3, then round to -3 (the first).
  const std::vector<int32_t> forward = {0, 3, kInfluenceTabMain, kInfluenceTabAll};
  for (int32_t expected : forward) {
    EXPECT_TRUE(Press(window_->list.OnNextCategory(true), 6));
    EXPECT_EQ(window_->list.Tab(kCharacterInfluenceSlot), expected);
  }
  EXPECT_TRUE(Press(window_->list.OnPrevCategory(true), 5));
  EXPECT_EQ(window_->list.Tab(kCharacterInfluenceSlot), kInfluenceTabMain) << "back past the hidden -2";
  // The position row: from 0 forward passes over the hidden tab 1.
  EXPECT_TRUE(Press(window_->list.OnPadBit17(true), 8));
  EXPECT_EQ(window_->list.Tab(kCharacterPositionSlot), 2);
  EXPECT_TRUE(Press(window_->list.OnPadBit16(true), 7));
  EXPECT_EQ(window_->list.Tab(kCharacterPositionSlot), 0);
  // A locked list takes no tab step.
  window_->list.locked = 1;
  EXPECT_FALSE(window_->list.OnNextCategory(true));
  EXPECT_EQ(window_->list.Tab(kCharacterInfluenceSlot), kInfluenceTabMain);

  // A marked officer in play brings tab -2 back, and the list opens on it.
  Mark(11);
  window_->list.locked = 0;
  window_->OpenCharacterSelect();
  EXPECT_FALSE(window_->list.IsTabHidden(kCharacterInfluenceSlot, kInfluenceTabMarked));
  EXPECT_EQ(window_->list.Tab(kCharacterInfluenceSlot), kInfluenceTabMarked);
  EXPECT_EQ(window_->list.Tab(kCharacterPositionSlot), kPositionTabAll);
  EXPECT_EQ(Listed(), std::vector<int32_t>{11});
}

TEST_F(CharacterSelectTest, TheCursorMovesLineByLineAndByPages) {
  for (int32_t officer = 0; officer < 25; ++officer) Serve(officer, -1);
  window_->OpenCharacterSelect();
  // Officers outside the edit ranges keep the order the sort's merge
  // leaves them in; the moves follow the list as it stands.
  const std::vector<int32_t> listed = Listed();
  ASSERT_EQ(listed.size(), 25u);
  EXPECT_EQ(window_->list.GetCurrentItem(), listed.front());
  EXPECT_FALSE(window_->list.OnUp(false)) << "no wrap without the repeat's permission";
  EXPECT_TRUE(window_->list.OnUp(true));
  EXPECT_EQ(window_->list.GetCurrentItem(), listed.back()) << "up from the first wraps to the last";
  EXPECT_TRUE(window_->list.OnDown(true));
  EXPECT_EQ(window_->list.GetCurrentItem(), listed.front()) << "down from the last wraps to the first";
  EXPECT_FALSE(window_->list.OnLeft(true)) << "no page up from the top";
  EXPECT_TRUE(window_->list.OnRight(true));
  const int32_t paged = window_->list.GetCurrentItem();
  EXPECT_GT(paged, 1);
  EXPECT_TRUE(window_->list.OnLeft(true));
  EXPECT_LT(window_->list.GetCurrentItem(), paged);
}

TEST_F(CharacterSelectTest, DecideAndCancelReportTheOfficerOrMinusOne) {
  Serve(7, 1);
  Serve(9, 1);
  window_->OpenCharacterSelect();
  ASSERT_TRUE(Press(window_->list.OnDown(false), kDown));
  // Locked: no event is taken.
  window_->inputLock = 1;
  window_->OnListEvent(kDecide);
  window_->OnListEvent(kCancel);
  EXPECT_TRUE(reports_.results.empty());
  window_->inputLock = 0;
  window_->OnListEvent(kDecide);
  EXPECT_EQ(reports_.results, std::vector<int32_t>{9});
  EXPECT_EQ(GetPlayerOfficerIndex(), 9);
  window_->OnListEvent(kCancel);
  EXPECT_EQ(reports_.results, (std::vector<int32_t>{9, kCharacterSelectCancelled}));
  EXPECT_EQ(window_->result, kCharacterSelectCancelled);

  // An empty list: decide is refused, a decide that arrives anyway reports
  // -1 and leaves the player's officer.
  window_->CloseCharacterSelect();
  GetRealmOfficer(7)->live.state = 0;
  GetRealmOfficer(9)->live.state = 0;
  window_->OpenCharacterSelect();
  EXPECT_TRUE(window_->list.IsDecideRefused());
  window_->OnListEvent(kDecide);
  EXPECT_EQ(reports_.results.back(), -1);
  EXPECT_EQ(GetPlayerOfficerIndex(), 9);
}

// The list is not left while the officer's model loads; a loader that
// loads nothing (none, or stopped) never holds the player there.
TEST_F(CharacterSelectTest, CancelWaitsUntilTheCharacterLoadHasSettled) {
  EXPECT_TRUE(window_->list.OnCancel()) << "no loader";
  ASSERT_TRUE(RequestBackRead(0, &RunCharaRscJob, nullptr, 32));
  EXPECT_FALSE(window_->list.OnCancel()) << "the loader's job is queued";
  ClearHeldJobSlot(&RunCharaRscJob);
  CharaRscLoader* loader = CreateCharaRscLoader(CharaRscLoaderOps{});
  ASSERT_NE(loader, nullptr);
  const struct {
    int32_t state;
    bool settled;
  } cases[] = {{-1, true}, {0, true}, {1, true}, {2, false}, {3, false}};
  for (const auto& c : cases) {
    loader->state.store(c.state);
    EXPECT_EQ(window_->list.OnCancel(), c.settled) << c.state;
  }
  loader->state.store(-1);
  DestroyCharaRscLoader();
}

TEST_F(CharacterSelectTest, TheMapShowsTheInfluencesLandsAndHighlightsHisOwn) {
  Rule(4, 20, 6);
  Serve(20, 4);
  Serve(21, 4);
  Serve(22, -1);
  Serve(23, 5);  // an influence without a colour
  SetLandHolder(2, 20);
  SetLandHolder(9, 20);
  SetLandHolder(11, 23);
  SetOfficerLand(21, 9);
  SetOfficerLand(22, 15);
  SetOfficerLand(23, 11);
  struct Case {
    int32_t officer;
    std::vector<int32_t> shown;
    uint32_t highlight;
  } const cases[] = {
      {21, {2, 9}, 1u << 9},
      {22, {}, 1u << 15},
      {23, {}, 1u << 11},
      {-1, {}, 0},
      {3000, {}, 0},
      {24, {}, 0},  // no person
  };
  for (const Case& c : cases) {
    const CharacterMapPreview preview = PreviewCharacterLandMap(c.officer);
    std::vector<int32_t> shown;
    for (int32_t land = 0; land < kLandMapLands; ++land) {
      if (preview.colours[land] >= 0) {
        shown.push_back(land);
        EXPECT_EQ(preview.colours[land], 6) << c.officer;
      }
    }
    EXPECT_EQ(shown, c.shown) << c.officer;
    EXPECT_EQ(preview.highlight, c.highlight) << c.officer;
  }
  // Opened on the first listed officer, the map itself shows his preview.
  window_->OpenCharacterSelect();
  ASSERT_EQ(window_->info.officer, 20);
  const LandMapSelection& view = window_->map.view;
  EXPECT_EQ(view.selectableLands, (1u << 2) | (1u << 9));
  EXPECT_EQ(view.landColour[2], 6);
  EXPECT_EQ(view.landColour[11], -1);
  EXPECT_EQ(window_->map.keepColours, 1) << "not overwritten by the holders' colours";
}

TEST_F(CharacterSelectTest, TheModelFollowsOnlyOnceTheCursorHasRested) {
  for (int32_t officer : {30, 31, 32}) Serve(officer, -1);
  SetOfficerLand(31, 5);
  window_->OpenCharacterSelect();
  ModelViewerContext* viewer = GetModelViewerContext();
  EXPECT_EQ(window_->info.officer, 30) << "the first officer at once";
  EXPECT_EQ(viewer->officerId, 30);
  EXPECT_EQ(viewer->visible, 1);
  ASSERT_TRUE(Press(window_->list.OnDown(false), kDown));
  EXPECT_EQ(window_->mapPreview.highlight, 1u << 5) << "the map follows at once";
  EXPECT_EQ(window_->map.view.glowLands, 1u << 5);
  EXPECT_EQ(window_->map.view.selectableLands, 0u) << "an officer without an influence colours no land";
  EXPECT_EQ(viewer->visible, 0) << "the model is hidden while the cursor moves";
  for (int32_t f = 0; f + 1 < kCharacterPreviewFrames; ++f) window_->OnUpdate();
  EXPECT_EQ(window_->info.officer, 30);
  // Moving on before the wait is over starts it again.
  ASSERT_TRUE(Press(window_->list.OnDown(false), kDown));
  for (int32_t f = 0; f + 1 < kCharacterPreviewFrames; ++f) window_->OnUpdate();
  EXPECT_EQ(window_->info.officer, 30) << "31 was passed over";
  EXPECT_EQ(viewer->officerId, 30);
  window_->OnUpdate();
  EXPECT_EQ(window_->info.officer, 32);
  EXPECT_EQ(viewer->officerId, 32);
  EXPECT_EQ(viewer->visible, 1);
  EXPECT_EQ(window_->previewPending, 0);
  // Closed: the model is off.
  window_->CloseCharacterSelect();
  EXPECT_EQ(viewer->visible, 0);
  EXPECT_EQ(window_->open, 0);
}

TEST_F(CharacterSelectTest, TheInformationAndTheLinesNameWhatTheyShow) {
  EXPECT_FALSE(GetCharacterInfo(-1).shown);
  EXPECT_FALSE(GetCharacterInfo(2103).shown);
  EXPECT_TRUE(GetCharacterInfo(0).shown);
  struct Case {
    bool marked;
    bool cursor;
    bool copies;
    int32_t colour;
  } const colours[] = {
      {false, false, false, 4}, {false, true, false, 0}, {true, true, false, 5}, {true, false, true, 11},
  };
  for (const Case& c : colours) EXPECT_EQ(CharacterLineColour(c.marked, c.cursor, c.copies), c.colour);
  // An edit record that copies an officer is named by him, in colour 11.
  GetEditOfficerEntry(GetEditOfficerTable(), 0)->reference = 3;
  EXPECT_TRUE(GetCharacterLineName(850, IsCharacterSelectEditName(850)).copies);
  GetEditOfficerEntry(GetEditOfficerTable(), 0)->reference = -1;
  EXPECT_FALSE(GetCharacterLineName(850, true).copies);
  for (int32_t officer : {850, 1699, 1702, 2007}) EXPECT_TRUE(IsCharacterSelectEditName(officer)) << officer;
  for (int32_t officer : {849, 1700, 1701, 2008}) EXPECT_FALSE(IsCharacterSelectEditName(officer)) << officer;
}

TEST_F(CharacterSelectTest, EachWindowDrawsWhatItsStateAllows) {
  Serve(5, -1);
  struct Case {
    const char* name;
    void (*set)(CDominyCharacterSelectWindow*);
    CDominyWindowBase* (*window)(CDominyCharacterSelectWindow*);
    int32_t entries;
  } const cases[] = {
      {"no officer", [](CDominyCharacterSelectWindow* w) { w->info.officer = -1; },
       [](CDominyCharacterSelectWindow* w) -> CDominyWindowBase* { return &w->info; }, 0},
      // Frame, title, caption, four labels and values, the weapon caption
      // and type, the position and the influence; empty gauges are not
      // drawn.
      {"an officer without values", [](CDominyCharacterSelectWindow* w) { w->info.officer = 5; },
       [](CDominyCharacterSelectWindow* w) -> CDominyWindowBase* { return &w->info; }, 15},
      {"no scenario", [](CDominyCharacterSelectWindow* w) { w->panel.scenario = -1; },
       [](CDominyCharacterSelectWindow* w) -> CDominyWindowBase* { return &w->panel; }, 0},
      {"an id between the hero and the edit scenarios", [](CDominyCharacterSelectWindow* w) { w->panel.scenario = 10; },
       [](CDominyCharacterSelectWindow* w) -> CDominyWindowBase* { return &w->panel; }, 0},
      {"a scenario: frame, label, caption, name", [](CDominyCharacterSelectWindow* w) { w->panel.scenario = 2; },
       [](CDominyCharacterSelectWindow* w) -> CDominyWindowBase* { return &w->panel; }, 4},
      {"an edit scenario", [](CDominyCharacterSelectWindow* w) { w->panel.scenario = 30; },
       [](CDominyCharacterSelectWindow* w) -> CDominyWindowBase* { return &w->panel; }, 4},
  };
  for (const Case& c : cases) {
    c.set(window_.get());
    Reset2DDrawList();
    c.window(window_.get())->DrawContents();
    EXPECT_EQ(Get2DDrawListCount(), c.entries) << c.name;
  }
  // A line shows its officer's name only while it holds one.
  CDominyCharacterSelectLine line;
  Reset2DDrawList();
  line.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 0);
  line.active = true;
  line.item = static_cast<BUSHOU_ID>(5);
  line.Draw();
  EXPECT_EQ(Get2DDrawListCount(), 1);
  Reset2DDrawList();
}

// The list's two-row tab: the influence row starts with its arrows on and
// the position row with them off; every update puts the influence row 32
// above the tab and brings both rows back to 294 wide, whatever width they
// were handed in between.
TEST(CharacterSelectTabs, TheRowsStartApartAndKeepTheirWidth) {
  CUiTwoTabTmpl<int32_t, DOMINY_CHARACTER_SELECT_LIST_TAB_ID, CDominyCharacterSelectListInfluenceTab,
                CDominyCharacterSelectListPositionTab>
      tab;
  EXPECT_TRUE(tab.upperTab.active);
  EXPECT_FALSE(tab.lowerTab.active);
  EXPECT_EQ(tab.upperTab.width, 294.0f);
  EXPECT_EQ(tab.lowerTab.width, 294.0f);
  tab.upperTab.width = 268.0f;
  tab.lowerTab.width = 268.0f;
  tab.x = 10.0f;
  tab.y = 100.0f;
  tab.Update();
  EXPECT_EQ(tab.upperTab.width, 294.0f);
  EXPECT_EQ(tab.lowerTab.width, 294.0f);
  EXPECT_EQ(tab.upperTab.y, 68.0f);
  EXPECT_EQ(tab.lowerTab.y, 100.0f);
  EXPECT_EQ(tab.lowerTab.x, 10.0f);
}

}  // namespace character_select
}  // namespace
