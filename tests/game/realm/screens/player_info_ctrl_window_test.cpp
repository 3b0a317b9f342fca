// The player information control: the order and kinds of its children and
// the layer it hands them, the player's officer on the detail panel, what
// each menu item opens and how a page comes back, the costume button, and
// the control without the info menu's pages.

#include "game/realm/screens/player_info_ctrl_window.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/realm_player_record.h"
#include "game/realm/realm_services.h"
#include "game/realm/screens/residence_scene_ops.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"
#include "tests/support/pad_press.h"

namespace {

// A page as the control sees it: opened and closed through Open.
class FakePage : public CDominyWindowBase {
 public:
  // Recording the arguments is all it does: the page is never really shown, so a test judges a
  // page by its opens list and the control's own state, not by IsShown.
  void Open(int32_t open, int32_t a, int32_t b) override { opens.push_back({open, a, b}); }
  std::vector<std::array<int32_t, 3>> opens;
};

// Hands out the addresses of its own members, so a test can compare the control's children with
// them by address. The set has to outlive every control that was given it.
class FakePages : public IPlayerInfoPages {
 public:
  CDominyWindowBase* Detail() override { return &detail; }
  CDominyWindowBase* EquipSummary() override { return &summary; }
  CUIWindow* Page(int32_t page) override {
    // An index outside 0..PLAYER_INFO_PAGE_COUNT - 1 gives null instead of an address past the
    // array.
    return page >= 0 && page < PLAYER_INFO_PAGE_COUNT ? &pages[page] : nullptr;
  }
  // Logs each call with the officer as passed, -1 included, so a test sees both how often the
  // detail was bound and to whom.
  void BindDetail(int32_t officer) override { bound.push_back(officer); }
  void SetUpPages() override { ++setUps; }
  void PreparePage(int32_t page) override { prepared.push_back(page); }
  void TearDownPages() override { ++tearDowns; }

