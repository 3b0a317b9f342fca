// The item equipment page: the place selector's cursor and gates, what the
// list offers for a place and where its cursor starts, equipping, browsing
// without changes, removing, the status panel's animal, the owner's close,
// the page doing nothing between screens, and the name the status panel
// gives an edit animal.

#include "game/modes/infomenu/item_equip_win.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/app/edit_table.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/data/state/animal_record.h"
#include "game/data/state/edit_design_records.h"
#include "game/data/state/edit_work_block_hook.h"
#include "game/data/state/equip_item_record.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/state_services.h"
#include "game/ui/draw_list_2d.h"
#include "game/ui/shared_ui_records.h"
#include "game/ui/text_arena.h"
#include "game/ui/ui_services.h"
#include "tests/game/app/edit_work_fixture.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace {

// Either of these bits in flagsA lets the player change the equipment; without them the page can
// only be looked at.
constexpr uint32_t kPreparation = 0x80;
constexpr uint32_t kRealmScreen = 0x1000;
// Event codes passed to the selector and list handlers. The tests send them directly where the pad
// itself does not matter.
constexpr int32_t kDecide = 1;
constexpr int32_t kCancel = 2;
constexpr int32_t kRemove = 3;
constexpr int32_t kDown = 14;
constexpr int32_t kPageDown = 16;

// Sets flagsA alone and zeroes the other flag word and the pending set and clear requests, so that
// nothing left from an earlier test can alter the mode.
void SetEquipModeFlags(uint32_t a) {
  GameModeState* s = GetGameModeState();
  for (auto* word : {&s->flagsB, &s->setRequestA, &s->setRequestB, &s->clearRequestA, &s->clearRequestB}) {
    word->store(0);
  }
  s->flagsA.store(a);
}

// A screen that does nothing and is not done by itself. The fixture installs it as the current
// frame, because the page ignores events while no screen is running.
class ItemEquipScreen : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

// The places run from 0 to 6. A held direction stops at either end and reports no move, while a
// fresh press wraps: up from 0 goes to 6, down from 6 goes to 0.
TEST(EquipItemSelectWindow, TheCursorWrapsOnlyOnAFreshPress) {
  struct Case {
    int32_t from;
    bool up;
    bool fresh;
    int32_t to;
    bool moved;
  };
  const Case cases[] = {
      {3, true, false, 2, true},  {0, true, false, 0, false}, {0, true, true, 6, true},
      {5, false, false, 6, true}, {6, false, false, 6, false}, {6, false, true, 0, true},
  };
  CEquipItemSelectWindow win;
  EXPECT_EQ(win.cursor, 0) << "a new page starts on the support-animal place";
  for (const Case& c : cases) {
    win.cursor = c.from;
    EXPECT_EQ(c.up ? win.OnUp(c.fresh) : win.OnDown(c.fresh), c.moved) << c.from;
    EXPECT_EQ(win.cursor, c.to) << c.from;
  }
}

// Flag 0x40 stands for a mode that is neither of the two, and it must not open the gate. Cancel
// works in every case, so the page can be left even when nothing may be changed.
TEST(EquipItemSelectWindow, DecideAndRemoveNeedThePreparationOrTheRealmScreen) {
  struct Case {
    uint32_t flags;
    bool changeable;
  };
  CEquipItemSelectWindow win;
  for (const Case& c : {Case{0, false}, Case{0x40, false}, Case{kPreparation, true}, Case{kRealmScreen, true}}) {
    SetEquipModeFlags(c.flags);
    EXPECT_EQ(win.OnDecide(), c.changeable) << c.flags;
    EXPECT_EQ(win.OnPadBit20(true), c.changeable) << c.flags;
    EXPECT_FALSE(win.OnPadBit20(false)) << "removal never repeats: " << c.flags;
    EXPECT_TRUE(win.OnCancel());
  }
  SetEquipModeFlags(0);
}

