// The land information window driven by the pad: the selected land's
// region data from its side record, the officer list's land, the view
// button, the category buttons in each view, the guide, cancel and
// closing.

#include "game/realm/screens/community_info_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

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

class CommunityInfoTest : public realm_world::RealmWorld {
 protected:
  void SetUp() override {
    RealmWorld::SetUp();
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateScreenGuide());
    focus_ = nullptr;
    owners_.clear();
    ui_->currentFocusSlot = []() -> CUIWindow** { return &focus_; };
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { owners_.push_back(id); };
    RealmTable2Record* home = Side(0);
    home->four[0] = 4;  // up
    home->two[0] = 5;
    home->two[1] = -1;
    const int16_t stratagems[4] = {3, 127, 128, -1};
    for (int32_t i = 0; i < 4; ++i) home->words[i] = stratagems[i];
    Side(4)->four[0] = -1;
    Side(4)->four[1] = 0;  // down
    GetStratagemRecord(GetStratagemTable(), 3)->bytes[2] = 17;
    GetStratagemRecord(GetStratagemTable(), 127)->bytes[2] = static_cast<int8_t>(200);
    window_.SetUp();
    SetWindowCallback(&window_, &cancelled_, [](void* count) { ++*static_cast<int32_t*>(count); });
  }
  void TearDown() override {
    window_.TearDown();
    ReleaseScreenGuide();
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

  static inline CUIWindow* focus_ = nullptr;
  static inline std::vector<int32_t> owners_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  CDominyInfoCommunityWindow window_;
  int32_t cancelled_ = 0;
};

TEST_F(CommunityInfoTest, OpeningTakesTheLandUnderTheCursor) {
  EXPECT_EQ(window_.view, COMMUNITY_INFO_VIEW_REGION);
  EXPECT_EQ(window_.inputChild, &window_.landMap);
  EXPECT_EQ(window_.landMap.padBit20Enabled, 1);
  window_.Open(1, 0, 1);
  EXPECT_TRUE(window_.landMap.IsShown());
  EXPECT_EQ(window_.landMap.view.selectableLands, kLandMapAllLands) << "every land in its holder's colour";
  EXPECT_EQ(window_.landMap.view.showArrows, 1) << "with the influences' attack arrows";
  const CommunityRegionData& region = window_.region;
  EXPECT_EQ(region.land, 0);
  EXPECT_EQ(window_.officerLand, 0);
  EXPECT_EQ(std::vector<int32_t>(region.equipmentItems, region.equipmentItems + 2), (std::vector<int32_t>{5, -1}));
  EXPECT_EQ(std::vector<int32_t>(region.stratagems, region.stratagems + 4), (std::vector<int32_t>{3, 127, 128, -1}));
  // Ids outside the table have no icon.
  EXPECT_EQ(std::vector<int32_t>(region.stratagemIcons, region.stratagemIcons + 4),
            (std::vector<int32_t>{17, 200, 255, 255}));
  EXPECT_EQ(GetScreenGuide()->entry, kCommunityInfoGuide);
  EXPECT_EQ(owners_.back(), kCommunityInfoMessageOwner);

  // Without the guide flag the guide and the help stay.
  window_.Open(0, 0, 0);
  EXPECT_EQ(window_.landMap.view.selectableLands, 0u);
  SetScreenGuideEntry(0, 7, -1);
  owners_.clear();
  window_.Open(1, 0, 0);
  EXPECT_EQ(GetScreenGuide()->entry, 7);
  EXPECT_TRUE(owners_.empty());
}

TEST_F(CommunityInfoTest, TheMapCursorSelectsTheLand) {
  window_.Open(1, 0, 1);
  EXPECT_TRUE(Press(kPadUp));
  EXPECT_EQ(window_.landMap.cursorLand, 4);
  EXPECT_EQ(window_.region.land, 4);
  EXPECT_EQ(window_.officerLand, 4);
  EXPECT_EQ(window_.region.stratagems[0], 0) << "land 4's side record";
  EXPECT_FALSE(Press(kPadUp)) << "no neighbour: no move, no code";
  EXPECT_TRUE(Press(kPadDown));
  EXPECT_EQ(window_.region.land, 0);
  EXPECT_EQ(window_.region.stratagems[0], 3);
}

TEST_F(CommunityInfoTest, TheViewButtonSwitchesAndTheCategoriesTurnOnlyTheOfficerView) {
  window_.Open(1, 0, 1);
  // In the region view the category buttons reach the map, which takes
  // nothing.
  EXPECT_FALSE(Press(kNextCategory));
  Step(0, kViewButton);  // held: nothing
  EXPECT_EQ(window_.view, COMMUNITY_INFO_VIEW_REGION);
  Press(kViewButton);
  EXPECT_EQ(window_.view, COMMUNITY_INFO_VIEW_OFFICERS);
  EXPECT_TRUE(Press(kPrevCategory));
  EXPECT_TRUE(Press(kNextCategory));
  EXPECT_FALSE(Step(0, kNextCategory)) << "not on the auto-repeat";
  // The map keeps its cursor in the officer view.
  EXPECT_TRUE(Press(kPadUp));
  EXPECT_EQ(window_.region.land, 4);

  // The view survives closing.
  window_.Open(0, 0, 0);
  EXPECT_EQ(window_.landMap.showPart.kind, kTransitionFadeOut);
  window_.Open(1, 0, 0);
  EXPECT_EQ(window_.view, COMMUNITY_INFO_VIEW_OFFICERS);
  Press(kViewButton);
  EXPECT_EQ(window_.view, COMMUNITY_INFO_VIEW_REGION);
}

TEST_F(CommunityInfoTest, CancelTellsTheOwner) {
  window_.Open(1, 0, 1);
  Press(GetButtonMaskA(GetPadStateBlock()));
  EXPECT_EQ(cancelled_, 0);
  Press(GetButtonMaskB(GetPadStateBlock()));
  EXPECT_EQ(cancelled_, 1);
}

}  // namespace