  CDominyWindowBase detail;
  CDominyWindowBase summary;
  FakePage pages[PLAYER_INFO_PAGE_COUNT];
  std::vector<int32_t> bound;
  std::vector<int32_t> prepared;
  int32_t setUps = 0;
  int32_t tearDowns = 0;
};

// What reached the residence scene through the installed operations, with the scene words kept in
// call order.
struct SceneLog {
  int32_t previewResets = 0;
  int32_t previewDeletes = 0;
  std::vector<int32_t> sceneWords;
};

// Bit 20 of the pad's button word: 1 << 20 = 0x100000.
constexpr uint32_t kButton20 = 0x100000;

// Runs the control against fake pages, services and scene operations. The recorders are static
// members because the hooks are lambdas without a capture and could not reach members of the
// fixture object.
class PlayerInfoCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    ASSERT_TRUE(CreateScreenGuide());
    focus_ = nullptr;
    owners_.clear();
    // Made fresh for each test before the hooks that return it. The control receives this pointer
    // on its set-up, not a copy.
    pages_ = new FakePages;
    destroyed_ = nullptr;
    scene_ = SceneLog{};
    ui_->currentFocusSlot = []() -> CUIWindow** { return &focus_; };
    ui_->setCurrentMessageOwner = [](int32_t id, bool) { owners_.push_back(id); };
    realm_->createPlayerInfoPages = []() -> IPlayerInfoPages* { return pages_; };
    // Notes the pointer and frees nothing, since TearDown deletes the set. Freeing it here as well
    // would delete it twice and leave later checks on the set reading freed memory.
    realm_->destroyPlayerInfoPages = [](IPlayerInfoPages* pages) { destroyed_ = pages; };
    ops_.resetActorPreview = [] { ++scene_.previewResets; };
    ops_.deletePreviewActor = [] { ++scene_.previewDeletes; };
    ops_.setSceneBlockWord = [](int32_t word) { scene_.sceneWords.push_back(word); };
    // Installed by address, so ops_ has to stay alive until TearDown takes the pointer out again.
    InstallResidenceSceneOps(&ops_);
    SetPlayer(5);
  }
  void TearDown() override {
    // Taken out first, because ops_ dies with the fixture and the installed pointer would
    // otherwise dangle into the next test.
    InstallResidenceSceneOps(nullptr);
    delete pages_;
    pages_ = nullptr;
    DestroyScreenGuide();
    DestroyPadStateBlock();
    ReleaseGameState();
  }

  // The record keeps the officer in 16 bits. All values used here fit, from -1 up to 2103.
  static void SetPlayer(int32_t officer) { GetRealmPlayerRecord()->playerOfficer = static_cast<int16_t>(officer); }
  static uint32_t Decide() { return GetButtonMaskA(GetPadStateBlock()); }
  static uint32_t Cancel() { return GetButtonMaskB(GetPadStateBlock()); }

  // One input step of the control with `bits` newly pressed on pad 0.
  void Step(CDominyPlayerInfoCtrlWindow& control, uint32_t bits) {
    RunWithPad0Pressed(control, bits);
  }
  // The control set up, opened and reporting its cancel to owner_.
  void Start(CDominyPlayerInfoCtrlWindow& control) {
    // The strip is attached before the set-up and the callback before the opening, so that both
    // are in place for whatever the opening does.
    control.infoStrip = &strip_;
    control.SetUp();
    // The callback gets the address of cancelled_ as its untyped argument and adds one per call,
    // which makes the counter the number of cancels reported to the owner.
    SetWindowCallback(&control, &cancelled_, [](void* count) { ++*static_cast<int32_t*>(count); });
    control.Open(1, 0, 0);
  }
  void Choose(CDominyPlayerInfoCtrlWindow& control, int32_t item) {
    // Writes the cursor directly instead of walking to the item, so a test does not depend on the
    // menu's navigation.
    control.menu.m_cursor[0] = item;  // every item is listed
    Step(control, Decide());
  }

  // Static members keep their values from one test to the next, which is why SetUp resets each of
  // them.
  static inline CUIWindow* focus_ = nullptr;
  static inline std::vector<int32_t> owners_;
  static inline FakePages* pages_ = nullptr;
  static inline IPlayerInfoPages* destroyed_ = nullptr;
  static inline SceneLog scene_;
  // 8 << 20 bytes, that is 8 MiB. Declared ahead of the other members, so it is destroyed after
  // them.
  ScopedProgramHeap heap_{8u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
  ScopedServices<&GetRealmServices, &InstallRealmServices> realm_;
  ResidenceSceneOps ops_;
  CDominyWindowBase strip_;
  int32_t cancelled_ = 0;
};

TEST_F(PlayerInfoCtrlTest, SetUpOrdersPlacesAndLayersTheChildren) {
  CDominyPlayerInfoCtrlWindow control;
  control.SetUp();
  FakePages& p = *pages_;
  // The expected order, compared by address: menu, the two panels, the five pages, and the costume
  // list last.
  const CWindow* order[] = {&control.menu, &p.detail,   &p.summary,  &p.pages[0],         &p.pages[1],
                            &p.pages[2],   &p.pages[3], &p.pages[4], &control.costumeList};
  // The five pages are kind 2 and everything else is kind 1. That is the split the layer check
  // below relies on.
  const int32_t kinds[] = {1, 1, 1, 2, 2, 2, 2, 2, 1};
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(control.children[i], order[i]) << i;
    EXPECT_EQ(control.childKind[i], kinds[i]) << i;
  }
  // Nine children fill slots 0..8, so slot 9 must still be empty.
  EXPECT_EQ(control.children[9], nullptr);
  EXPECT_EQ(control.inputChild, &control.menu);
  EXPECT_EQ(p.setUps, 1);
  EXPECT_EQ(p.detail.x, 437.0f);
  EXPECT_EQ(p.detail.width, 750.0f);
  EXPECT_EQ(p.summary.x, 991.0f);
  EXPECT_EQ(p.summary.width, 196.0f);
  EXPECT_EQ(p.summary.height, 456.0f);
  EXPECT_EQ(control.costumeList.x, 97.0f);
  EXPECT_EQ(control.costumeList.y, 136.0f);

  // The layer reaches the windows but passes over the info pages.
  control.SetLayer(3);
  EXPECT_EQ(control.menu.depth, 3);
  EXPECT_EQ(p.detail.depth, 3);
  EXPECT_EQ(control.costumeList.depth, 3);
  // The pages keep depth 0 although 3 was handed down: they are the children of kind 2.
  for (const FakePage& page : p.pages) EXPECT_EQ(page.depth, 0);

  // A second set-up adds nothing twice and keeps the set.
  control.SetUp();
  // Had the second set-up appended a child again, it would stand in slot 9.
  EXPECT_EQ(control.children[9], nullptr);
  control.TearDown();
  EXPECT_EQ(p.tearDowns, 1);
  // Tearing down empties the whole child array and the input child, so no pointer to a page or a
  // window stays behind in the control.
  for (const CWindow* child : control.children) EXPECT_EQ(child, nullptr);
  EXPECT_EQ(control.inputChild, nullptr);
}