// Builds the game state, an empty equipment table and a running screen around the page, which is
// opened for pad 1. heap_ is the first member, so it is created before the others and destroyed
// after them.
class ItemEquipWinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    if (GetRealmPlayerRecord() == nullptr) {
      ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
    }
    // The record may survive from an earlier use, so it is reset even when it was not created
    // here.
    InitRealmPlayerRecord(GetRealmPlayerRecord());
    *Progress() = GameProgressCopy{};
    for (EquipItemRecord& r : GetEquipItemTable()->records) r = EquipItemRecord{};
    ASSERT_TRUE(CreateScreenGuide());
    uiServices_->currentFocusSlot = &GetCurrentFrameFocusSlot;
    GetGameSystem()->currentFrame.store(&screen_);
    SetEquipModeFlags(kPreparation);
    SetWindowCallback(&page_, &closes_, [](void* count) { ++*static_cast<int32_t*>(count); });
    page_.SetUp();
    // Equipping is switched on explicitly; a test that wants a list for browsing sets this back to
    // 0.
    page_.control.equipEnabled = 1;
    page_.pad = 1;
  }
  void TearDown() override {
    SetEquipModeFlags(0);
    // The current frame points at screen_, a member of this fixture, so it is cleared before that
    // object goes away.
    GetGameSystem()->currentFrame.store(nullptr);
    DestroyScreenGuide();
    ReleaseGameState();
  }

  static GameProgressCopy* Progress() { return SelectProgressCopy(GetGameProgressData(), false); }
  // An owned item; `animal` makes it a support animal of that type.
  static void Own(int32_t item, int32_t animal = -1) {
    EquipItemRecord* r = GetTable128Entry(GetEquipItemTable(), item);
    // The record has to name its own ownership bit: an index that is out of range keeps the item
    // off the list even when the bit is set.
    r->index = item;
    if (animal >= 0) {
      // Flag 0 marks a support animal, and valueA then holds its animal type. This is what
      // separates the items of place 0 from the ordinary ones.
      SetEquipItemFlag(r, 0, true);
      r->valueA = static_cast<uint16_t>(animal);
    }
    SetProgressFlag(Progress(), PROGRESS_SET_EQUIP_ITEM, item);
  }
  CEquipItemControlWindow& Control() { return page_.control; }
  // Returns the item ids in line order, read from the list's own sequence.
  std::vector<int32_t> Listed() {
    std::vector<int32_t> items;
    const CUiListBase* data = Control().list.Data();
    for (int32_t i = 0; i < data->count; ++i) items.push_back(data->sequence[i]);
    return items;
  }
  // Puts the cursor on the place and sends the decide event straight to the handler, which builds
  // the list for that place and gives it the focus.
  void ChoosePlace(int32_t place) {
    Control().select.cursor = place;
    CEquipItemControlWindow::OnEquipItemSelectEvent(&Control(), kDecide);
  }
  // Goes around the list's own input, including its refusal of greyed lines, so the handler's
  // checks can be tested by themselves.
  void ListEvent(int32_t code) { CEquipItemControlWindow::OnEquipItemListEvent(&Control(), code); }

  ScopedProgramHeap heap_{48u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> uiServices_;
  ItemEquipScreen screen_;
  CItemEquipWin page_;
  int32_t closes_ = 0;
};

// Items 9, 3 and 120 are given out of order to show that the list sorts by id. Place 3 takes
// ordinary items and place 0 support animals, so neither list shows the other's kind.
TEST_F(ItemEquipWinTest, EachPlaceListsOnlyItsOwnedKindInIdOrder) {
  for (int32_t item : {9, 3, 120}) Own(item);
  Own(40, 12);
  Own(44, 13);
  GetTable128Entry(GetEquipItemTable(), 5)->index = 5;  // an ordinary item nobody owns
  // An owned bit whose record names no ownership bit never counts.
  Own(7);
  GetTable128Entry(GetEquipItemTable(), 7)->index = 128;
  page_.Open(1, 0, 1);
  ChoosePlace(3);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{3, 9, 120}));
  // Cancel closes the list and returns the focus to the selector before another place is chosen.
  ListEvent(kCancel);
  ChoosePlace(0);
  EXPECT_EQ(Listed(), (std::vector<int32_t>{40, 44}));
}

// Item 9 is worn in place 2 and stays visible in the list for place 5, but greyed. The cursor may
// rest on it; only the decide is refused.
TEST_F(ItemEquipWinTest, AnItemInOnePlaceIsGreyedAndCannotGoIntoASecond) {
  for (int32_t item : {3, 9}) Own(item);
  SetEquippedItem(2, 9);
  page_.Open(1, 0, 1);
  ChoosePlace(5);
  EXPECT_EQ(Control().ListItem(), 3) << "an empty place starts the list on its first line";
  EXPECT_FALSE(Control().list.IsDecideRefused());
  ASSERT_TRUE(Control().list.OnDown(true));
  // The list is stepped once after the move, before the line under the cursor is read.
  UiListBase::StepScroll(Control().list.Data());
  ASSERT_EQ(Control().ListItem(), 9);
  EXPECT_TRUE(Control().list.IsDecideRefused()) << "the list base refuses a greyed line (event 0)";
  EXPECT_EQ(GetEquippedItem(5), -1);
}

