// The free battle's land choice: which stages the list offers, what the
// map highlights while the cursor moves, and what a decision leaves in the
// battle set-up.

#include "game/modes/free/free_land_select_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/data/state/battle_setup.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/land_record.h"
#include "game/modes/free/free_battle_setup_bytes.h"
#include "tests/game/modes/free/held_content.h"
#include "tests/support/scoped_program_heap.h"

namespace {

using UiFilteringFunc::Free::IsFreeLandSelect;

std::vector<int32_t> Listed(CUiFreeBattleLandSelectWin* window) {
  const CUiListBase* data = window->landList.Data();
  return std::vector<int32_t>(data->sequence, data->sequence + data->count);
}

std::vector<int32_t> RealmLands(int32_t leftOut) {
  std::vector<int32_t> lands;
  for (int32_t land = 0; land < kLandCount; ++land) {
    if (land != leftOut) lands.push_back(land);
  }
  return lands;
}

TEST(FreeLandSelect, TheFilterTakesTheRealmLandsAndPresentContentStages) {
  HeldContentItems held({kFreeContentStageItemBase + 141, kFreeContentStageItemBase + 149,
                         kFreeContentStageItemBase + 150});
  ASSERT_TRUE(held.Held(3));
  struct Case {
    int32_t id, parameter;
    bool listed;
  };
  const Case cases[] = {
      {0, 0, true},    {23, 0, true},    {16, 0, true},   {16, 1, false},  {15, 1, true},   {24, 0, false},
      {-1, 0, false},  {140, 0, false},  // content absent
      {141, 0, true},  {141, 1, true},   {149, 0, true},
      {150, 0, false},  // present, but not a stage the list offers
      {179, 0, false}, {120, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsFreeLandSelect(c.id, c.parameter), c.listed) << c.id << " " << c.parameter;
}

TEST(FreeLandSelect, LineTextsNameLandsAndContentStagesOnly) {
  // Without the text tables every row reads empty; the point is which ids
  // reach a table at all, and that none fails.
  for (int32_t id : {-1, 0, 23, 24, 139, 140, 149, 150, 179, 180}) {
    ASSERT_NE(GetFreeLandLineText(id), nullptr) << id;
    EXPECT_STREQ(GetFreeLandLineText(id), "") << id;
  }
}

class FreeLandWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
    window_.SetUp();
    window_.landList.RebuildList();
    SetWindowCallback(&window_, this, [](void* self) { ++static_cast<FreeLandWindowTest*>(self)->calls_; });
  }
  void TearDown() override { ReleaseGameSingleton(GAME_SINGLETON_BATTLE_SETUP); }

  void PutCursorOn(int32_t id) { UiListBase::SelectId(window_.landList.Data(), id); }

  ScopedProgramHeap heap_{1u << 16};
  CUiFreeBattleLandSelectWin window_;
  int32_t calls_ = 0;
};

TEST_F(FreeLandWindowTest, RequestBattle71NeverOffersLand16) {
  EXPECT_EQ(Listed(&window_), RealmLands(-1));
  FilterLandList(&window_, kFreeLandLeavingScenario);
  EXPECT_EQ(Listed(&window_), RealmLands(kFreeLandLeftOut));
  FilterLandList(&window_, 40);
  EXPECT_EQ(Listed(&window_), RealmLands(-1));
}

// The land filter is an open one: the category keys step its parameter
// over 0..1 like any first filter that is not locked.
TEST_F(FreeLandWindowTest, TheCategoryKeysStepTheLandFilter) {
  EXPECT_TRUE(window_.landList.OnNextCategory(false));
  EXPECT_EQ(Listed(&window_), RealmLands(kFreeLandLeftOut));
  EXPECT_FALSE(window_.landList.OnNextCategory(false)) << "1 is the last value";
  EXPECT_TRUE(window_.landList.OnPrevCategory(false));
  EXPECT_EQ(Listed(&window_), RealmLands(-1));
}

TEST_F(FreeLandWindowTest, FilteringKeepsTheCursorOnItsLand) {
  PutCursorOn(20);
  FilterLandList(&window_, kFreeLandLeavingScenario);
  EXPECT_EQ(window_.landList.GetCurrentItem(), 20);
  // The land under the cursor leaves the list: the cursor goes to the top.
  FilterLandList(&window_, 40);
  EXPECT_EQ(window_.landList.GetCurrentItem(), 20);
  PutCursorOn(kFreeLandLeftOut);
  EXPECT_EQ(window_.landList.GetCurrentItem(), kFreeLandLeftOut);
  FilterLandList(&window_, kFreeLandLeavingScenario);
  EXPECT_EQ(window_.landList.GetCurrentItem(), 0);
}

