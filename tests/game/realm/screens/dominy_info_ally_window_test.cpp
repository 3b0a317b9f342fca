// The allied officers window over a small realm: which officers the list
// holds and in which order, the detail panel following the cursor, the
// costume button for officers 0..99 and the way back from the costume
// list, cancel to the owner, and the window without a panel.

#include "game/realm/screens/dominy_info_ally_window.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/data/state/game_state_root.h"
#include "game/app/edit_table.h"
#include "game/app/edit_table_access.h"
#include "game/data/state/edit_officer_record.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/record_text_getters.h"
#include "game/data/state/threshold_block.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_accessors.h"
#include "game/realm/realm_services.h"
#include "game/realm/screens/realm_text_lookups.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/game/realm/realm_world.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/pad_press.h"

namespace ally_window_test {

constexpr uint32_t kButton20 = 0x100000;

class FakePanel : public IOfficerDetailPanel {
 public:
  CDominyWindowBase* Window() override { return &window; }
  void ShowOfficer(int32_t officer, int32_t pad, int32_t mode) override {
    if (IsOfficer(officer)) shown = officer;
    lastPad = pad;
    lastMode = mode;
  }
  CDominyWindowBase window;
  int32_t shown = -1;
  int32_t lastPad = -9;
  int32_t lastMode = -9;
};

// Officer `officer` in play with a person, in `influence`, at `position`.
void Serve(int32_t officer, int32_t influence, int32_t position, int8_t state = 1) {
  OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  record->index = officer;
  SetRootOfficerPerson(officer, officer);
  record->live.state = state;
  record->live.influence = static_cast<int8_t>(influence);
  SetOfficerPosition(officer, position);
}

class AllyWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateScreenGuide());
    focus_ = nullptr;
    owners_.clear();
    released_ = nullptr;
    previewResets_ = 0;
    sceneWords_.clear();
    panel_ = new FakePanel;
    ui_->currentFocusSlot = []() -> CUIWindow** { return &focus_; };
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { owners_.push_back(id); };
    realm_->createOfficerDetailPanel = []() -> IOfficerDetailPanel* { return panel_; };
    realm_->destroyOfficerDetailPanel = [](IOfficerDetailPanel* panel) { released_ = panel; };
    ops_.resetActorPreview = [] { ++previewResets_; };
    ops_.setSceneBlockWord = [](int32_t word) { sceneWords_.push_back(word); };
    InstallResidenceSceneOps(&ops_);

    // The player (officer 5, ruler of influence 3) and the influence's
    // officers by position; equal positions keep officer order.
    Serve(5, 3, 1);
    Serve(150, 3, 6);
    Serve(9, 3, 5);
    Serve(2, 3, 2);
    Serve(7, 3, 5);
    Serve(11, 4, 1);             // another influence
    Serve(12, 3, 4, 0);          // not in play
    Serve(13, 3, 4);
    SetRootOfficerPerson(13, -1);  // no person
    GetRealmPlayerRecord()->playerOfficer = 5;
  }
  void TearDown() override {
    InstallResidenceSceneOps(nullptr);
    delete panel_;
    panel_ = nullptr;
    DestroyScreenGuide();
    DestroyPadStateBlock();
    ReleaseGameState();
  }

  void Start(CDominyInfoAllyWindow& window) {
    window.SetUp();
    SetWindowCallback(&window, &cancelled_, [](void* count) { ++*static_cast<int32_t*>(count); });
    window.Open(1, 0, 1);
  }
  static void Step(CDominyInfoAllyWindow& window, uint32_t bits) {
    RunWithPad0Pressed(window, bits);
  }
  static std::vector<int32_t> Listed(const CDominyInfoAllyWindow& window) {
    const CUiListBase* data = window.list.Data();
    return std::vector<int32_t>(data->sequence, data->sequence + data->count);
  }
  // Moves the cursor to position `position` with the pad, one line at a
  // time, letting each one-line scroll finish.
  static void MoveTo(CDominyInfoAllyWindow& window, int32_t position) {
    for (int32_t i = 0; i < position; ++i) {
      Step(window, kPadDown);
      for (int32_t t = 0; t < 16; ++t) Step(window, 0);
    }
  }

  static inline CUIWindow* focus_ = nullptr;
  static inline std::vector<int32_t> owners_;
  static inline FakePanel* panel_ = nullptr;
  static inline IOfficerDetailPanel* released_ = nullptr;
  static inline int32_t previewResets_ = 0;
  static inline std::vector<int32_t> sceneWords_;
  ScopedProgramHeap heap_{8u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
  ResidenceSceneOps ops_;
  int32_t cancelled_ = 0;
};

