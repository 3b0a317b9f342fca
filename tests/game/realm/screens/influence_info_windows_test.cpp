// The influence overview: the relations page's choice of allies, friends
// and foes, the economy page's facility counts, and the window driven by
// the pad: the list's contents and order, the incomes taken at opening,
// the page button, the cursor refreshing page and map, cancel, closing and
// opening again.

#include "game/realm/screens/influence_info_windows.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/data/state/influence_record.h"
#include "game/data/state/land_record.h"
#include "game/data/state/realm_table2_record.h"
#include "game/realm/realm_utility_routines.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/flushed_2d_entries.h"

namespace {

constexpr uint32_t kPageButton = 0x100000;

class InfluenceInfoTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateScreenGuide());
    focus_ = nullptr;
    owners_.clear();
    ui_->currentFocusSlot = []() -> CUIWindow** { return &focus_; };
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { owners_.push_back(id); };
  }
  void TearDown() override {
    DestroyScreenGuide();
    DestroyPadStateBlock();
    RealmWorld::TearDown();
  }

  static void Rule(int32_t influence, int32_t officer) {
    Serve(officer, influence);
    GetInfluenceRecord(GetInfluenceTable(), influence)->leader = static_cast<int16_t>(officer);
  }
  static void Hold(int32_t land, int32_t holder, uint8_t facility0 = 0, uint8_t facility1 = 0) {
    LandRecord* record = GetLandRecord(land);
    record->rulingOfficer = static_cast<int16_t>(holder);
    record->stateBytes[0] = facility0;
    record->stateBytes[1] = facility1;
  }
  // Influence j's entry about influence s.
  static RelationEntry* Entry(int32_t j, int32_t s) { return &GetInfluenceRecord(GetInfluenceTable(), j)->relations[s]; }

  // One input step of pad 0 through `window`.
  static void Step(CUIWindow* window, uint32_t pressed, uint32_t repeat) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[0].pressed = pressed;
    pads->pads[0].repeat = repeat;
    window->Input();
    pads->pads[0].pressed = 0;
    pads->pads[0].repeat = 0;
  }
  static void Press(CUIWindow* window, uint32_t bits) { Step(window, bits, bits); }

  static inline CUIWindow* focus_ = nullptr;
  static inline std::vector<int32_t> owners_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

// ------------------------------------------------------------ the pages

TEST_F(InfluenceInfoTest, RelationsPageTakesTheLargestKeysLowestNumberFirst) {
  for (int32_t j = 8; j <= 15; ++j) Rule(j, 100 + j);
  Rule(2, 20);
  GetInfluenceRecord(GetInfluenceTable(), 6)->leader = 2103;  // not an influence
  struct Row {
    int32_t j;
    uint8_t term;
    int8_t attitude;
  };
  const Row rows[] = {{8, 5, 5},  {9, 5, 5},   {10, 9, -1}, {11, 1, 0},
                      {12, 7, 1}, {13, 2, -7}, {14, 3, -7}, {15, 0, 2}, {6, 99, 99}, {2, 99, 99}};
  for (const Row& r : rows) {
    Entry(r.j, 2)->byte2 = r.term;
    Entry(r.j, 2)->byte3 = static_cast<uint8_t>(r.attitude);
  }
  CDominyAllianceInfo064 page;
  EXPECT_EQ(page.influence, -1);
  EXPECT_EQ(page.allies[0], -1);
  page.Load(2);
  EXPECT_EQ(page.influence, 2);
  // Seven allies: the shortest term (11) is left out.
  EXPECT_EQ(std::vector<int32_t>(page.allies, page.allies + 6), (std::vector<int32_t>{10, 12, 8, 9, 14, 13}));
  EXPECT_EQ(std::vector<int32_t>(page.friendliest, page.friendliest + 3), (std::vector<int32_t>{8, 9, 15}));
  // An attitude of 0 (11) is in neither list; -1 (10) is among the foes.
  EXPECT_EQ(std::vector<int32_t>(page.mostHostile, page.mostHostile + 3), (std::vector<int32_t>{13, 14, 10}));

  // Fewer candidates leave the later slots empty; a bad influence chooses
  // nothing but is taken, so the page draws nothing rather than the last
  // influence.
  Entry(8, 9)->byte2 = 4;
  page.Load(9);
  EXPECT_EQ(std::vector<int32_t>(page.allies, page.allies + 3), (std::vector<int32_t>{8, -1, -1}));
  EXPECT_EQ(page.friendliest[0], -1);
  for (int32_t bad : {40, -1}) {
    page.Load(bad);
    EXPECT_EQ(page.influence, bad);
  }
}

TEST_F(InfluenceInfoTest, FacilitiesCountBothBytesOfKindsOneToSeven) {
  Rule(2, 20);
  Rule(5, 50);
  Serve(21, 2);
  SetRootOfficerPerson(21, -1);  // a holder without a person
  Hold(0, 20, 3, 3);
  Hold(1, 20, 0, 8);
  Hold(2, 21, 7, 7);
  Hold(3, 50, 1, 1);
  Hold(4, 20, 7, 255);
  int32_t counts[kInfluenceInfoFeatureKinds];
  CountInfluenceFacilities(2, counts);
  EXPECT_EQ(std::vector<int32_t>(counts, counts + 7), (std::vector<int32_t>{0, 0, 2, 0, 0, 0, 1}));
  CountInfluenceFacilities(40, counts);
  EXPECT_EQ(std::vector<int32_t>(counts, counts + 7), (std::vector<int32_t>(7, 0)));
}