// Place 4 holds item 12, the third line, so the cursor starts there. Place 1 names item 50, which
// is not in the list, so the start falls back to the first line.
TEST_F(ItemEquipWinTest, TheListStartsOnThePlacesItemOrOnTheFirstLine) {
  for (int32_t item : {3, 9, 12}) Own(item);
  SetEquippedItem(4, 12);
  SetEquippedItem(1, 50);  // no longer owned
  page_.Open(1, 0, 1);
  ChoosePlace(4);
  EXPECT_EQ(Control().ListItem(), 12);
  EXPECT_EQ(Control().listExplain.item, 12);
  ListEvent(kCancel);
  ChoosePlace(1);
  EXPECT_EQ(Control().ListItem(), 3);
  EXPECT_EQ(Control().list.Data()->top, 0);
}

// Place 0 is stored in the record's idByte and places 1 to 6 in byteList, one index lower, so
// place 6 lands in byteList[5]. After a decide the list gives the focus back and the selector's
// cursor becomes active again.
TEST_F(ItemEquipWinTest, DecidingEquipsAndGivesTheSelectorTheFocusBack) {
  Own(3);
  Own(40, 12);
  page_.Open(1, 0, 1);
  EXPECT_EQ(Control().inputChild, &Control().select);
  ChoosePlace(6);
  EXPECT_EQ(Control().inputChild, &Control().list);
  EXPECT_EQ(Control().select.cursorActive, 0);
  ListEvent(kDecide);
  EXPECT_EQ(GetEquippedItem(6), 3);
  EXPECT_EQ(GetRealmPlayerRecord()->byteList[5], 3);
  EXPECT_EQ(Control().explain.item, 3);
  EXPECT_EQ(Control().inputChild, &Control().select);
  EXPECT_EQ(Control().select.cursorActive, 1);
  ChoosePlace(0);
  ListEvent(kDecide);
  EXPECT_EQ(GetRealmPlayerRecord()->idByte, 40);
}

// The list is built when a place is chosen, so its lines can be out of date by the time of the
// decide. The handler therefore checks ownership, wearing and an empty line once more.
TEST_F(ItemEquipWinTest, ADecideThatSlipsPastTheListNeverEquipsWhatCannotBeWorn) {
  Own(3);
  Own(9);
  SetEquippedItem(2, 9);
  SetEquippedItem(4, 3);
  page_.Open(1, 0, 1);

  // The item under the cursor was given up after the list was built.
  ChoosePlace(5);
  ASSERT_EQ(Control().ListItem(), 3);
  // The item is also taken out of place 4, so that the refusal can only come from the lost
  // ownership and not from being worn already.
  SetEquippedItem(4, -1);
  SetProgressFlag(Progress(), PROGRESS_SET_EQUIP_ITEM, 3, false);
  ListEvent(kDecide);
  EXPECT_EQ(GetEquippedItem(5), -1);
  EXPECT_EQ(Control().inputChild, &Control().list) << "a refused decide leaves the list up";
  ListEvent(kCancel);

  // Already in place 2: not a second time.
  ChoosePlace(5);
  // Item 3 is no longer owned, so the rebuilt list holds 9 alone and starts on it.
  ASSERT_EQ(Control().ListItem(), 9);
  ListEvent(kDecide);
  EXPECT_EQ(GetEquippedItem(5), -1);
  EXPECT_EQ(GetEquippedItem(2), 9);
  ListEvent(kCancel);

  // An empty list must not empty the place it was opened from.
  SetEquippedItem(0, 3);  // an ordinary item left in the animal place
  ChoosePlace(0);
  // No support animal is owned, so there is no line and the item reads -1. Writing that value
  // would clear the place, since -1 is how a place is emptied.
  ASSERT_EQ(Control().ListItem(), -1);
  ListEvent(kDecide);
  EXPECT_EQ(GetEquippedItem(0), 3);
}