TEST_F(PlayerInfoCtrlTest, TheSetIsGivenBackWithTheControl) {
  {
    // The inner scope ends the control's life before the check. No TearDown is called, so the
    // destructor alone has to give the set back.
    CDominyPlayerInfoCtrlWindow control;
    control.SetUp();
    EXPECT_EQ(control.pages, pages_);
  }
  EXPECT_EQ(destroyed_, pages_);
}

// The set goes back to the release of the services that made it, also when
// another set is in place by then (the shell's removal at shutdown).
TEST_F(PlayerInfoCtrlTest, TheSetGoesBackToTheServicesThatMadeIt) {
  {
    CDominyPlayerInfoCtrlWindow control;
    control.SetUp();
    // Swaps the services out while the control still lives. A control that looked up the release
    // only on its destruction would miss the hook, and destroyed_ would stay null.
    InstallRealmServices(nullptr);
  }
  EXPECT_EQ(destroyed_, pages_);
}

// Opening binds the detail to the player's officer (out-of-range officers
// leave it) and the help owner says whether a costume can be chosen.
TEST_F(PlayerInfoCtrlTest, OpeningShowsThePlayerAndClosingHidesIt) {
  struct Case {
    int32_t officer;
    int32_t bound;
    int32_t owner;
  };
  // The borders on both sides: 99 is the last officer with help owner 95 and 100 the first with
  // 17, while 2102 is the last bound as itself. For 2103 and -1 the detail is still bound once, to
  // -1.
  const Case cases[] = {{0, 0, 95}, {99, 99, 95}, {100, 100, 17}, {2102, 2102, 17}, {2103, -1, 17}, {-1, -1, 17}};
  for (const Case& c : cases) {
    CDominyPlayerInfoCtrlWindow control;
    SetPlayer(c.officer);
    // The fake set is shared by all cases, so the log is emptied to hold this opening alone.
    pages_->bound.clear();
    owners_.clear();
    Start(control);
    EXPECT_TRUE(control.menu.IsShown());
    EXPECT_EQ(focus_, &control.menu);
    // Comparing the whole list also proves that one opening binds exactly once.
    EXPECT_EQ(pages_->bound, std::vector<int32_t>{c.bound}) << c.officer;
    EXPECT_EQ(pages_->detail.showPart.kind, 6);
    EXPECT_EQ(pages_->summary.showPart.kind, 6);
    EXPECT_EQ(owners_, std::vector<int32_t>{c.owner}) << c.officer;

    control.Open(0, 0, 0);
    EXPECT_FALSE(control.menu.IsShown());  // the instant menu goes at once
    // The panels go from kind 6 to kind 19 on closing, while the menu is simply no longer shown.
    EXPECT_EQ(pages_->detail.showPart.kind, 19);
    EXPECT_EQ(pages_->summary.showPart.kind, 19);
    // Closing leaves owner 17 whatever the officer, also after an opening with 95.
    EXPECT_EQ(owners_.back(), 17);
  }
}

