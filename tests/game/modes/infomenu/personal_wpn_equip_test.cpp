// The weapon page and its two lists: which types and weapons are listed
// (category tabs, the unreachable tab, the disabled weapons of pad 0's
// officer), where the owned list's cursor starts, what each list event
// does, and the page's walk from slot to type to weapon with its
// refusals, backing out and help lines.

#include "game/modes/infomenu/personal_wpn_equip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/pad_state_block.h"
#include "game/app/frame.h"
#include "game/app/game_system.h"
#include "game/battle/mode/game_mode_state.h"
#include "game/battle/scene/battle_player_block.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_state_root.h"
#include "game/data/state/officer_record.h"
#include "game/data/state/state_services.h"
#include "game/data/state/weapon_record.h"
#include "game/data/state/weapon_type_record.h"
#include "game/modes/infomenu/info_menu_win.h"
#include "game/modes/infomenu/weapon_lists.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_program_heap.h"
#include "tests/support/scoped_services.h"

namespace personal_wpn_equip_test {

// A frame whose four overrides do nothing. Its address goes into the game system's currentFrame,
// because the two lists drop their events when there is no current screen.
class PageScreen : public CFrame {
 public:
  void Update() override {}
  void PrepareDraw() override {}
  bool IsDone() override { return false; }
  void Draw() override {}
};

// Officer 300 is pad 0's player and carries weapons 10 (type 7) and 20
// (type 9); officer 301 is pad 1's and carries 11 in slot 0, nothing in
// slot 1. Types 7 (category 3) and 9 (category 2) have owned weapons;
// type 30's only weapon, 40, is not owned. Weapon 12 has a skill.
constexpr int32_t kOfficer0 = 300;
constexpr int32_t kOfficer1 = 301;
constexpr int32_t kTypeA = 7;
constexpr int32_t kTypeB = 9;
constexpr int32_t kUnownedType = 30;
// The mode word each test here starts with; TearDown puts the word back to 0.
constexpr uint32_t kPreparation = 0x80;

// Kept at namespace scope so that the captureless lambda in SetUp can append to it. It outlasts a
// single test, so SetUp empties it.
std::vector<int32_t> g_sounds;

// Zeroes the second flag word and the four request words before storing `a`, so that no set or
// clear request left from earlier can change the mode a test asked for.
void SetModeFlags(uint32_t a) {
  GameModeState* s = GetGameModeState();
  for (auto* word : {&s->flagsB, &s->setRequestA, &s->setRequestB, &s->clearRequestA, &s->clearRequestB}) {
    word->store(0);
  }
  s->flagsA.store(a);
}

// Fills one record of the weapon table. The index is written as the weapon's own id, and the
// ownership flag lives apart from the record, in the progress data.
void AddWeapon(int32_t id, int32_t type, bool owned, int32_t affinityBits) {
  WeaponRecord* weapon = GetWeaponRecord(GetWeaponTable(), id);
  weapon->index = static_cast<int16_t>(id);
  weapon->type = static_cast<int16_t>(type);
  weapon->grade = 1;
  // An entry of 50 counts as no skill on this page: weapon 11 keeps 50 everywhere and its skill
  // button is refused, while a single entry of 4 on weapon 12 is enough to open the view.
  for (int16_t& skill : weapon->skills) skill = 50;
  weapon->flags = static_cast<uint8_t>(affinityBits);
  // For an unowned weapon the flag is not touched, so weapon 40 stays as InitGameState left it
  // until a test sets its flag by hand.
  if (owned) SetWeaponFlag(SelectProgressCopy(GetGameProgressData(), false), id);
}

// Writes both weapon slots of an officer at once. kWeaponCount in a slot means that it is empty;
// GetEquippedWeapon turns that into -1.
void Carry(int32_t officer, int32_t first, int32_t second) {
  OfficerRecord* record = GetOfficerRecord(GetOfficerTable(), officer);
  record->index = officer;
  record->live.weapons[0] = static_cast<int16_t>(first);
  record->live.weapons[1] = static_cast<int16_t>(second);
}

class WeaponPageTest : public ::testing::Test {
 protected:
  // The order matters: game state and pads first, then the officers and weapons, and the page
  // last, since the type list counts the owned weapons while it is being set up.
  void SetUp() override {
    // A failed assertion here makes the framework skip the test body, but TearDown still runs.
    ASSERT_TRUE(heap_.ok());
    ASSERT_TRUE(InitGameState());
    ASSERT_NE(CreatePadStateBlock(), nullptr);
    g_sounds.clear();
    // Records the id of each system sound instead of playing it, which is what Sounded searches.
    services_->playSystemSe = [](int32_t id, float) { g_sounds.push_back(id); };
    services_->currentFocusSlot = [] { return GetCurrentFrameFocusSlot(); };
    state_->gameModeFlags = [](uint32_t a, uint32_t b) { return TestGameModeFlags(a, b); };
    GetGameSystem()->currentFrame.store(&screen_);
    SetModeFlags(kPreparation);

    *GetBattleSetup() = BattleSetup{};
    // The two officers are entered in three places that have to agree: these battle slots, the
    // battle request and the static player block. A test that changes one of them sees how the
    // page behaves when just that source differs.
    BattleSlot* slots = GetBattleSetup()->sides[0].slots;
    slots[0].kind = 1;
    slots[0].officer = kOfficer0;
    slots[1].kind = 2;
    slots[1].officer = kOfficer1;
    InitBattleRequest(GetBattleRequest());
    GetBattleRequest()->playerOfficer[0] = kOfficer0;
    GetBattleRequest()->playerOfficer[1] = kOfficer1;
    BattlePlayerBlock* players = UseStaticPlayerBlock();
    ResetBattlePlayerRecords(players, false);
    // Both players must be counted as taking part: with a count of 1, GetEquippedWeapon gives -1
    // for pad 1 although its officer still carries weapon 11.
    players->playerCount = 2;
    players->players[0].officer = kOfficer0;
    players->players[1].officer = kOfficer1;

    AddWeapon(10, kTypeA, true, 0x1);
    AddWeapon(11, kTypeA, true, 0x2);
    AddWeapon(12, kTypeA, true, 0x1);
    GetWeaponRecord(GetWeaponTable(), 12)->skills[2] = 4;
    AddWeapon(20, kTypeB, true, 0x4);
    AddWeapon(40, kUnownedType, false, 0);
    GetWeaponTypeRecord(GetWeaponTypeTable(), kTypeA)->byteB = 3;
    // Category 2 is given an owned type on purpose. If the category keys did stop on that tab, the
    // list would show type 9 there, so passing over it cannot be put down to an empty tab.
    GetWeaponTypeRecord(GetWeaponTypeTable(), kTypeB)->byteB = 2;
    Carry(kOfficer0, 10, 20);
    Carry(kOfficer1, 11, kWeaponCount);

    // Each call of the page's owner adds one to returns_, so tests can check both that the owner
    // was called and how often.
    SetWindowCallback(&page_, &returns_, [](void* count) { ++*static_cast<int32_t*>(count); });
    // Has to follow the AddWeapon calls; weapons flagged as owned later are not counted until the
    // list is set up again.
    page_.SetUp();
  }
  void TearDown() override {
    // The request lives for the whole run: its players must not be left
    // as a battle for the tests after this one.
    ResetBattleRequest();
    ClearCurrentBattlePlayerBlock();
    // screen_ is a member of this fixture and dies with it, so the global pointer to it must be
    // cleared first.
    GetGameSystem()->currentFrame.store(nullptr);
    SetModeFlags(0);
    DestroyPadStateBlock();
    ReleaseGameState();
  }

