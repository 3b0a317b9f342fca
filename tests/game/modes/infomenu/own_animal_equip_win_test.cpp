// The animal page: the list's order, the ridden animal, the buttons on an
// empty list and on entries with and without abilities, the new flags
// cleared by leaving an entry or cancelling, and the way back from the
// ability window and the list.

#include "game/modes/infomenu/own_animal_equip_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/growth_record.h"
#include "game/data/state/info_menu_shared.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/list_element.h"
#include "game/ui/pad_event.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// Tests the rules for owned animals, meaning their order and which abilities count, and then the
// page built on them. The page holds a list window, which in turn holds the detail panel and the
// ability window, and the fixture opens it for officer 7 on pad 0. Key presses go straight to a
// window's Input, while opening, suspending and resuming advance through the page's Update.
// Leaving the page is seen as a call back that raises returns_, with closeAll telling a step back
// from leaving the whole menu.
constexpr uint32_t kAnimalDecide = 0x8000;
constexpr uint32_t kAnimalCancel = 0x4000;
constexpr uint32_t kAnimalAbilityButton = 0x100000;
constexpr uint32_t kAnimalNoticeButton = 0x800000;
constexpr int32_t kAnimalOfficer = 7;

// Global because the sound callback captures nothing. SetUp clears it, so each test sees only its
// own sounds.
std::vector<int32_t> g_animalSounds;

// The abilities are numbered 0, 10, 20, 30 and so on. Only values below 35 count, so the first
// four are real abilities and a fifth, 40, would not be counted; callers here ask for two at most.
// Slots that aren't filled keep their default, which doesn't count either.
OwnedAnimalEntry Entry(int32_t type, int32_t animal, int32_t abilities, bool isNew = false) {
  OwnedAnimalEntry entry;
  entry.type = static_cast<uint16_t>(type);
  entry.animal = animal;
  for (int32_t n = 0; n < abilities; ++n) entry.abilities[n] = static_cast<uint8_t>(n * 10);
  entry.flags = isNew ? kOwnedAnimalNew : 0;
  return entry;
}

TEST(OwnedAnimals, TheListOrdersByTypeThenIndexWithNoneFirst) {
  struct Case {
    const char* name;
    OwnedAnimalEntry a, b;
    bool bFirst;
  };
  // True means that the second entry belongs before the first. Type 300 is past the limit and
  // sorts as none, so it goes ahead of even type 0; index 95 goes ahead of index 0 in the same
  // way. Equal entries give false, so neither is moved past the other.
  const Case cases[] = {
      {"lower type first", Entry(5, 1, 0), Entry(3, 9, 0), true},
      {"higher type after", Entry(3, 9, 0), Entry(5, 1, 0), false},
      {"same type, lower index first", Entry(4, 8, 0), Entry(4, 2, 0), true},
      {"equal entries keep their order", Entry(4, 2, 0), Entry(4, 2, 0), false},
      {"a type of 280 or more counts as none", Entry(0, 0, 0), Entry(300, 0, 0), true},
      {"an index past 89 counts as none", Entry(4, 0, 0), Entry(4, 95, 0), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareOwnedAnimals(&c.a, &c.b), c.bFirst) << c.name;
  }
  EXPECT_FALSE(CompareOwnedAnimals(nullptr, &cases[0].a));
}

TEST(OwnedAnimals, AbilitiesCountOnlyBytesBelow35) {
  OwnedAnimalEntry entry = Entry(1, 3, 0);
  EXPECT_EQ(CountAnimalAbilities(entry), 0);
  EXPECT_FALSE(HasAnimalAbilities(entry));
  // The counted ability sits in slot 2 with nothing in the slots before it, so counting must not
  // stop at the first empty one. 34 is the highest value that counts.
  entry.abilities[2] = 34;
  entry.abilities[3] = 200;
  EXPECT_EQ(CountAnimalAbilities(entry), 1);
  EXPECT_TRUE(HasAnimalAbilities(entry));
  // 90 is the first index past the last animal, 89. The ability byte is still there, yet the entry
  // no longer has abilities to show.
  entry.animal = 90;
  EXPECT_FALSE(HasAnimalAbilities(entry)) << "no animal index, no ability window";
}

class AnimalPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    ASSERT_TRUE(CreateTextArena());
    ASSERT_TRUE(Create2DDrawList());
    pool_.resize(kInfoMenuSharedStart + 128);
    SetListElementPool(pool_.data(), static_cast<uint32_t>(pool_.size()));
    g_animalSounds.clear();
    services_->playSystemSe = [](int32_t id, float) { g_animalSounds.push_back(id); };
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    SetButtonMasks(pads_, kAnimalDecide, kAnimalCancel);
    GetBattleRequest()->playerOfficer[0] = kAnimalOfficer;
    SetWindowCallback(&page_, &returns_, [](void* count) { ++*static_cast<int32_t*>(count); });
    page_.SetUp();
    page_.pad = 0;
    // The second argument opens the page at once, without its opening steps, so a test finds it in
    // the open state without a single Update.
    page_.Open(1, 1, 0);
    SetPartWindowShown(&page_.listWin, true);
  }
  void TearDown() override {
    // The battle request is global, so the officer is taken out again for whatever runs next.
    GetBattleRequest()->playerOfficer[0] = -1;
    DestroyPadStateBlock();
    // Takes the pool away from the lists before the vector behind it is destroyed with the
    // fixture.
    SetListElementPool(nullptr, 0);
    DestroyDrawList();
    ReleaseTextArena();
    ReleaseGameState();
  }
  // Sets all three words, so the key counts as fresh, held and repeating at once, and calls the
  // list window directly without stepping the page. Clearing them afterwards keeps the key from
  // reaching a later call.
  void Press(uint32_t pressed) {
    pads_->pads[0].pressed = pads_->pads[0].repeat = pads_->pads[0].held = pressed;
    page_.listWin.Input();
    pads_->pads[0].pressed = pads_->pads[0].repeat = pads_->pads[0].held = 0;
  }
  // The list keeps the pointer and not a copy, so the entry must outlive its use, and changes made
  // to it later are seen by the window. AfterUpdate then brings the window in line with the new
  // entry.
  void Add(OwnedAnimalEntry* entry) {
    ASSERT_TRUE(page_.listWin.list.AddEntry(entry));
    page_.listWin.AfterUpdate();
  }
  // Writes the live growth word that GetPadMountedAnimal reads back. The officer must have a
  // growth record, which 7 has.
  static void SetMount(int32_t officer, int32_t mount) {
    SetGrowthLiveField(GetGrowthLiveBlock(GetGrowthRecord(GetGrowthTable(), officer)), GROWTH_LIVE_WORD14, mount);
  }

  ScopedProgramHeap heap_{32u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  std::vector<CListElement> pool_;
  PadStateBlock* pads_ = nullptr;
  COwnAnimalEquipWin page_;
  int32_t returns_ = 0;
};

TEST_F(AnimalPageTest, AnEmptyListRefusesDecideAndAbilitiesAndIgnoresTheNotice) {
  EXPECT_EQ(page_.menuState, kSubMenuOpen);
  Press(kAnimalDecide);
  Press(kAnimalAbilityButton);
  Press(kAnimalNoticeButton);
  // Three presses but two sounds: decide and the ability button are refused aloud, while the
  // notice button does nothing at all.
  EXPECT_EQ(g_animalSounds, (std::vector<int32_t>{kUiSeRefused, kUiSeRefused}));
}

