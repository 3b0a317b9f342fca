// The info menu's pages as the realm's player information control gets
// them: which page each item names, the detail bound to the player, what a
// page is given before it opens, and the teardown that unchains the
// life-title page's windows.

#include "game/modes/infomenu/player_info_pages.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "engine/core/pad_state_block.h"
#include "game/battle/scene/battle_scene_services.h"
#include "game/data/state/game_state_root.h"
#include "game/modes/infomenu/info_menu_pause.h"
#include "game/realm/realm_services.h"
#include "tests/support/scoped_program_heap.h"
#include "game/data/state/state_services.h"
#include "tests/support/scoped_services.h"

namespace {

// The heap is declared first, so it is there before the service sets are scoped and goes after
// them. Tests build their pages locally, so those are destroyed before TearDown releases the game
// state.
class PlayerInfoPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
  }
  void TearDown() override {
    DestroyPadStateBlock();
    ReleaseGameState();
  }

  ScopedProgramHeap heap_{16u << 20};
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
  ScopedServices<&GetBattleSceneServices, &InstallBattleSceneServices> battle_;
  // The installer writes the game state's set too.
  ScopedServices<&GetStateServices, &InstallStateServices> state_;
};

TEST_F(PlayerInfoPagesTest, TheInstalledSetNamesEachPageByItsItem) {
  InstallInfoMenu();
  // Made through the installed service and given back through its partner at the end, so the test
  // covers the pair as the realm uses it.
  IPlayerInfoPages* made = GetRealmServices().createPlayerInfoPages();
  ASSERT_NE(made, nullptr);
  auto* pages = dynamic_cast<CPlayerInfoPages*>(made);
  ASSERT_NE(pages, nullptr);
  // Listed in the order of the page numbers: the loop compares entry by entry, so a change in that
  // order has to be made here too.
  const CUIWindow* expected[] = {&pages->stratagems, &pages->weapons, &pages->items, &pages->actions,
                                 &pages->lifeTitles};
  for (int32_t page = 0; page < PLAYER_INFO_PAGE_COUNT; ++page) EXPECT_EQ(made->Page(page), expected[page]);
  // One below the first page and one past the last both give null instead of a page.
  EXPECT_EQ(made->Page(-1), nullptr);
  EXPECT_EQ(made->Page(PLAYER_INFO_PAGE_COUNT), nullptr);
  EXPECT_EQ(made->Detail(), &pages->detail);
  EXPECT_EQ(made->EquipSummary(), &pages->equipSummary);
  GetRealmServices().destroyPlayerInfoPages(made);
}

TEST_F(PlayerInfoPagesTest, TheDetailShowsTheOfficerAndKeepsItForNone) {
  CPlayerInfoPages pages;
  pages.BindDetail(7);
  EXPECT_EQ(pages.detail.officer, 7);
  EXPECT_EQ(pages.detail.mode, kOfficerDetailModeShared);
  EXPECT_EQ(pages.detail.pad, 0);
  // An id outside the officers, below as well as above, leaves the detail on officer 7.
  pages.BindDetail(-1);
  EXPECT_EQ(pages.detail.officer, 7);
  pages.BindDetail(2103);
  EXPECT_EQ(pages.detail.officer, 7);
}

// The ally window's panel: installed with the info menu, showing an
// officer in the words it is given and keeping its officer for none.
TEST_F(PlayerInfoPagesTest, TheInstalledOfficerPanelShowsTheOfficerAndKeepsItForNone) {
  InstallInfoMenu();
  IOfficerDetailPanel* made = GetRealmServices().createOfficerDetailPanel();
  ASSERT_NE(made, nullptr);
  auto* panel = dynamic_cast<COfficerDetailPanel*>(made);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(made->Window(), &panel->detail);
  // The arguments are officer, pad and mode; a mode of 2 is kOfficerDetailModeShared.
  made->ShowOfficer(12, 0, 2);
  EXPECT_EQ(panel->detail.officer, 12);
  EXPECT_EQ(panel->detail.pad, 0);
  EXPECT_EQ(panel->detail.mode, kOfficerDetailModeShared);
  for (int32_t none : {-1, 2103}) {
    made->ShowOfficer(none, 1, 0);
    EXPECT_EQ(panel->detail.officer, 12);
  }
  // Only the officer is kept when the id names none: the pad and mode of the same call, 1 and 0,
  // are still taken over.
  EXPECT_EQ(panel->detail.pad, 1);
  EXPECT_EQ(panel->detail.mode, 0);
  GetRealmServices().destroyOfficerDetailPanel(made);
}

TEST_F(PlayerInfoPagesTest, PagesArePreparedAndTornDown) {
  CPlayerInfoPages pages;
  pages.SetUpPages();
  EXPECT_TRUE(IsInChain(&pages.lifeTitles, &pages.lifeTitles.honourList));

  // Cleared first, so that finding 1 afterwards proves PreparePage set it.
  pages.items.control.equipEnabled = 0;
  pages.PreparePage(PLAYER_INFO_PAGE_ITEM);
  EXPECT_EQ(pages.items.control.equipEnabled, 1) << "the realm's player may change his items";

  // Leaves the page as if pad 1 had last been on its weapon list. Preparing it must undo that:
  // back to the slots, equip mode on, pad 0.
  pages.weapons.page = kWpnPageWeapons;
  pages.weapons.pad = 1;
  pages.PreparePage(PLAYER_INFO_PAGE_WEAPON);
  EXPECT_EQ(pages.weapons.page, kWpnPageSlots);
  EXPECT_EQ(pages.weapons.equipMode, 1);
  EXPECT_EQ(pages.weapons.pad, 0);

  // Tearing down has to take both life-title windows out of the chain and also empty the child
  // pointers of the item page's control.
  pages.TearDownPages();
  EXPECT_FALSE(IsInChain(&pages.lifeTitles, &pages.lifeTitles.honourList));
  EXPECT_FALSE(IsInChain(&pages.lifeTitles, &pages.lifeTitles.explain));
  for (const CWindow* child : pages.items.control.children) EXPECT_EQ(child, nullptr);
}

}  // namespace