// ------------------------------------------------------------ the window

class InfluenceOverviewTest : public InfluenceInfoTest {
 protected:
  void SetUp() override {
    InfluenceInfoTest::SetUp();
    Rule(7, 70);
    Rule(2, 20);
    Rule(5, 50);
    GetInfluenceRecord(GetInfluenceTable(), 3)->leader = 2103;
    Hold(0, 20);
    Hold(4, 20);
    Hold(9, 50);
    Hold(11, 70);
    std::memcpy(GetRealmTable2Record(GetRealmTable2(), 0)->head, kLandValues, sizeof(kLandValues));
    window_.SetUp();
    SetWindowCallback(&window_, &cancelled_, [](void* count) { ++*static_cast<int32_t*>(count); });
  }
  void TearDown() override {
    window_.TearDown();
    InfluenceInfoTest::TearDown();
  }
  void Press(uint32_t bits) { InfluenceInfoTest::Press(&window_, bits); }

  static constexpr int32_t kLandValues[3] = {100, 200, 300};
  CDominyInfoAllianceWindow window_;
  int32_t cancelled_ = 0;
};

TEST_F(InfluenceOverviewTest, OpeningListsTheInfluencesInOrderWithTheEconomyPage) {
  EXPECT_EQ(window_.page, INFLUENCE_INFO_PAGE_ECONOMY);
  EXPECT_EQ(window_.inputChild, &window_.influenceList);
  EXPECT_EQ(window_.landMap.highlightMode, 1);
  EXPECT_EQ(window_.landMap.largeMap, 0);
  EXPECT_EQ(window_.landMap.view.selectableLands, kLandMapAllLands) << "every land in its holder's colour";
  window_.Open(1, 0, 0);

  EXPECT_EQ(window_.influenceList.Data()->count, 3) << "influence 3 has no officer for a ruler";
  EXPECT_TRUE(window_.influenceList.IsShown());
  EXPECT_EQ(window_.influenceList.showPart.kind, 5);
  EXPECT_EQ(focus_, &window_.influenceList);
  EXPECT_TRUE(window_.landMap.IsShown());
  EXPECT_EQ(window_.landMap.view.glowLands, (1u << 0) | (1u << 4));
  EXPECT_TRUE(window_.economyPage.IsShown());
  EXPECT_FALSE(window_.relationsPage.IsShown());
  EXPECT_EQ(window_.economyPage.influence, 2);
  EXPECT_EQ(window_.economyPage.incomeTable, window_.incomeTable);
  EXPECT_EQ(window_.incomeTable[2].counter0, 100);
  EXPECT_EQ(window_.incomeTable[2].counter1, 200);
  EXPECT_EQ(window_.incomeTable[2].counter2, 300);
  EXPECT_EQ(GetScreenGuide()->entry, kInfluenceInfoGuide);
  EXPECT_EQ(owners_.back(), kInfluenceInfoMessageOwner);

  // The list runs in influence-number order; the page and the map follow.
  const int32_t order[] = {5, 7};
  const uint32_t lands[] = {1u << 9, 1u << 11};
  for (int32_t i = 0; i < 2; ++i) {
    Press(kPadDown);
    EXPECT_EQ(window_.influenceList.GetCurrentItem(), order[i]);
    EXPECT_EQ(window_.economyPage.influence, order[i]);
    EXPECT_EQ(window_.landMap.view.glowLands, lands[i]);
  }
  // The incomes were taken at opening.
  GetRealmTable2Record(GetRealmTable2(), 0)->head[0] = 0;
  Press(kPadUp);
  EXPECT_EQ(window_.incomeTable[2].counter0, 100);
}

TEST_F(InfluenceOverviewTest, ThePageButtonFlipsOnAFreshPressOnly) {
  window_.Open(1, 0, 0);
  Press(kPadDown);
  EXPECT_EQ(window_.relationsPage.influence, -1) << "the hidden page is not loaded";
  Press(kPageButton);
  EXPECT_EQ(window_.page, INFLUENCE_INFO_PAGE_RELATIONS);
  EXPECT_TRUE(window_.relationsPage.IsShown());
  EXPECT_EQ(window_.relationsPage.influence, 5);
  EXPECT_EQ(window_.economyPage.showPart.kind, kTransitionFadeOut);

  Step(&window_, 0, kPageButton);  // held: the auto-repeat does not flip
  EXPECT_EQ(window_.page, INFLUENCE_INFO_PAGE_RELATIONS);

  Press(kPadDown);
  EXPECT_EQ(window_.relationsPage.influence, 7);
  EXPECT_EQ(window_.economyPage.influence, 5) << "the hidden page keeps its influence";
  EXPECT_EQ(window_.landMap.view.glowLands, 1u << 11);

  Press(kPageButton);
  EXPECT_EQ(window_.page, INFLUENCE_INFO_PAGE_ECONOMY);
  EXPECT_EQ(window_.economyPage.influence, 7);
  EXPECT_EQ(window_.relationsPage.showPart.kind, kTransitionFadeOut);
}

