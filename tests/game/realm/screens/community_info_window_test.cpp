// The land information window driven by the pad: its four children and
// their set-up, the selected land handed to both region pages and the
// officer list, the view button opening and closing the pages and the
// list, the category buttons turning the list's pages in the officer view
// only, the refill rules, the guide, cancel and closing.

#include "game/realm/screens/community_info_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/frame_timer.h"
#include "engine/core/pad_state_block.h"
#include "game/data/state/realm_table2_record.h"
#include "game/data/state/stratagem_record.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/game/realm/realm_world.h"

namespace {

constexpr uint32_t kViewButton = 0x100000;
constexpr uint32_t kPrevCategory = 0x40000;
constexpr uint32_t kNextCategory = 0x80000;

// The land with more officers than one page holds.
constexpr int32_t kCrowdedLand = 4;
constexpr int32_t kCrowd = 13;

std::vector<int32_t>& PageSounds() {
  static std::vector<int32_t> sounds;
  return sounds;
}

class CommunityInfoTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateScreenGuide());
    focus_ = nullptr;
    owners_.clear();
    PageSounds().clear();
    ui_->currentFocusSlot = []() -> CUIWindow** { return &focus_; };
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { owners_.push_back(id); };
    ui_->playSystemSe = [](int32_t id, float) { PageSounds().push_back(id); };
    RealmTable2Record* home = Side(0);
    home->four[0] = kCrowdedLand;  // up
    home->four[2] = 1;             // left
    home->two[0] = 5;
    home->two[1] = -1;
    const int16_t stratagems[4] = {3, 127, 128, -1};
    for (int32_t i = 0; i < 4; ++i) home->words[i] = stratagems[i];
    Side(kCrowdedLand)->four[0] = -1;
    Side(kCrowdedLand)->four[1] = 0;  // down
    Side(1)->four[3] = 0;             // right
    GetStratagemRecord(GetStratagemTable(), 3)->bytes[2] = 17;
    GetStratagemRecord(GetStratagemTable(), 127)->bytes[2] = static_cast<int8_t>(200);
    for (int32_t i = 0; i < kCrowd; ++i) realm_world::JoinAs(100 + i, 2, 5, kCrowdedLand, -1);
    realm_world::JoinAs(200, 2, 5, 0, -1);
    window_.SetUp();
    SetWindowCallback(&window_, &cancelled_, [](void* count) { ++*static_cast<int32_t*>(count); });
  }
  void TearDown() override {
    window_.TearDown();
    DestroyScreenGuide();
    DestroyPadStateBlock();
    RealmWorld::TearDown();
  }
  static RealmTable2Record* Side(int32_t land) { return GetRealmTable2Record(GetRealmTable2(), land); }
  bool Step(uint32_t pressed, uint32_t repeat) {
    PadStateBlock* pads = GetPadStateBlock();
    pads->pads[0].pressed = pressed;
    pads->pads[0].repeat = repeat;
    const bool taken = window_.Input();
    pads->pads[0].pressed = 0;
    pads->pads[0].repeat = 0;
    return taken;
  }
  bool Press(uint32_t bits) { return Step(bits, bits); }
  bool PagesShown() const { return window_.landPage.IsShown() && window_.itemsPage.IsShown(); }
  // Into the officer view on the crowded land, the list on its first page.
  void OfficerViewOnTheCrowdedLand() {
    window_.Open(1, 0, 1);
    ASSERT_TRUE(Press(kPadUp));
    ASSERT_TRUE(Press(kViewButton));
    ASSERT_EQ(window_.view, COMMUNITY_INFO_VIEW_OFFICERS);
    ASSERT_EQ(window_.officerList.count, kCrowd);
  }

  static inline CUIWindow* focus_ = nullptr;
  static inline std::vector<int32_t> owners_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  CDominyInfoCommunityWindow window_;
  int32_t cancelled_ = 0;
};