TEST_F(AllyWindowTest, ListsTheAlliesInPlayByPosition) {
  CDominyInfoAllyWindow window;
  Start(window);
  EXPECT_EQ(Listed(window), (std::vector<int32_t>{5, 2, 7, 9, 150}));
  EXPECT_EQ(window.list.GetCurrentItem(), 5);
  EXPECT_TRUE(window.list.IsShown());
  EXPECT_TRUE(panel_->window.IsShown());
  EXPECT_EQ(window.inputChild, &window.list);
  EXPECT_EQ(GetScreenGuide()->entry, kAllyGuideEntry);
  EXPECT_EQ(owners_.back(), kAllyHelpCostume);

  // The list is rebuilt at every opening: a new ally shows up.
  window.Open(0, 0, 0);
  Serve(40, 3, 3);
  window.Open(1, 0, 0);
  EXPECT_EQ(Listed(window), (std::vector<int32_t>{5, 2, 40, 7, 9, 150}));
}

// ---------------------------------------------------------- the list line

// The line shows the virtue band's distance from the middle band, read at
// every draw, and nothing past the officers.
TEST_F(AllyWindowTest, TheLineShowsTheVirtueBandDistance) {
  realm_world::SetVirtueBands();
  struct Case {
    int16_t virtue;
    int32_t number;
  };
  const Case cases[] = {{-50, 2}, {50, 1}, {150, 0}, {250, 1}, {350, 2}};
  CUiLineDominyBushouVirtueAndFriendship line;
  line.item = static_cast<BUSHOU_ID>(9);
  line.Update();
  for (const Case& c : cases) {
    GetOfficerRecord(GetOfficerTable(), 9)->live.score = c.virtue;
    line.Draw();
    EXPECT_EQ(line.bandNumber, c.number) << c.virtue;
    EXPECT_EQ(line.prims.bandNumber.IsHidden(), c.number == 0) << c.virtue;
    EXPECT_FALSE(line.prims.positionIcon.IsHidden());
  }
  SetOfficerPosition(9, 10);
  line.Draw();
  EXPECT_TRUE(line.prims.positionIcon.IsHidden()) << "no icon past position 9";

  // The draw queues the five primitives as one range, walked by their
  // sizes: no gap may lie between them.
  const char* first = reinterpret_cast<const char*>(&line.prims.positionIcon);
  EXPECT_EQ(reinterpret_cast<const char*>(&line.prims.bandNumber) - first, 2 * sizeof(CPrimSprt));
  EXPECT_EQ(sizeof(AllyLinePrims), 2 * sizeof(CPrimSprt) + 3 * sizeof(CPrimFont));

  line.item = static_cast<BUSHOU_ID>(2103);
  line.Update();
  line.Draw();
  EXPECT_STREQ(line.name, "");
  EXPECT_EQ(line.bandNumber, 0);
}

// The player's own line has no standing; edit officers up to 1699 are
// named by their edit record.
TEST_F(AllyWindowTest, TheLineNamesEditOfficersAndLeavesThePlayersStandingEmpty) {
  GetOfficerRecord(GetOfficerTable(), 7)->live.rank = 4;
  CUiLineDominyBushouVirtueAndFriendship line;
  line.item = static_cast<BUSHOU_ID>(5);
  line.standing = "stale";
  line.Update();
  EXPECT_STREQ(line.standing, "");
  line.item = static_cast<BUSHOU_ID>(7);
  line.Update();
  EXPECT_EQ(line.standing, GetOfficerStandingText(4));

  ASSERT_TRUE(CreateEditTable());
  for (int32_t slot : {50, 850}) {
    EditOfficerRecord* edit = GetEditTableOfficer(slot);
    ASSERT_TRUE(SetEditOfficerName(&edit->data, "Lan"));
    edit->data.reference = -1;
  }
  line.item = static_cast<BUSHOU_ID>(900);
  line.Update();
  EXPECT_STREQ(line.name, "Lan");
  line.item = static_cast<BUSHOU_ID>(1700);
  line.Update();
  EXPECT_EQ(line.name, GetOfficerName(GetOfficerRecord(GetOfficerTable(), 1700)))
      << "past 1699 the person name";
  DestroyEditTable();
}

// Officers of one position stay in officer order however many share it.
TEST_F(AllyWindowTest, EqualPositionsKeepOfficerOrder) {
  for (int32_t officer : {60, 61, 62, 63, 64}) Serve(officer, 3, 5);
  CDominyInfoAllyWindow window;
  Start(window);
  EXPECT_EQ(Listed(window), (std::vector<int32_t>{5, 2, 7, 9, 60, 61, 62, 63, 64, 150}));
}

// Without an influence the player is listed alone; without a player in
// play nobody is.
TEST_F(AllyWindowTest, APlayerWithoutInfluenceIsListedAlone) {
  CDominyInfoAllyWindow window;
  GetOfficerRecord(GetOfficerTable(), 5)->live.influence = -1;
  Start(window);
  EXPECT_EQ(Listed(window), std::vector<int32_t>{5});

  GetOfficerRecord(GetOfficerTable(), 5)->live.state = 0;
  window.Open(1, 0, 0);
  EXPECT_TRUE(Listed(window).empty());
  EXPECT_EQ(window.list.GetCurrentItem(), -1);
}