  // Opens in the preparation and, through the last argument, at once: menuState is kSubMenuOpen
  // straight away, with no Update calls needed. A test that wants to watch the opening calls
  // OpenPage itself with false.
  void Open(int32_t pad, bool equip) { page_.OpenPage(pad, equip, true, 0, true); }
  // The slot menu's decide on slot `slot`.
  void DecideSlot(int32_t slot) {
    // The slot menu keeps one cursor for each pad, so this needs the page's pad to be set already;
    // call Open first.
    page_.slotMenu.m_cursor[page_.pad] = slot;
    CPersonalWpnEquip::OnWeaponSlotMenuEvent(&page_, 1);
  }
  void DecideType(int32_t type) {
    // The cursor is moved by id and not by row, so the type must be in the list at that moment.
    // The same goes for the weapon in DecideWeapon.
    UiListBase::SelectId(page_.typeList.list.Data(), type);
    // Event 1 is decide, here as in the other two helpers. The tests also send 2 for cancel, 3 for
    // the skill button and 11 for the pause button.
    page_.typeList.OnWeaponTypeListEvent(1);
  }
  void DecideWeapon(int32_t weapon) {
    UiListBase::SelectId(page_.ownList.list.Data(), weapon);
    page_.ownList.OnOwnWeaponListEvent(1);
  }
  // Reads the officer's record directly, so an empty slot comes back as kWeaponCount and not as
  // the -1 of GetEquippedWeapon.
  int32_t Carried(int32_t officer, int32_t slot) const {
    return GetOfficerRecord(GetOfficerTable(), officer)->live.weapons[slot];
  }
  // Searches everything recorded since g_sounds was last emptied. To prove that one step made or
  // did not make a sound, empty the log just before that step.
  bool Sounded(int32_t code) const {
    for (int32_t s : g_sounds) {
      if (s == code) return true;
    }
    return false;
  }