TEST(CommunityInfoWindow, BuiltWithNothingSelected) {
  CDominyInfoCommunityWindow window;
  EXPECT_EQ(window.view, -1);
  EXPECT_EQ(window.landPage.land, -1);
  EXPECT_EQ(std::vector<int32_t>(window.itemsPage.data.items, window.itemsPage.data.items + 2),
            (std::vector<int32_t>{-1, -1}));
  EXPECT_EQ(std::vector<int32_t>(window.itemsPage.data.stratagems, window.itemsPage.data.stratagems + 4),
            (std::vector<int32_t>{-1, -1, -1, -1}));
  EXPECT_EQ(window.officerList.land, -1);
  for (const CWindow* child : window.children) EXPECT_EQ(child, nullptr);
}

TEST_F(CommunityInfoTest, SetUpAddsTheFourChildrenAndTearDownRemovesThem) {
  const CWindow* order[4] = {&window_.landMap, &window_.officerList, &window_.landPage, &window_.itemsPage};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(window_.children[i], order[i]) << i;
    EXPECT_EQ(window_.childKind[i], kCtrlChildDominy) << i;
  }
  EXPECT_EQ(window_.children[4], nullptr);
  EXPECT_EQ(window_.inputChild, &window_.landMap);
  EXPECT_EQ(window_.landMap.eventTarget, &window_);
  EXPECT_EQ(window_.landMap.padBit20Enabled, 1);
  EXPECT_EQ(window_.view, COMMUNITY_INFO_VIEW_REGION);
  EXPECT_EQ(window_.landMap.x, 536.0f);
  EXPECT_EQ(window_.landMap.y, 131.0f);
  EXPECT_EQ(window_.officerList.x, 91.0f);
  EXPECT_EQ(window_.officerList.y, 151.0f);
  // The pages keep their own places.
  EXPECT_EQ(window_.landPage.x, kRegionInfoAX);
  EXPECT_EQ(window_.landPage.y, kRegionInfoAY);
  EXPECT_EQ(window_.itemsPage.x, kRegionInfoCX);
  EXPECT_EQ(window_.itemsPage.y, kRegionInfoCY);

  window_.SetUp();  // again: no second entries
  EXPECT_EQ(window_.children[4], nullptr);
  window_.TearDown();
  for (const CWindow* child : window_.children) EXPECT_EQ(child, nullptr);
  EXPECT_EQ(window_.inputChild, nullptr);
}

TEST_F(CommunityInfoTest, OpeningTakesTheLandUnderTheCursor) {
  window_.Open(1, 0, 1);
  EXPECT_TRUE(window_.landMap.IsShown());
  EXPECT_EQ(window_.landMap.view.selectableLands, kLandMapAllLands) << "every land in its holder's colour";
  EXPECT_EQ(window_.landMap.view.showArrows, 1) << "with the influences' attack arrows";
  // The region view opens both pages, not the list.
  EXPECT_TRUE(PagesShown());
  EXPECT_EQ(window_.landPage.showPart.kind, kCommunityPagesOpen);
  EXPECT_EQ(window_.itemsPage.showPart.kind, kCommunityPagesOpen);
  EXPECT_FALSE(window_.officerList.IsShown());

  EXPECT_EQ(window_.landPage.land, 0);
  EXPECT_EQ(window_.officerList.land, 0);
  EXPECT_EQ(window_.officerList.count, 1);
  const RegionItemsData& items = window_.itemsPage.data;
  EXPECT_EQ(std::vector<int32_t>(items.items, items.items + 2), (std::vector<int32_t>{5, -1}));
  EXPECT_EQ(std::vector<int32_t>(items.stratagems, items.stratagems + 4), (std::vector<int32_t>{3, 127, 128, -1}));
  // Ids outside the table have no icon.
  EXPECT_EQ(std::vector<int32_t>(items.stratagemIcons, items.stratagemIcons + 4),
            (std::vector<int32_t>{17, 200, 255, 255}));
  EXPECT_EQ(GetScreenGuide()->entry, kCommunityInfoGuide);
  EXPECT_EQ(owners_.back(), kCommunityInfoMessageOwner);

  // Closing in the region view closes the pages with the map.
  window_.Open(0, 0, 0);
  EXPECT_EQ(window_.landMap.view.selectableLands, 0u);
  EXPECT_EQ(window_.landMap.showPart.kind, kTransitionFadeOut);
  EXPECT_EQ(window_.landPage.showPart.kind, kCommunityPagesClose);
  EXPECT_EQ(window_.itemsPage.showPart.kind, kCommunityPagesClose);
  EXPECT_FALSE(window_.officerList.IsShown());

  // Without the guide flag the guide and the help stay.
  SetScreenGuideEntry(0, 7, -1);
  owners_.clear();
  window_.Open(1, 0, 0);
  EXPECT_EQ(GetScreenGuide()->entry, 7);
  EXPECT_TRUE(owners_.empty());
}