// With equipEnabled at 0 a decide changes nothing and the list stays open.
TEST_F(ItemEquipWinTest, WithoutTheEquipFlagTheListOnlyBrowses) {
  Own(3);
  Control().equipEnabled = 0;
  page_.Open(1, 0, 1);
  ChoosePlace(2);
  ListEvent(kDecide);
  EXPECT_EQ(GetEquippedItem(2), -1);
  EXPECT_EQ(Control().inputChild, &Control().list) << "the list keeps the focus";
  // Removal in the selector does not depend on the flag.
  ListEvent(kCancel);
  SetEquippedItem(2, 3);
  CEquipItemControlWindow::OnEquipItemSelectEvent(&Control(), kRemove);
  EXPECT_EQ(GetEquippedItem(2), -1);
}

TEST_F(ItemEquipWinTest, RemovingEmptiesThePlaceTheExplanationAndTheAnimal) {
  Own(40, 12);
  SetEquippedItem(0, 40);
  page_.Open(1, 0, 1);
  EXPECT_EQ(Control().explain.item, 40);
  EXPECT_EQ(Control().status.animalType, 12);
  CEquipItemControlWindow::OnEquipItemSelectEvent(&Control(), kRemove);
  // An empty place is stored as -1, which is 255 in a byte. The cast makes the comparison
  // independent of the field's sign.
  EXPECT_EQ(static_cast<uint8_t>(GetRealmPlayerRecord()->idByte), 255);
  EXPECT_EQ(Control().explain.item, -1);
  EXPECT_EQ(Control().status.animalType, -1) << "the panel shows no animal for an empty place";
}

// The panel shows the type of the animal in question: item 44 gives 13 and item 40 gives 12. It
// follows the list cursor while place 0 is being chosen for, returns to the equipped animal on
// cancel, and is hidden on the other places.
TEST_F(ItemEquipWinTest, TheStatusPanelFollowsTheSupportAnimalPlaceOnly) {
  Own(3);
  Own(40, 12);
  Own(44, 13);
  SetEquippedItem(0, 44);
  page_.Open(1, 0, 1);
  EXPECT_EQ(Control().status.animalType, 13);
  EXPECT_EQ(Control().status.hidden, 0);
  ASSERT_TRUE(Control().select.OnDown(true));
  CEquipItemControlWindow::OnEquipItemSelectEvent(&Control(), kDown);
  EXPECT_EQ(Control().explain.item, -1);
  EXPECT_EQ(Control().status.hidden, 1);
  ChoosePlace(0);
  EXPECT_EQ(Control().ListItem(), 44);
  EXPECT_EQ(Control().status.animalType, 13);
  ASSERT_TRUE(Control().list.OnUp(true));
  UiListBase::StepScroll(Control().list.Data());
  // Code 13 is the upward move, next to kDown at 14. OnUp moves only the list, and this event
  // brings the explanation and the animal up to date.
  ListEvent(13);
  EXPECT_EQ(Control().listExplain.item, 40);
  EXPECT_EQ(Control().status.animalType, 12);
  ListEvent(kCancel);
  EXPECT_EQ(Control().status.animalType, 13) << "cancel goes back to the equipped animal";
  ChoosePlace(2);
  ListEvent(kPageDown);
  EXPECT_EQ(Control().status.animalType, -1);
}

// The last argument of Open is the pad: with 1, the selector and the list listen to pad 1 and the
// selector ignores pad 0. Unlike the mission command, this page is open straight after the call
// even without the immediate argument.
TEST_F(ItemEquipWinTest, OpeningHandsThePadOverAndCancelReachesTheOwner) {
  page_.Open(1, 0, 1);
  EXPECT_EQ(page_.menuState, kSubMenuOpen);
  EXPECT_EQ(Control().select.padEnabled[0], 0);
  EXPECT_EQ(Control().select.padEnabled[1], 1);
  EXPECT_EQ(Control().list.padEnabled[1], 1);
  EXPECT_TRUE(Control().select.IsShown());
  EXPECT_EQ(Control().select.x, 97.0f);
  EXPECT_EQ(Control().explain.x, 480.0f);
  EXPECT_EQ(Control().status.x, 957.0f);
  // Cancel in the selector only calls the owner back; the page is closed by the owner's own Open
  // call, as below.
  CEquipItemControlWindow::OnEquipItemSelectEvent(&Control(), kCancel);
  EXPECT_EQ(closes_, 1);
  page_.Open(0, 0, 1);
  EXPECT_EQ(page_.menuState, kSubMenuClosed);
  Control().select.cursor = 4;
  page_.Open(1, 0, 1);
  EXPECT_EQ(Control().select.cursor, 4) << "the cursor is kept between openings";
}