  // Declared first so that it is built before the other members and destroyed after them, the page
  // included.
  ScopedProgramHeap heap_{32u << 20};
  ScopedServices<&GetUiServices, &InstallUiServices> services_;
  ScopedServices<&GetStateServices, &InstallStateServices> state_;
  PageScreen screen_;
  CPersonalWpnEquip page_;
  int32_t returns_ = 0;
};

// ------------------------------------------------------------------ the lists ---

TEST_F(WeaponPageTest, TheTypeListShowsOwnedTypesByCategoryAndNeverStopsOnTab2) {
  CWeaponTypeListWin& list = page_.typeList.list;
  // The list carries the weapon shop's stock test between its two own
  // tests, switched off here: no shop stocks these types.
  const CFilter* stock = list.listObject.filteringManager.GetFilter(kWeaponTypeShopStockSlot);
  ASSERT_NE(stock, nullptr);
  EXPECT_EQ(stock->predicate, &UiFilteringFunc::IsShopStockWeaponType);
  EXPECT_FALSE(stock->enabled);
  EXPECT_TRUE(list.listObject.filteringManager.GetFilter(kWeaponTypeEquipSlot)->enabled);
  ASSERT_EQ(list.Data()->count, 2) << "only the types with an owned weapon";
  // Type 7 comes before type 9 in the list, and the cursor starts on the first row.
  EXPECT_EQ(list.GetCurrentItem(), kTypeA);
  // Tab 1 (the officer's own type) is empty: nobody's character has one.
  ASSERT_TRUE(list.OnNextCategory(true));
  EXPECT_EQ(list.Data()->count, 0);
  ASSERT_TRUE(list.OnNextCategory(true));
  EXPECT_EQ(list.listObject.filteringManager.GetFilter(kWeaponTypeCategorySlot)->parameter, 3)
      << "tab 2 is passed over";
  // Type 7 is the one listed type in category 3; type 9 belongs to the tab that was passed over.
  ASSERT_EQ(list.Data()->count, 1);
  EXPECT_EQ(list.GetCurrentItem(), kTypeA);
}

// A weapon owned since the last set-up is counted when the type list is
// set up again, so its type is listed.
TEST_F(WeaponPageTest, TheTypeListCountsTheOwnedWeaponsAgainOnEachSetUp) {
  CWeaponTypeListWin& list = page_.typeList.list;
  ASSERT_EQ(list.Data()->count, 2);
  SetWeaponFlag(SelectProgressCopy(GetGameProgressData(), false), 40);
  list.SetUp();
  ASSERT_EQ(list.Data()->count, 3) << "type 30 now has an owned weapon";
  // The count is stored in the type's own record during set-up. It is 1 here because weapon 40 is
  // the one weapon of type 30.
  EXPECT_EQ(GetWeaponTypeCount(GetWeaponTypeRecord(GetWeaponTypeTable(), kUnownedType)), 1u);
}

TEST_F(WeaponPageTest, TheOwnedListFiltersByTypeStartsOnTheSlotsWeaponAndGreysPad0sWeapons) {
  struct Case {
    int32_t slotWeapon;
    int32_t cursorOn;
  };
  CInfoOwnWeaponListWin& own = page_.ownList;
  own.type = kTypeA;
  // Weapon 11 is of the listed type, so the cursor starts on it. Weapon 20 is of type 9 and not in
  // this list, and -1 is no weapon at all; both fall back to the first row, weapon 10.
  for (const Case c : {Case{11, 11}, Case{20, 10}, Case{-1, 10}}) {
    own.SetUpOwnWeaponList(c.slotWeapon);
    EXPECT_EQ(own.list.Data()->count, 3) << "weapons 10, 11 and 12";
    EXPECT_EQ(own.list.GetCurrentItem(), c.cursorOn) << "slot weapon " << c.slotWeapon;
  }
  UiListBase::SelectId(own.list.Data(), 10);
  EXPECT_TRUE(own.list.IsDecideRefused()) << "pad 0's officer carries weapon 10";
  UiListBase::SelectId(own.list.Data(), 11);
  EXPECT_FALSE(own.list.IsDecideRefused()) << "pad 1's officer's own weapon stays free";

  // Weapon 40 has this type but is not owned, so the type filter alone would let it through and
  // the ownership test is what empties the list.
  own.type = kUnownedType;
  own.SetUpOwnWeaponList(-1);
  EXPECT_EQ(own.list.Data()->count, 0);
}

TEST_F(WeaponPageTest, ThePauseButtonLeavesFromTheListsOnlyOutsideThePreparation) {
  for (const bool preparation : {true, false}) {
    // Each list has its own preparation flag and looks at it when the event arrives, so setting
    // the fields is enough and the page need not be opened.
    page_.typeList.preparation = preparation ? 1 : 0;
    page_.ownList.preparation = preparation ? 1 : 0;
    page_.typeList.closeAll = 0;
    page_.ownList.closeAll = 0;
    // Replaces the lists' callbacks with counters, so a list that leaves shows up in returns_
    // without going through the page. Two lists leaving give 2.
    SetWindowCallback(&page_.typeList, &returns_, [](void* count) { ++*static_cast<int32_t*>(count); });
    SetWindowCallback(&page_.ownList, &returns_, [](void* count) { ++*static_cast<int32_t*>(count); });
    returns_ = 0;
    page_.typeList.OnWeaponTypeListEvent(11);
    page_.ownList.OnOwnWeaponListEvent(11);
    EXPECT_EQ(page_.typeList.closeAll, preparation ? 0 : 1);
    EXPECT_EQ(page_.ownList.closeAll, preparation ? 0 : 1);
    EXPECT_EQ(returns_, preparation ? 0 : 2);
  }
}

TEST_F(WeaponPageTest, TheSlotMenuPassesThePauseButtonOnOnlyOutsideThePreparation) {
  EXPECT_TRUE(page_.slotMenu.OnPadBit3());
  for (const bool preparation : {true, false}) {
    returns_ = 0;
    // Set up and opened afresh on each pass, so that the second pass does not start from what the
    // first left behind.
    page_.SetUp();
    page_.OpenPage(0, true, preparation, 0, true);
    CPersonalWpnEquip::OnWeaponSlotMenuEvent(&page_, 11);
    EXPECT_EQ(page_.closeAll, preparation ? 0 : 1);
    // No Update runs between the event and this check, so the owner must have been called from
    // within the event.
    EXPECT_EQ(returns_, preparation ? 0 : 1);
  }
}

TEST_F(WeaponPageTest, TheOwnedListsSkillButtonOpensTheViewOnlyOverAWeaponWithSkills) {
  int32_t views = 0;
  CInfoOwnWeaponListWin& own = page_.ownList;
  // Puts a counter in place of the list's handler, so the button can be tested without the page
  // opening its real skill view.
  own.skillView = WindowHandler{&views, [](void* count) { ++*static_cast<int32_t*>(count); }};
  own.type = kTypeA;
  // Starts the cursor on weapon 11, whose skill entries are all 50. The button is then refused, no
  // view is asked for and the list is not put on hold.
  own.SetUpOwnWeaponList(11);
  own.OnOwnWeaponListEvent(3);
  EXPECT_EQ(views, 0);
  EXPECT_EQ(own.hold, 0);
  EXPECT_TRUE(Sounded(kUiSeRefused));
  UiListBase::SelectId(own.list.Data(), 12);
  own.OnOwnWeaponListEvent(3);
  EXPECT_EQ(views, 1);
  // The list goes on hold when it asks for the view; in the page, returning from the view releases
  // it.
  EXPECT_EQ(own.hold, 1);
  EXPECT_TRUE(Sounded(kUiSeDecide));
}

// The owned list reports the skill button pressed or held and leaves
// every sound of its extra buttons to the page.
TEST_F(WeaponPageTest, TheOwnedListTakesTheSkillButtonSilentlyEvenWhenHeld) {
  CEquipWeaponDisplayListWin& list = page_.ownList.list;
  EXPECT_TRUE(list.OnPadBit20(true));
  EXPECT_TRUE(list.OnPadBit20(false));
  void (CDominyWindowBase::*getters[])(int32_t*) = {&CDominyWindowBase::GetPadBit20Sound,
                                                    &CDominyWindowBase::GetPadBit23Sound,
                                                    &CDominyWindowBase::GetPadBit3Sound};
  for (auto getter : getters) {
    // Starts at 0 so that a getter which writes nothing fails the check: the -1 for no sound has
    // to be written.
    int32_t sound = 0;
    (list.*getter)(&sound);
    EXPECT_EQ(sound, -1);
  }
}

TEST_F(WeaponPageTest, NoListEventIsTakenWithoutACurrentScreen) {
  GetGameSystem()->currentFrame.store(nullptr);
  // Equip mode, a type and a cursor on a weapon pad 0's officer does not carry are set up first,
  // so that the missing screen is what stops the decide.
  page_.ownList.equipMode = 1;
  page_.ownList.type = kTypeA;
  page_.ownList.SetUpOwnWeaponList(11);
  page_.typeList.OnWeaponTypeListEvent(1);
  page_.ownList.OnOwnWeaponListEvent(1);
  EXPECT_EQ(page_.typeList.decided, 0);
  EXPECT_EQ(page_.ownList.decided, 0);
}

// ------------------------------------------------------------------- the page ---

TEST_F(WeaponPageTest, ChoosingSlotTypeAndWeaponEquipsItAndReturnsToTheSlots) {
  // The page records the reload on the info menu, so one has to exist before the weapon is
  // equipped.
  CInfoMenuWin* menu = CreateInfoMenuWin();
  ASSERT_NE(menu, nullptr);
  Open(0, true);
  ASSERT_EQ(page_.menuState, kSubMenuOpen);
  ASSERT_EQ(page_.page, kWpnPageSlots);

  DecideSlot(1);
  EXPECT_EQ(page_.page, kWpnPageTypes);
  EXPECT_EQ(page_.menuState, kWpnStateToTypes);
  // Slot 1 holds weapon 20, which is of type 9; that is where the type list's cursor comes from in
  // the next check.
  EXPECT_EQ(page_.chosenSlot, 1);
  EXPECT_EQ(page_.typeList.list.GetCurrentItem(), kTypeB) << "the cursor starts on the slot weapon's type";

  DecideType(kTypeA);
  EXPECT_EQ(page_.page, kWpnPageWeapons);
  EXPECT_EQ(page_.ownList.type, kTypeA);
  // The type list stays on hold while the weapon list is in front of it, and is released again
  // once the page is back on the slots.
  EXPECT_EQ(page_.typeList.hold, 1);

  page_.ownList.equipMode = 1;
  DecideWeapon(12);
  EXPECT_EQ(Carried(kOfficer0, 1), 12);
  EXPECT_EQ(Carried(kOfficer0, 0), 10) << "the other slot is left alone";
  EXPECT_EQ(page_.page, kWpnPageSlots);
  // The slot menu comes back through its opening state, unlike the opening at once that Open asks
  // for.
  EXPECT_EQ(page_.menuState, kSubMenuOpening);
  EXPECT_EQ(page_.typeList.hold, 0);
  EXPECT_TRUE(Sounded(kWpnEquipSound));
  EXPECT_EQ(menu->reloadA, 1) << "the officer's resources reload when the menu closes";
  // The menu was created by this test and TearDown does not delete it.
  DeleteInfoMenuWin();
}

TEST_F(WeaponPageTest, AWeaponTheOfficerAlreadyCarriesIsRefusedInEitherSlot) {
  // Pad 1's officer: his slot-0 weapon 11 is not greyed in the list (only
  // pad 0's are), so the page itself must refuse it for slot 1.
  struct Case {
    int32_t slot;
    int32_t weapon;
  };
  // The first case would put weapon 11 into the slot that already holds it, the second would have
  // the officer carry it twice. Both must leave his record as it was.
  for (const Case c : {Case{0, 11}, Case{1, 11}}) {
    page_.SetUp();
    Open(1, true);
    DecideSlot(c.slot);
    DecideType(kTypeA);
    // Drops the sounds of the slot and type decides, and on the second pass the refusal of the
    // first, which would otherwise satisfy the check below by itself.
    g_sounds.clear();
    DecideWeapon(c.weapon);
    EXPECT_EQ(Carried(kOfficer1, 0), 11) << "slot " << c.slot;
    EXPECT_EQ(Carried(kOfficer1, 1), kWeaponCount) << "slot " << c.slot;
    EXPECT_EQ(page_.page, kWpnPageWeapons) << "the list stays open";
    EXPECT_TRUE(Sounded(kUiSeRefused));
    EXPECT_FALSE(Sounded(kWpnEquipSound));
  }
}

TEST_F(WeaponPageTest, BackingOutReturnsOneStepWithTheCursorKept) {
  Open(0, true);
  DecideSlot(1);
  DecideType(kTypeA);
  // Cancel in the owned list: back on the type list, still on type A.
  UiListBase::SelectId(page_.ownList.list.Data(), 11);
  page_.ownList.OnOwnWeaponListEvent(2);
  EXPECT_EQ(page_.page, kWpnPageTypes);
  EXPECT_EQ(page_.typeList.hold, 0);
  EXPECT_EQ(page_.typeList.list.GetCurrentItem(), kTypeA);
  // Cancel in the type list: back on the slot menu, opening again.
  page_.typeList.OnWeaponTypeListEvent(2);
  EXPECT_EQ(page_.page, kWpnPageSlots);
  EXPECT_EQ(page_.menuState, kSubMenuOpening);
  // The chosen slot survives both steps back, so the player returns to the slot he set out from.
  EXPECT_EQ(page_.chosenSlot, 1);
  EXPECT_EQ(Carried(kOfficer0, 1), 20) << "nothing was equipped";
}

TEST_F(WeaponPageTest, TheSkillViewReturnsToThePageItWasOpenedFrom) {
  Open(0, true);
  DecideSlot(0);
  DecideType(kTypeA);
  UiListBase::SelectId(page_.ownList.list.Data(), 12);
  // The page's own handler is in place here, so the list's event leads to the real view: the page
  // notes the weapon under the cursor and passes it on to skillView.
  page_.ownList.OnOwnWeaponListEvent(3);
  EXPECT_EQ(page_.page, kWpnPageSkills);
  EXPECT_EQ(page_.skillWeapon, 12);
  // The page is on hold as well as the list, and the return must release both.
  EXPECT_EQ(page_.hold, 1);
  EXPECT_EQ(page_.skillView.weapon, 12);
  CPersonalWpnEquip::OnWeaponSkillWinReturn(&page_);
  EXPECT_EQ(page_.page, kWpnPageWeapons);
  EXPECT_EQ(page_.hold, 0);
  EXPECT_EQ(page_.ownList.hold, 0);
  EXPECT_EQ(page_.ownList.list.GetCurrentItem(), 12) << "the cursor is where it was";

  // The second argument is the page to go back to. Opened from the slots, the view must return
  // there and not to the weapon list of the first half.
  page_.OpenWeaponSkillView(20, kWpnPageSlots);
  CPersonalWpnEquip::OnWeaponSkillWinReturn(&page_);
  EXPECT_EQ(page_.page, kWpnPageSlots);
}

TEST_F(WeaponPageTest, TheViewModeNeverLeavesTheSlotMenu) {
  Open(0, false);
  // With equip mode off there is nothing to choose, so the decide that leads to the type list in
  // the other tests changes neither the page nor its state.
  DecideSlot(0);
  EXPECT_EQ(page_.page, kWpnPageSlots);
  EXPECT_EQ(page_.menuState, kSubMenuOpen);
}

TEST_F(WeaponPageTest, AnOfficerOutOfRangeStopsTheSlotDecide) {
  // The slot decide takes its officer from the battle request, so this stops it even though the
  // battle slots and the player block still name officer 300.
  GetBattleRequest()->playerOfficer[0] = -1;
  Open(0, true);
  DecideSlot(0);
  EXPECT_EQ(page_.page, kWpnPageSlots);
  EXPECT_EQ(page_.menuState, kSubMenuOpen);
}

TEST_F(WeaponPageTest, TheSlotHelpLineFollowsTheWeaponAndTheMode) {
  struct Case {
    bool equip;
    int32_t slot;
    int32_t owner;
  };
  // Gives weapon 20 in slot 1 a skill, while weapon 10 in slot 0 has none. The two slots and two
  // modes then make four different cases, each with its own help line.
  GetWeaponRecord(GetWeaponTable(), 20)->skills[0] = 1;
  const Case cases[] = {{true, 0, kWpnHelpPlain}, {false, 0, kWpnHelpView}, {true, 1, kWpnHelpSkillsEquip},
                        {false, 1, kWpnHelpSkillsView}};
  for (const Case& c : cases) {
    page_.equipMode = c.equip ? 1 : 0;
    page_.slotMenu.m_cursor[0] = c.slot;
    // The page is not opened in this test; the mode and cursor fields set above are what the help
    // line is worked out from.
    page_.UpdateHelp(true, true);
    EXPECT_EQ(GetCurFrameMessageOwner(), c.owner) << c.equip << " slot " << c.slot;
  }
  // The cursor is still on slot 1, where the view mode gave kWpnHelpSkillsView a moment ago. With
  // the slot empty the plain line is shown, even in that mode.
  Carry(kOfficer0, kWeaponCount, kWeaponCount);
  page_.equipMode = 0;
  page_.UpdateHelp(true, true);
  EXPECT_EQ(GetCurFrameMessageOwner(), kWpnHelpPlain) << "an empty slot";
}

TEST_F(WeaponPageTest, TheEquippedWeaponsComeFromEachPadsBattleOfficer) {
  struct Case {
    int32_t pad;
    int32_t slot;
    int32_t weapon;
  };
  // The last three cases give -1 for different reasons: an empty slot, a slot past the two an
  // officer has, and a pad below 0.
  const Case cases[] = {{0, 0, 10}, {0, 1, 20}, {1, 0, 11}, {1, 1, -1}, {0, 2, -1}, {-1, 0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetEquippedWeapon(c.pad, c.slot), c.weapon) << c.pad << "/" << c.slot;
  }
  GetCurrentBattlePlayerBlock()->playerCount = 1;
  EXPECT_EQ(GetEquippedWeapon(1, 0), -1) << "a player not taking part has no weapons";
}

TEST_F(WeaponPageTest, OpeningStartsOnTheHeldSlotAndClosingCallsTheOwnerOnce) {
  // Must be set before the page opens, because opening is when the held slot becomes the chosen
  // one.
  UseStaticPlayerBlock()->players[0].heldWeaponSlot = 1;
  page_.OpenPage(0, true, true, 0, false);
  EXPECT_EQ(page_.chosenSlot, 1);
  EXPECT_EQ(page_.menuState, kSubMenuOpening);
  // Opened with false as the last argument, the page needs kWindowOpenTicks updates to get from
  // opening to open.
  for (int32_t i = 0; i < kWindowOpenTicks; ++i) page_.Update();
  EXPECT_EQ(page_.menuState, kSubMenuOpen);
  CPersonalWpnEquip::OnWeaponSlotMenuEvent(&page_, 2);
  EXPECT_EQ(page_.menuState, kSubMenuClosing);
  // Runs twice the closing ticks, so that a repeated call of the owner during these updates would
  // push returns_ above 1.
  for (int32_t i = 0; i < 2 * kWindowCloseTicks; ++i) page_.Update();
  EXPECT_EQ(page_.menuState, kSubMenuClosed);
  EXPECT_EQ(returns_, 1);
}

}  // namespace personal_wpn_equip_test