TEST_F(CommunityInfoTest, TheMapCursorSelectsTheLandForBothPagesAndTheList) {
  window_.Open(1, 0, 1);
  EXPECT_TRUE(Press(kPadUp));
  EXPECT_EQ(window_.landMap.cursorLand, kCrowdedLand);
  EXPECT_EQ(window_.landPage.land, kCrowdedLand);
  EXPECT_EQ(window_.officerList.land, kCrowdedLand);
  EXPECT_EQ(window_.officerList.count, kCrowd);
  EXPECT_EQ(window_.itemsPage.data.stratagems[0], 0) << "land 4's side record";
  EXPECT_FALSE(Press(kPadUp)) << "no neighbour: no move, no code";
  EXPECT_TRUE(Press(kPadDown));
  EXPECT_EQ(window_.landPage.land, 0);
  EXPECT_EQ(window_.itemsPage.data.stratagems[0], 3);
  EXPECT_EQ(window_.officerList.count, 1);
}

TEST_F(CommunityInfoTest, TheViewButtonSwapsThePagesForTheOfficerList) {
  window_.Open(1, 0, 1);
  Step(0, kViewButton);  // held: nothing
  EXPECT_EQ(window_.view, COMMUNITY_INFO_VIEW_REGION);
  EXPECT_TRUE(Press(kPadUp));
  window_.officerList.page = 1;
  EXPECT_TRUE(Press(kViewButton));
  EXPECT_EQ(window_.view, COMMUNITY_INFO_VIEW_OFFICERS);
  EXPECT_EQ(window_.officerList.showPart.kind, kCommunityOfficersOpen);
  EXPECT_TRUE(window_.officerList.IsShown());
  EXPECT_EQ(window_.officerList.page, 0) << "entering the officer view refills the list";
  EXPECT_EQ(window_.landPage.showPart.kind, kCommunityPagesClose);
  EXPECT_EQ(window_.itemsPage.showPart.kind, kCommunityPagesClose);
  // The control steps its children: the pages are gone after their close.
  ASSERT_TRUE(SetFrameRate(1));
  for (int32_t tick = 0; tick < kTransitionCloseTicks; ++tick) window_.Update();
  EXPECT_FALSE(window_.landPage.IsShown());
  EXPECT_FALSE(window_.itemsPage.IsShown());
  EXPECT_TRUE(window_.officerList.IsShown());
  EXPECT_TRUE(window_.landMap.IsShown());

  EXPECT_TRUE(Press(kViewButton));
  EXPECT_EQ(window_.view, COMMUNITY_INFO_VIEW_REGION);
  EXPECT_TRUE(PagesShown());
  EXPECT_EQ(window_.landPage.showPart.kind, kCommunityPagesOpen);
  EXPECT_EQ(window_.officerList.showPart.kind, kCommunityOfficersClose);
}