TEST_F(AnimalPageTest, OnlyAnEntryWithAnAbilityOpensTheAbilityWindow) {
  OwnedAnimalEntry without = Entry(2, 4, 0);
  Add(&without);
  Press(kAnimalDecide);
  EXPECT_TRUE(g_animalSounds.empty()) << "a decide on an entry with an officer record changes nothing";
  Press(kAnimalAbilityButton);
  EXPECT_EQ(g_animalSounds, std::vector<int32_t>{kUiSeRefused});
  EXPECT_FALSE(IsPartWindowShown(&page_.listWin.abilityWin));

  // Changed in place after it was added, which is enough to make the same button open the window.
  // The ability is in slot 1 with slot 0 left empty.
  without.abilities[1] = 3;
  g_animalSounds.clear();
  Press(kAnimalAbilityButton);
  EXPECT_EQ(g_animalSounds, std::vector<int32_t>{kUiSeDecide});
  EXPECT_EQ(page_.listWin.abilityWin.state, kWindowOpening);
  EXPECT_EQ(page_.listWin.abilityWin.animal, 4);
  EXPECT_EQ(page_.listWin.detail.state, kAnimalDetailDimming);

  // Cancel in the ability window brings the list back, undimmed.
  SetPartWindowShown(&page_.listWin.abilityWin, true);
  page_.listWin.abilityWin.pad = 0;
  // Press would send the key to the list window, so the pad is written by hand and the ability
  // window's own Input is called.
  pads_->pads[0].pressed = kAnimalCancel;
  EXPECT_TRUE(page_.listWin.abilityWin.Input());
  EXPECT_EQ(page_.listWin.abilityWin.state, kWindowClosing);
  EXPECT_EQ(page_.listWin.detail.state, kAnimalDetailBrightening);
  EXPECT_EQ(returns_, 0);
  EXPECT_EQ(page_.menuState, kSubMenuOpen);
}

TEST_F(AnimalPageTest, LeavingOrCancellingAnEntryClearsItsNewFlag) {
  OwnedAnimalEntry first = Entry(1, 0, 1, true);
  OwnedAnimalEntry second = Entry(2, 1, 1, true);
  Add(&first);
  Add(&second);
  ASSERT_EQ(page_.listWin.CurrentEntry(), &first);
  // This bit moves the cursor down one entry. Leaving the first entry clears its flag, while the
  // second stays new although the cursor is now on it.
  Press(0x40);
  ASSERT_EQ(page_.listWin.CurrentEntry(), &second);
  EXPECT_EQ(first.flags & kOwnedAnimalNew, 0);
  EXPECT_NE(second.flags & kOwnedAnimalNew, 0);
  // Cancel leaves the current entry as well, so its flag is cleared before the page reports back.
  // closeAll stays 0, as this is only a step back.
  Press(kAnimalCancel);
  EXPECT_EQ(second.flags & kOwnedAnimalNew, 0);
  EXPECT_EQ(returns_, 1) << "the page reports back to the officer command";
  EXPECT_EQ(page_.menuState, kSubMenuClosing);
  EXPECT_EQ(page_.closeAll, 0);
}

TEST_F(AnimalPageTest, ThePauseButtonAsksToLeaveTheWholeMenuUnlessGuarded) {
  // With the guard up the button is ignored in silence. The single cancel sound at the end
  // therefore belongs to the second press.
  page_.listWin.closeGuard = 1;
  Press(0x8);
  EXPECT_EQ(returns_, 0);
  page_.listWin.closeGuard = 0;
  Press(0x8);
  EXPECT_EQ(returns_, 1);
  EXPECT_EQ(page_.closeAll, 1);
  EXPECT_EQ(g_animalSounds, std::vector<int32_t>{kUiSeCancel});
}