// Here the presses go through Input instead of the handlers. The first decide on pad 1 opens the
// list, and the same button pressed again equips its item, because the focus has moved in between.
TEST_F(ItemEquipWinTest, OnlyTheOpeningPadDrivesTheFocusedWindow) {
  Own(3);
  ASSERT_NE(CreatePadStateBlock(), nullptr);
  PadStateBlock* pads = GetPadStateBlock();
  const auto press = [&](int32_t pad, uint32_t bits) {
    pads->pads[pad].pressed = bits;
    const bool taken = Control().Input();
    pads->pads[pad].pressed = 0;
    return taken;
  };
  page_.Open(1, 1, 1);
  Control().select.cursor = 2;
  EXPECT_FALSE(press(0, GetButtonMaskA(pads))) << "the page's pad is 1";
  EXPECT_EQ(Control().inputChild, &Control().select);
  EXPECT_TRUE(press(1, GetButtonMaskA(pads)));
  ASSERT_EQ(Control().inputChild, &Control().list);
  EXPECT_FALSE(Control().select.Input()) << "the chosen place's selector takes no input";
  EXPECT_TRUE(press(1, GetButtonMaskA(pads)));
  EXPECT_EQ(GetEquippedItem(2), 3);
  EXPECT_EQ(Control().inputChild, &Control().select);
  DestroyPadStateBlock();
}

// Choosing a place makes the selector inactive, and closing at once skips the cancel that would
// wake it. Reopening must therefore reset both the focus and cursorActive.
TEST_F(ItemEquipWinTest, ClosingFromTheListReopensOnAWorkingSelector) {
  Own(3);
  page_.Open(1, 0, 1);
  ChoosePlace(2);
  ASSERT_EQ(Control().inputChild, &Control().list);
  // The owner closes the page at once while the list has the focus.
  page_.Open(0, 1, 0);
  EXPECT_FALSE(Control().list.IsShown());
  EXPECT_FALSE(Control().listExplain.IsShown());
  page_.Open(1, 1, 1);
  EXPECT_EQ(Control().inputChild, &Control().select);
  EXPECT_EQ(Control().select.cursorActive, 1) << "a selector left inactive would take no input at all";
  EXPECT_FALSE(Control().list.IsShown());
}

TEST_F(ItemEquipWinTest, PanelsDrawOnlyWhatTheirIdsHold) {
  ASSERT_TRUE(CreateTextArena());
  ASSERT_TRUE(Create2DDrawList());
  AnimalRecord* animal = GetAnimalRecord(GetAnimalTable(), 279);
  animal->links[0] = 4;
  animal->links[2] = 34;
  animal->links[3] = 35;
  SupportAnimalStatusPrims status;
  // Returns how many draw entries a single call adds, so the checks do not depend on what the list
  // already holds.
  const auto entriesFor = [&](int32_t type) {
    const int32_t before = Get2DDrawListCount();
    DrawSupportAnimalStatusWin(&status, Point2D{957.0f, 136.0f}, type);
    return Get2DDrawListCount() - before;
  };
  const int32_t frameOnly = entriesFor(-1);
  EXPECT_EQ(frameOnly, 2) << "the frame and one range of its four boxes";
  // A type one past the last record draws the same as no animal: just the frame and its boxes.
  EXPECT_EQ(entriesFor(kAnimalRecordCount), frameOnly);
  EXPECT_GT(entriesFor(279), frameOnly);
  // Ability 2 sits two rows below ability 0, and 2 * 36 is 72.
  EXPECT_FLOAT_EQ(status.abilities[2].icon.y0 - status.abilities[0].icon.y0, 72.0f) << "rows 36 apart";
  EquipItemExplainPrims explain;
  // Both ids lie just outside the valid range of 0 to kEquipItemIds - 1, and each must leave the
  // icon and the name hidden.
  for (int32_t item : {-1, kEquipItemIds}) {
    DrawEquipItemExplain(&explain, Point2D{480.0f, 158.0f}, item);
    EXPECT_TRUE(explain.icon.IsHidden()) << item;
    EXPECT_TRUE(explain.name.IsHidden()) << item;
  }
  Own(3);
  DrawEquipItemExplain(&explain, Point2D{480.0f, 158.0f}, 3);
  EXPECT_FALSE(explain.name.IsHidden());
  DestroyDrawList();
  ReleaseTextArena();
}