// The panel follows the cursor at the next update, not at the move; an
// empty list leaves it on the officer it showed.
TEST_F(AllyWindowTest, ThePanelFollowsTheCursorAtTheNextUpdate) {
  CDominyInfoAllyWindow window;
  Start(window);
  EXPECT_EQ(panel_->window.x, kAllyDetailX);
  EXPECT_EQ(panel_->window.width, kAllyDetailWidth);
  window.Update();
  EXPECT_EQ(panel_->shown, 5);
  EXPECT_EQ(panel_->lastPad, kAllyDetailPad);
  EXPECT_EQ(panel_->lastMode, kAllyDetailMode);

  owners_.clear();
  Step(window, kPadDown);
  EXPECT_EQ(window.list.GetCurrentItem(), 2);
  EXPECT_EQ(panel_->shown, 5);
  EXPECT_EQ(owners_, std::vector<int32_t>{kAllyHelpCostume});
  window.Update();
  EXPECT_EQ(panel_->shown, 2);

  for (int32_t officer : {5, 2, 7, 9, 150}) GetOfficerRecord(GetOfficerTable(), officer)->live.state = 0;
  window.list.RebuildList();
  window.Update();
  EXPECT_EQ(panel_->shown, 2);
}

// Button 20 opens the costume list only on an officer 0..99; on 150 it
// does nothing and the help names the plain owner.
TEST_F(AllyWindowTest, Button20OpensTheCostumeListOnlyForOfficersBelow100) {
  CDominyInfoAllyWindow window;
  Start(window);
  MoveTo(window, 4);
  ASSERT_EQ(window.list.GetCurrentItem(), 150);
  EXPECT_EQ(owners_.back(), kAllyHelp);
  Step(window, kButton20);
  EXPECT_EQ(window.inputChild, &window.list);
  EXPECT_FALSE(window.costumeList.IsShown());
  EXPECT_EQ(previewResets_, 0);

  MoveTo(window, 0);
  window.list.Data()->cursor = 2;  // officer 7
  ASSERT_EQ(window.list.GetCurrentItem(), 7);
  owners_.clear();
  Step(window, kButton20);
  EXPECT_EQ(window.inputChild, &window.costumeList);
  EXPECT_EQ(focus_, &window.costumeList);
  EXPECT_TRUE(window.costumeList.IsShown());
  EXPECT_EQ(window.costumeList.showPart.kind, kAllyCostumeOpenKind);
  EXPECT_EQ(window.costumeList.officer, 7);
  EXPECT_EQ(window.list.showPart.kind, kAllyListCloseKind);
  EXPECT_EQ(panel_->window.showPart.kind, kAllyDetailCloseKind);
  EXPECT_EQ(previewResets_, 1);
  EXPECT_EQ(sceneWords_, std::vector<int32_t>{0});
  EXPECT_EQ(owners_, std::vector<int32_t>{kAllyHelpCostumeList});

  // The costume list reports back: list and panel return at the same
  // cursor.
  owners_.clear();
  CallWindowCallback(&window.costumeList);
  EXPECT_EQ(window.inputChild, &window.list);
  EXPECT_EQ(focus_, &window.list);
  EXPECT_EQ(window.costumeList.showPart.kind, kAllyCostumeCloseKind);
  EXPECT_EQ(window.list.showPart.kind, kAllyListOpenKind);
  EXPECT_TRUE(window.list.IsShown());
  EXPECT_EQ(panel_->window.showPart.kind, kAllyDetailOpenKind);
  EXPECT_EQ(window.list.GetCurrentItem(), 7);
  EXPECT_EQ(sceneWords_.back(), 150);
  EXPECT_EQ(owners_, std::vector<int32_t>{kAllyHelpCostume});
}

TEST_F(AllyWindowTest, CancelTellsTheOwnerAndDecideDoesNothing) {
  CDominyInfoAllyWindow window;
  Start(window);
  Step(window, GetButtonMaskA(GetPadStateBlock()));
  EXPECT_EQ(cancelled_, 0);
  EXPECT_EQ(window.inputChild, &window.list);
  Step(window, GetButtonMaskB(GetPadStateBlock()));
  EXPECT_EQ(cancelled_, 1);

  // Closing closes both and gives the help message up.
  window.Open(0, 0, 0);
  EXPECT_EQ(window.list.showPart.kind, kAllyListCloseKind);
  EXPECT_EQ(panel_->window.showPart.kind, kAllyDetailCloseKind);
}

TEST_F(AllyWindowTest, WithoutAPanelTheListRunsAloneAndThePanelIsGivenBack) {
  {
    CDominyInfoAllyWindow window;
    Start(window);
    window.Update();
    EXPECT_EQ(window.detail, panel_);
  }
  EXPECT_EQ(released_, panel_);

  realm_->createOfficerDetailPanel = []() -> IOfficerDetailPanel* { return nullptr; };
  CDominyInfoAllyWindow window;
  Start(window);
  window.Update();
  window.Draw();
  Step(window, kPadDown);
  EXPECT_EQ(window.list.GetCurrentItem(), 2);
  EXPECT_EQ(window.Detail(), nullptr);
}

}  // namespace ally_window_test