TEST_F(AnimalPageTest, LeavingTheMenuFromTheAbilityWindowClosesItWithThePage) {
  OwnedAnimalEntry entry = Entry(2, 4, 2);
  Add(&entry);
  Press(kAnimalAbilityButton);
  SetPartWindowShown(&page_.listWin.abilityWin, true);
  pads_->pads[0].pressed = 0x8;
  EXPECT_TRUE(page_.listWin.abilityWin.Input());
  EXPECT_EQ(returns_, 1);
  EXPECT_EQ(page_.closeAll, 1);
  // The officer command then closes the page at once; the next opening
  // must not find the ability window still up.
  page_.Open(0, 1, 0);
  EXPECT_FALSE(IsPartWindowShown(&page_.listWin.abilityWin));
  page_.Open(1, 1, 0);
  EXPECT_FALSE(IsPartWindowShown(&page_.listWin.abilityWin));
}

TEST_F(AnimalPageTest, OnlyOfficersWithAGrowthRecordRideAnAnimal) {
  SetMount(kAnimalOfficer, 12);
  EXPECT_EQ(GetPadMountedAnimal(0), 12);
  EXPECT_EQ(GetPadMountedAnimal(1), -1);
  EXPECT_EQ(GetPadMountedAnimal(3), -1);
  GetBattleRequest()->playerOfficer[0] = 150;
  EXPECT_EQ(GetPadMountedAnimal(0), -1) << "an officer above 99 never rides";

  OwnedAnimalEntry ridden = Entry(3, 12, 1);
  OwnedAnimalLinePrims prims;
  // Officer 150 gives -1 as the ridden animal, so nothing matches and the mark stays hidden. Once
  // officer 7 is back the call gives 12, equal to the entry's animal, and the mark is shown.
  DrawOwnedAnimalLine(&prims, Point2D{100.0f, 100.0f}, &ridden, false, GetPadMountedAnimal(0), 0, 0);
  EXPECT_TRUE(prims.equipped.IsHidden());
  GetBattleRequest()->playerOfficer[0] = kAnimalOfficer;
  DrawOwnedAnimalLine(&prims, Point2D{100.0f, 100.0f}, &ridden, false, GetPadMountedAnimal(0), 0, 0);
  EXPECT_FALSE(prims.equipped.IsHidden());
  EXPECT_TRUE(prims.newMark.IsHidden());
}

TEST_F(AnimalPageTest, ThePageRunsItsListWindowWithItself) {
  // The officer command steps and draws the page alone: the list
  // window's opening must end through the page.
  page_.Open(0, 1, 0);
  page_.Open(1, 0, 0);
  ASSERT_EQ(page_.listWin.state, kWindowOpening);
  // Only the page is stepped; twelve rounds are enough for the page, its list window and the
  // detail panel all to arrive at open.
  for (int32_t n = 0; n < 12; ++n) {
    page_.Update();
    page_.Draw();
  }
  EXPECT_EQ(page_.menuState, kSubMenuOpen);
  EXPECT_EQ(page_.listWin.state, kWindowOpen);
  EXPECT_EQ(page_.listWin.detail.state, kAnimalDetailOpen);
}

TEST_F(AnimalPageTest, SuspendAndResumeRunTheirTicks) {
  page_.Reset(1, 0);
  EXPECT_EQ(page_.menuState, kAnimalPageSuspending);
  for (int32_t n = 0; n < 12; ++n) page_.Update();
  EXPECT_EQ(page_.menuState, kAnimalPageSuspended);
  // Asking again for a state already reached or under way must not start its steps over.
  page_.Reset(1, 0);
  EXPECT_EQ(page_.menuState, kAnimalPageSuspended) << "already suspended";
  page_.Reset(0, 0);
  EXPECT_EQ(page_.menuState, kAnimalPageResuming);
  page_.Reset(0, 1);
  EXPECT_EQ(page_.menuState, kAnimalPageResuming) << "already resuming";
  // Closing at once works even halfway through resuming and takes the list window down too.
  page_.Open(0, 1, 0);
  EXPECT_EQ(page_.menuState, kSubMenuClosed);
  EXPECT_FALSE(IsPartWindowShown(&page_.listWin)) << "the list closes with the page";
}

}  // namespace