// The page is opened while the screen still runs, then the screen is taken away. Decide, remove
// and cancel must all be ignored: item 3 stays in place 3, the owner is not called and the focus
// does not move.
TEST_F(ItemEquipWinTest, EventsWaitForARunningScreen) {
  Own(3);
  SetEquippedItem(3, 3);
  page_.Open(1, 0, 1);
  GetGameSystem()->currentFrame.store(nullptr);
  Control().select.cursor = 3;
  for (int32_t code : {kDecide, kRemove, kCancel}) CEquipItemControlWindow::OnEquipItemSelectEvent(&Control(), code);
  EXPECT_EQ(GetEquippedItem(3), 3);
  EXPECT_EQ(closes_, 0);
  EXPECT_EQ(Control().inputChild, &Control().select);
}

// Places run from 0 to 6 and values from -1 to 127, where -1 empties a place. Without a record
// reads give -1 and writes are dropped. 255 is refused as well, although that is the byte an empty
// place holds.
TEST(EquippedItems, PlacesAndValuesOutsideTheirRangesWriteNothing) {
  ScopedProgramHeap heap(4u << 20);
  ASSERT_TRUE(heap.ok());
  EXPECT_EQ(GetEquippedItem(0), -1) << "no record";
  SetEquippedItem(0, 5);
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
  InitRealmPlayerRecord(GetRealmPlayerRecord());
  SetEquippedItem(1, 7);
  for (int32_t place : {-1, 7}) {
    SetEquippedItem(place, 9);
    EXPECT_EQ(GetEquippedItem(place), -1);
  }
  for (int32_t value : {128, -2, 255}) {
    SetEquippedItem(1, value);
    SetEquippedItem(0, value);
  }
  // Place 1 still holds the 7 written before the bad calls, which shows that they neither changed
  // nor emptied it.
  EXPECT_EQ(GetEquippedItem(1), 7);
  EXPECT_EQ(GetEquippedItem(0), -1);
  for (int32_t place = 2; place < kEquipPlaceCount; ++place) EXPECT_EQ(GetEquippedItem(place), -1);
  ReleaseGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD);
}

// Animal types 30..229 are the edit animals: a named one in use shows its
// own name, an unused one the edit data's default name (row 225); without
// the edit data there is no name at all.
class EditAnimalNameTest : public EditWorkFixture {};

// The edit record index is the type minus 30, so type 31 reads horses[1] and type 32 horses[2].
// That second record has a name but is not in use, so the default is shown. Types 280 and -1 are
// outside the edit range and give an empty name here.
TEST_F(EditAnimalNameTest, AnEditAnimalShowsItsOwnNameOrTheDefault) {
  ScopedServices<&GetStateServices, &InstallStateServices> state;
  char buffer[32];
  // Asked before the edit block service is installed, so neither a record nor a default text can
  // be reached.
  EXPECT_STREQ(GetAnimalTypeShownName(31, buffer, sizeof buffer), "") << "no edit block described";
  state->editWorkBlock = &DescribeEditTable;
  LoadEditTexts({{225, "Default steed"}});
  EditWorkBlockView block;
  ASSERT_TRUE(GetEditWorkBlock(&block));
  EditHorseRecord* named = &block.horses[1];
  ASSERT_TRUE(SetHorseName(&named->look, "Swift"));
  // The name alone is not enough: the record must also be marked as in use before its own name is
  // shown.
  SetEditHorseInUse(named, true);
  ASSERT_TRUE(SetHorseName(&block.horses[2].look, "Unused"));
  struct Case {
    int32_t type;
    const char* name;
  };
  for (const Case& c : {Case{31, "Swift"}, Case{32, "Default steed"}, Case{229, "Default steed"}, Case{280, ""},
                        Case{-1, ""}}) {
    EXPECT_STREQ(GetAnimalTypeShownName(c.type, buffer, sizeof buffer), c.name) << c.type;
  }
}

}  // namespace