// Each item opens its page over the closed menu and panels; the page's
// return brings them back on the player.
TEST_F(PlayerInfoCtrlTest, EachItemOpensItsPageAndItsReturnGivesTheMenuBack) {
  struct Case {
    int32_t item;
    int32_t helpOwner;  // -1: the owner set by the opening stays
    bool pageFocused;
  };
  const Case cases[] = {{0, -1, false}, {1, -1, true}, {2, 321, false}, {3, 14, true}, {4, -1, false}};
  for (const Case& c : cases) {
    CDominyPlayerInfoCtrlWindow control;
    Start(control);
    // Emptied after the opening, so the lists hold just what the choice itself causes.
    owners_.clear();
    pages_->prepared.clear();
    pages_->bound.clear();
    FakePage& page = pages_->pages[c.item];
    page.opens.clear();

    Choose(control, c.item);
    ASSERT_EQ(page.opens.size(), 1u) << c.item;
    EXPECT_EQ(page.opens[0], (std::array<int32_t, 3>{1, 0, 0}));
    EXPECT_EQ(pages_->prepared, std::vector<int32_t>{c.item});
    // The chosen page becomes both the active child and the one that receives input, so the closed
    // menu gets no further presses.
    EXPECT_EQ(control.activeChild, &page);
    EXPECT_EQ(control.inputChild, &page);
    EXPECT_FALSE(control.menu.IsShown());
    EXPECT_EQ(pages_->detail.showPart.kind, 19);
    EXPECT_EQ(pages_->summary.showPart.kind, 19);
    EXPECT_EQ(strip_.hidden, 1);
    // The focus moves for items 1 and 3 alone. For the others the test asks no more than that the
    // page does not have it.
    EXPECT_EQ(focus_ == &page, c.pageFocused) << c.item;
    EXPECT_EQ(owners_, c.helpOwner < 0 ? std::vector<int32_t>{} : std::vector<int32_t>{c.helpOwner});

    // Plays the page reporting its own end. The control hooked this callback, and answers by
    // closing the page with Open(0, 0, 0).
    CallWindowCallback(&page);
    ASSERT_EQ(page.opens.size(), 2u);
    EXPECT_EQ(page.opens[1], (std::array<int32_t, 3>{0, 0, 0}));
    EXPECT_EQ(control.activeChild, nullptr);
    EXPECT_TRUE(control.menu.IsShown());
    EXPECT_EQ(focus_, &control.menu);
    EXPECT_EQ(control.inputChild, &control.menu);
    // The return binds the detail anew, once, to player 5.
    EXPECT_EQ(pages_->bound, std::vector<int32_t>{5});
    EXPECT_EQ(pages_->detail.showPart.kind, 6);
    EXPECT_EQ(pages_->summary.showPart.kind, 6);
    EXPECT_EQ(GetScreenGuide()->entry, 11);
    // Officer 5 is below 100, so the return sets the same owner as the opening did.
    EXPECT_EQ(owners_.back(), 95);
    EXPECT_EQ(strip_.hidden, 0);
    // A page's return stays inside the control and must not reach the owner as a cancel.
    EXPECT_EQ(cancelled_, 0);
  }
}

TEST_F(PlayerInfoCtrlTest, CancelOnTheMenuOnlyTellsTheOwner) {
  CDominyPlayerInfoCtrlWindow control;
  Start(control);
  Step(control, Cancel());
  EXPECT_EQ(cancelled_, 1);
  // The menu stays up after the cancel: closing the control is left to the owner that was told.
  EXPECT_TRUE(control.menu.IsShown());
  EXPECT_EQ(control.activeChild, nullptr);
}