TEST_F(FreeLandWindowTest, ContentStagesAreListedOnlyWhenPresentAndNotHidden) {
  HeldContentItems held({kFreeContentStageItemBase + 142});
  ASSERT_TRUE(held.Held(1));
  window_.landList.RebuildList();
  std::vector<int32_t> army = RealmLands(-1);
  army.push_back(142);
  EXPECT_EQ(Listed(&window_), army);
  // Event and request battles hide 140..179 through the hidden bits.
  CUiListBase* data = window_.landList.Data();
  for (int32_t id = kFreeArmyOnlyStageFirst; id <= kFreeArmyOnlyStageLast; ++id) {
    SetListBit(*data, data->hiddenBits, id, true);
  }
  window_.landList.RebuildList();
  EXPECT_EQ(Listed(&window_), RealmLands(-1));
}

TEST_F(FreeLandWindowTest, TheMapHighlightsRealmLandsUnderTheCursor) {
  HeldContentItems held({kFreeContentStageItemBase + 145});
  ASSERT_TRUE(held.Held(1));
  window_.landList.RebuildList();
  EXPECT_EQ(window_.landMap.cursorLand, -1);  // nothing highlighted before the first update
  PutCursorOn(7);
  window_.OnUpdate();
  EXPECT_EQ(window_.landMap.cursorLand, 7);
  EXPECT_EQ(window_.landMap.view.showGlow, 1);
  // Onto the content stage: the highlight goes off, the land stays.
  PutCursorOn(145);
  window_.OnUpdate();
  EXPECT_EQ(window_.landMap.view.showGlow, 0);
  EXPECT_EQ(window_.landMap.cursorLand, 7);
  // A scroll under way shows the land it arrives at.
  PutCursorOn(3);
  CUiListBase* data = window_.landList.Data();
  data->scrollState = kListScrollDown;
  data->scrollStage = 1;
  window_.OnUpdate();
  EXPECT_EQ(window_.landMap.cursorLand, 4);
  EXPECT_EQ(window_.landMap.view.showGlow, 1);
}

TEST_F(FreeLandWindowTest, DecideAndCancelReachTheOwnerAndTheSetUp) {
  HeldContentItems held({kFreeContentStageItemBase + 143});
  ASSERT_TRUE(held.Held(1));
  window_.landList.RebuildList();
  BattleSetup* setup = GetBattleSetup();
  struct Case {
    int32_t item;
    int32_t stage, land;
  };
  const Case cases[] = {{0, 0, 0}, {23, 23, 23}, {143, 143, 255}};
  for (const Case& c : cases) {
    PutCursorOn(c.item);
    const int32_t before = calls_;
    OnLandListEvent(&window_, kFreeListEventDecide);
    EXPECT_EQ(window_.chosenLand, c.item);
    EXPECT_EQ(GetSetupParamSecondWord(setup), c.stage) << c.item;
    EXPECT_EQ(GetBattleSetupLand(), c.land) << c.item;  // where the battle reads it
    EXPECT_EQ(calls_, before + 1);
  }
  OnLandListEvent(&window_, kFreeListEventCancel);
  EXPECT_EQ(window_.chosenLand, -1);
  EXPECT_EQ(GetSetupParamSecondWord(setup), 143);  // backing out leaves the set-up
  EXPECT_EQ(calls_, 4);
  // Cursor moves and refusals are the list's own.
  for (int32_t event : {0, 5, 13, 14, 16}) OnLandListEvent(&window_, event);
  EXPECT_EQ(calls_, 4);
  OnLandListEvent(nullptr, kFreeListEventDecide);
}

TEST_F(FreeLandWindowTest, SetUpPlacesAndWiresTheChildren) {
  EXPECT_TRUE(window_.IsChild(&window_.landList));
  EXPECT_TRUE(window_.IsChild(&window_.landMap));
  EXPECT_EQ(window_.inputChild, &window_.landList);
  EXPECT_FLOAT_EQ(window_.landList.x, 97.0f);
  EXPECT_FLOAT_EQ(window_.landList.y, 136.0f);
  EXPECT_FLOAT_EQ(window_.landMap.x, 505.0f);
  EXPECT_FLOAT_EQ(window_.landMap.y, 154.0f);
  EXPECT_EQ(window_.chosenLand, -1);
  window_.Open(1, 0, 0);
  EXPECT_TRUE(window_.landList.IsShown());
  EXPECT_TRUE(window_.landMap.IsShown());
  window_.TearDown();
  EXPECT_FALSE(window_.IsChild(&window_.landList));
  EXPECT_FALSE(window_.IsChild(&window_.landMap));
}

}  // namespace