TEST_F(InfluenceOverviewTest, DecideIsIgnoredCancelTellsTheOwnerAndThePageSurvivesClosing) {
  window_.Open(1, 0, 0);
  Press(GetButtonMaskA(GetPadStateBlock()));
  EXPECT_EQ(cancelled_, 0);
  EXPECT_EQ(window_.page, INFLUENCE_INFO_PAGE_ECONOMY);
  Press(GetButtonMaskB(GetPadStateBlock()));
  EXPECT_EQ(cancelled_, 1);

  Press(kPageButton);
  window_.Open(0, 0, 0);
  EXPECT_EQ(window_.influenceList.showPart.kind, 18);
  EXPECT_EQ(window_.landMap.showPart.kind, kTransitionFadeOut);
  EXPECT_EQ(window_.relationsPage.showPart.kind, kTransitionFadeOut);
  EXPECT_EQ(window_.page, INFLUENCE_INFO_PAGE_RELATIONS);

  window_.Open(1, 0, 0);
  EXPECT_EQ(window_.relationsPage.showPart.kind, kTransitionFadeIn);
  EXPECT_EQ(window_.relationsPage.influence, window_.influenceList.GetCurrentItem());
}

// Drawing without the text tables, fonts or sheets loaded: a page queues
// its primitives only for an influence 0..39 and, for the economy page,
// with an income table; the relations page hides the term of an empty
// ally slot.
TEST_F(InfluenceOverviewTest, PagesDrawOnlyAnInfluenceWithTheirData) {
  ASSERT_TRUE(Create2DDrawList());
  CDominyAllianceInfo063& economy = window_.economyPage;
  economy.influence = 2;
  economy.DrawContents();
  EXPECT_EQ(CountFlushed2DEntries(), 0) << "no income table";
  economy.incomeTable = window_.incomeTable;
  economy.DrawContents();
  EXPECT_EQ(CountFlushed2DEntries(), 40);
  economy.influence = 40;
  economy.DrawContents();
  EXPECT_EQ(CountFlushed2DEntries(), 0);

  CDominyAllianceInfo064& relations = window_.relationsPage;
  relations.DrawContents();
  EXPECT_EQ(CountFlushed2DEntries(), 0) << "not loaded";
  Entry(5, 2)->byte2 = 12;
  relations.Load(2);
  relations.DrawContents();
  EXPECT_EQ(CountFlushed2DEntries(), 4 + 9 + 3 + 3 + 5 + 6);
  EXPECT_FALSE(relations.allyTerms[0].IsHidden());
  EXPECT_TRUE(relations.allyTerms[1].IsHidden());
  EXPECT_TRUE(relations.allyUnits[1].IsHidden());
  DrawInfluenceEconomyPage(nullptr);
  DrawInfluenceRelationsPage(nullptr);
  EXPECT_EQ(CountFlushed2DEntries(), 0) << "no page, nothing drawn";

  // The whole window: the list's lines and header come with it.
  window_.Open(1, 0, 0);
  for (int32_t i = 0; i < 12; ++i) window_.Update();
  window_.Draw();
  EXPECT_GT(CountFlushed2DEntries(), 40);
  DestroyDrawList();
}

// With no influence in the list the pages get -1 and the map lights no
// land, not even the lands without a holder.
TEST_F(InfluenceOverviewTest, AnEmptyListLightsNothing) {
  for (int32_t influence : {2, 5, 7}) GetInfluenceRecord(GetInfluenceTable(), influence)->leader = -1;
  window_.Open(1, 0, 0);
  EXPECT_EQ(window_.influenceList.Data()->count, 0);
  EXPECT_EQ(window_.economyPage.influence, -1);
  EXPECT_EQ(window_.landMap.view.glowLands, 0u);
  Press(kPageButton);
  EXPECT_EQ(window_.relationsPage.influence, -1);
}

// A list that empties between two openings hands -1 to the page shown, which
// then draws nothing instead of the influence it showed before.
TEST_F(InfluenceOverviewTest, ReopeningOnAnEmptyListBlanksTheRelationsPage) {
  ASSERT_TRUE(Create2DDrawList());
  window_.Open(1, 0, 0);
  Press(kPageButton);
  ASSERT_EQ(window_.relationsPage.influence, 2);
  window_.Open(0, 0, 0);
  for (int32_t influence : {2, 5, 7}) GetInfluenceRecord(GetInfluenceTable(), influence)->leader = -1;
  window_.Open(1, 0, 0);
  EXPECT_EQ(window_.relationsPage.influence, -1);
  Flush2DDrawList(0, [](const DrawEntry2D&) {});
  window_.relationsPage.DrawContents();
  EXPECT_EQ(CountFlushed2DEntries(), 0);
  DestroyDrawList();
}

}  // namespace