TEST_F(PlayerInfoCtrlTest, TheCostumeButtonOpensTheCostumeListForOfficersUnder100) {
  CDominyPlayerInfoCtrlWindow control;
  Start(control);
  owners_.clear();
  Step(control, kButton20);
  EXPECT_TRUE(control.costumeList.IsShown());
  EXPECT_EQ(control.costumeList.showPart.kind, 5);
  EXPECT_EQ(focus_, &control.costumeList);
  EXPECT_EQ(control.inputChild, &control.costumeList);
  EXPECT_EQ(control.costumeList.officer, 5);
  EXPECT_EQ(GetCostumeListSubject(), 5) << "the costume names follow the player";
  EXPECT_EQ(scene_.previewResets, 1);
  // Opening the list sends the word 0 and its return sends 150, so the two calls form a pair.
  EXPECT_EQ(scene_.sceneWords, std::vector<int32_t>{0});
  EXPECT_FALSE(control.menu.IsShown());
  EXPECT_EQ(pages_->detail.showPart.kind, 19);
  EXPECT_EQ(strip_.hidden, 1);
  EXPECT_EQ(owners_, std::vector<int32_t>{17});

  pages_->bound.clear();
  // Plays the list reporting its end. The control then deletes the preview actor, closes the list
  // and puts the menu and the panels back.
  CallWindowCallback(&control.costumeList);
  EXPECT_EQ(scene_.previewDeletes, 1);
  EXPECT_EQ(scene_.sceneWords, (std::vector<int32_t>{0, 150}));
  EXPECT_EQ(control.costumeList.showPart.kind, 18);
  EXPECT_TRUE(control.menu.IsShown());
  EXPECT_EQ(focus_, &control.menu);
  EXPECT_EQ(pages_->bound, std::vector<int32_t>{5});
  EXPECT_EQ(pages_->detail.showPart.kind, 6);
  EXPECT_EQ(GetScreenGuide()->entry, 11);
  EXPECT_EQ(owners_.back(), 95);
  EXPECT_EQ(strip_.hidden, 0);
}

TEST_F(PlayerInfoCtrlTest, OfficersFrom100OnHaveNoCostumeButton) {
  // 100 is the first officer without the button, so the press must leave the list, the scene and
  // the help owner untouched.
  SetPlayer(100);
  CDominyPlayerInfoCtrlWindow control;
  Start(control);
  owners_.clear();
  Step(control, kButton20);
  EXPECT_FALSE(control.costumeList.IsShown());
  EXPECT_TRUE(control.menu.IsShown());
  EXPECT_EQ(scene_.previewResets, 0);
  EXPECT_TRUE(owners_.empty());
}

// Without the info menu's pages the menu and the costume list still run;
// an item opens nothing and leaves the menu up.
TEST_F(PlayerInfoCtrlTest, WithoutPagesTheMenuStillRuns) {
  // Replaced before Start, because the control asks for the set during its set-up.
  realm_->createPlayerInfoPages = []() -> IPlayerInfoPages* { return nullptr; };
  CDominyPlayerInfoCtrlWindow control;
  Start(control);
  EXPECT_EQ(control.children[0], &control.menu);
  // With no pages the costume list moves up to slot 1, so the child array has no gap where the
  // panels and pages would be.
  EXPECT_EQ(control.children[1], &control.costumeList);
  EXPECT_EQ(control.children[2], nullptr);
  // Item 1 has no page behind it, so the choice is dropped and the menu keeps running.
  Choose(control, 1);
  EXPECT_TRUE(control.menu.IsShown());
  EXPECT_EQ(control.activeChild, nullptr);
  Step(control, kButton20);
  EXPECT_TRUE(control.costumeList.IsShown());
  CallWindowCallback(&control.costumeList);
  EXPECT_TRUE(control.menu.IsShown());
  control.Open(0, 0, 0);
  control.TearDown();
  // The fixture's set was never handed over, so closing and tearing down must not reach it.
  EXPECT_EQ(pages_->tearDowns, 0);
}

}  // namespace