TEST_F(CommunityInfoTest, TheCategoryButtonsTurnTheOfficerPagesOnlyInTheOfficerView) {
  window_.Open(1, 0, 1);
  ASSERT_TRUE(Press(kPadUp));
  PageSounds().clear();
  // In the region view the category buttons reach the map, which takes
  // nothing, and the list stays on its page.
  EXPECT_FALSE(Press(kNextCategory));
  EXPECT_FALSE(Press(kPrevCategory));
  EXPECT_EQ(window_.officerList.page, 0);
  EXPECT_TRUE(PageSounds().empty());

  ASSERT_TRUE(Press(kViewButton));
  PageSounds().clear();
  EXPECT_TRUE(Press(kNextCategory));
  EXPECT_EQ(window_.officerList.page, 1);
  EXPECT_TRUE(Press(kNextCategory));
  EXPECT_EQ(window_.officerList.page, 0) << "from the last page to the first";
  EXPECT_TRUE(Press(kPrevCategory));
  EXPECT_EQ(window_.officerList.page, 1) << "from the first page to the last";
  EXPECT_EQ(PageSounds(), (std::vector<int32_t>{kLandOfficerPageSound, kLandOfficerPageSound, kLandOfficerPageSound}));
  EXPECT_FALSE(Step(0, kNextCategory)) << "not on the auto-repeat";
  EXPECT_EQ(window_.officerList.page, 1);

  // One page: the buttons are still taken, the page and the sound stay.
  ASSERT_TRUE(Press(kPadDown));
  PageSounds().clear();
  EXPECT_TRUE(Press(kNextCategory));
  EXPECT_EQ(window_.officerList.page, 0);
  EXPECT_TRUE(PageSounds().empty());
}

TEST_F(CommunityInfoTest, TheListIsRefilledOnlyWhenTheLandChanges) {
  OfficerViewOnTheCrowdedLand();
  window_.officerList.page = 1;
  // A cursor code for the land the list already shows keeps its page.
  window_.OnCommunityMapEvent(13);
  EXPECT_EQ(window_.officerList.page, 1);
  // Away and back starts from the first page.
  ASSERT_TRUE(Press(kPadDown));
  ASSERT_TRUE(Press(kPadUp));
  EXPECT_EQ(window_.officerList.page, 0);
  // Codes other than the cursor's take no land.
  window_.officerList.page = 1;
  window_.landMap.cursorLand = 0;
  for (const int32_t code : {0, 1, 4, 5, 12, 17}) window_.OnCommunityMapEvent(code);
  EXPECT_EQ(window_.officerList.land, kCrowdedLand);
  EXPECT_EQ(window_.landPage.land, kCrowdedLand);
  EXPECT_EQ(window_.officerList.page, 1);
}

TEST_F(CommunityInfoTest, ReopeningInTheOfficerViewListsTheCursorLandFromItsFirstPage) {
  OfficerViewOnTheCrowdedLand();
  window_.officerList.page = 1;
  window_.Open(0, 0, 0);
  EXPECT_EQ(window_.officerList.showPart.kind, kCommunityOfficersClose);
  // The pages closed when the view switched and are not touched again.
  EXPECT_EQ(window_.landPage.showPart.kind, kCommunityPagesClose);
  EXPECT_EQ(window_.itemsPage.showPart.kind, kCommunityPagesClose);
  EXPECT_EQ(window_.landMap.showPart.kind, kTransitionFadeOut);

  window_.Open(1, 0, 0);
  EXPECT_EQ(window_.view, COMMUNITY_INFO_VIEW_OFFICERS) << "the view survives closing";
  EXPECT_EQ(window_.officerList.showPart.kind, kCommunityOfficersOpen);
  EXPECT_EQ(window_.officerList.land, kCrowdedLand);
  EXPECT_EQ(window_.officerList.page, 0);
  EXPECT_EQ(window_.landPage.showPart.kind, kCommunityPagesClose);

  // The map's cursor moved while the window was closed.
  window_.Open(0, 0, 0);
  window_.landMap.cursorLand = 1;
  window_.Open(1, 0, 0);
  EXPECT_EQ(window_.officerList.land, 1);
  EXPECT_EQ(window_.officerList.count, 0);
  EXPECT_EQ(window_.landPage.land, 1);
}

TEST_F(CommunityInfoTest, CancelTellsTheOwner) {
  window_.Open(1, 0, 1);
  Press(GetButtonMaskA(GetPadStateBlock()));
  EXPECT_EQ(cancelled_, 0);
  Press(GetButtonMaskB(GetPadStateBlock()));
  EXPECT_EQ(cancelled_, 1);
  EXPECT_TRUE(window_.landMap.IsShown()) << "the owner closes the window";
}

}  // namespace
