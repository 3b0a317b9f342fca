// The game's command menus: which items each rule offers over the game
// state it reads, the menus' own bar widths, and the buttons, cancels and
// sounds that some menus answer otherwise than the plain menu.

#include "game/ui/command_menus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <vector>

#include "engine/core/memory/program_heap.h"
#include "engine/core/pad_state_block.h"
#include "game/data/state/battle_request.h"
#include "game/data/state/battle_setup.h"
#include "game/data/state/game_progress_data.h"
#include "game/data/state/game_singletons.h"
#include "game/data/state/land_record.h"
#include "game/data/state/link_tex_set.h"
#include "game/data/state/realm_player_record.h"
#include "game/data/state/state_services.h"
#include "game/ui/ui_services.h"
#include "tests/support/scoped_services.h"

namespace {

// Turns a button number into its pad mask, so Bit(3) is 8. The number must lie in 0 to 31; the
// unsigned 1 keeps a shift to the top bit well defined.
constexpr uint32_t Bit(int32_t n) { return 1u << n; }

template <class Menu>
std::vector<int32_t> Visible(const Menu& menu) {
  // Copies just the filled part of the visible array; entries past the count mean nothing. The
  // count must not exceed the array's size, so call this after SetUp.
  return std::vector<int32_t>(menu.m_visible, menu.m_visible + menu.m_visibleCount);
}

class CommandMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    alignas(16) static uint8_t arena[512 * 1024];
    // The same static 512 KB are handed to the heap again for each test. What a test creates must
    // be given up in TearDown, before the next Init starts over on this memory.
    ASSERT_TRUE(GetProgramHeap().heap.Init(arena, sizeof(arena)));
    pads_ = CreatePadStateBlock();
    ASSERT_NE(pads_, nullptr);
    firstWord_ = 0;
    secondWord_ = 0;
    // Stands in for the game mode test: true when any asked bit is set in its word. A mask of 0
    // cannot match, so a caller can ask about one word alone. The words are static because a
    // lambda without captures has to reach them.
    state_->gameModeFlags = [](uint32_t a, uint32_t b) { return (a & firstWord_) != 0 || (b & secondWord_) != 0; };
    sounds_.clear();
    ui_->playSystemSe = [](int32_t id, float) { sounds_.push_back(id); };
  }
  void TearDown() override {
    // Runs after each test, whether or not it created these records, so a test need not clean up
    // for itself even when an assertion ends it early.
    for (int32_t id : {GAME_SINGLETON_BATTLE_SETUP, GAME_SINGLETON_LAND_TABLE, GAME_SINGLETON_REALM_PLAYER_RECORD}) {
      ReleaseGameSingleton(id);
    }
    ReleaseGameProgressData();
    // The battle request is a shared record that is reset rather than released. Without this, the
    // kind 2 that one test stores would hide info menu item 2 in a later one.
    InitBattleRequest(GetBattleRequest());
    DestroyPadStateBlock();
  }
  // One pad-0 step with `bits`, fresh or repeating: the code reported (-1
  // none); the sounds played are in sounds_.
  int32_t Step(CDominyWindowBase* menu, uint32_t bits, bool fresh = true) {
    // Cleared first so that a silent step reads as -1 and not as the code of the step before. If a
    // dispatch reported several events, the last would be kept.
    code_ = -1;
    menu->eventTarget = this;
    menu->eventHandler = [](void* self, int32_t event) { static_cast<CommandMenusTest*>(self)->code_ = event; };
    // Only pad 0 is written here, so whatever a test sets on pad 1 stays as it was.
    pads_->pads[0].pressed = fresh ? bits : 0;
    pads_->pads[0].repeat = fresh ? 0 : bits;
    sounds_.clear();
    menu->DispatchPadInput();
    return code_;
  }

  PadStateBlock* pads_ = nullptr;
  int32_t code_ = -1;
  static inline uint32_t firstWord_ = 0;
  static inline uint32_t secondWord_ = 0;
  static inline std::vector<int32_t> sounds_;
  ScopedServices<&GetStateServices, &InstallStateServices> state_;
  ScopedServices<&GetUiServices, &InstallUiServices> ui_;
};

TEST_F(CommandMenusTest, FixedRulesLeaveOutTheirItemsAndTheCursorSkipsThem) {
  CConfigMenu config;
  config.SetUp();
  EXPECT_EQ(Visible(config), (std::vector<int32_t>{0, 1, 2, 4}));
  // Item 3 is greyed as well as left out. The cursor cannot reach it anyway: from position 2 the
  // next position holds item 4.
  EXPECT_EQ(config.m_greyed[3], 1);
  config.m_cursor[0] = 2;
  EXPECT_EQ(Step(&config, kPadDown), 14);
  EXPECT_EQ(config.GetCurrentItem(), CONFIG_COM_4);
  // Its owner leaves the whole info menu on button 3, on any item.
  EXPECT_EQ(Step(&config, Bit(3)), 11);
  EXPECT_EQ(sounds_, std::vector<int32_t>{3});

  CDominySystemMenu system;
  system.SetUp();
  EXPECT_EQ(Visible(system), (std::vector<int32_t>{0, 1, 2, 3, 4, 7}));
  // Items 5 and 6 are left out, so position 4 is followed by item 7 at position 5. That is the end
  // of the list, so a fresh up from position 0 wraps onto it too.
  system.m_cursor[0] = 4;
  EXPECT_EQ(Step(&system, kPadDown), 14);
  EXPECT_EQ(system.GetCurrentItem(), DOMINY_SYSTEM_MENU_7);
  system.m_cursor[0] = 0;
  EXPECT_EQ(Step(&system, kPadUp), 13);
  EXPECT_EQ(system.GetCurrentItem(), DOMINY_SYSTEM_MENU_7);

  COwnWeaponEquipMenu equip;
  equip.SetUp();
  EXPECT_EQ(Visible(equip), (std::vector<int32_t>{0, 1}));
  // Its decide is reported but silent.
  EXPECT_EQ(Step(&equip, kDefaultButtonMaskA), 1);
  EXPECT_TRUE(sounds_.empty());
}

TEST_F(CommandMenusTest, MenusStoreTheirOwnBarWidths) {
  // These menus are temporaries read without SetUp, so each width is the one its constructor
  // stored.
  EXPECT_FLOAT_EQ(CEditMenu().m_itemWidth, 288.0f);
  EXPECT_FLOAT_EQ(CEditBushouMenu().m_itemWidth, 288.0f);
  EXPECT_FLOAT_EQ(CEditSoldierMenu().m_itemWidth, 288.0f);
  EXPECT_FLOAT_EQ(CEditHorseMenu().m_itemWidth, 288.0f);
  EXPECT_FLOAT_EQ(CEditArmyMenu().m_itemWidth, 168.0f);
  EXPECT_FLOAT_EQ(CEditScenarioMenu().m_itemWidth, 268.0f);
  EXPECT_FLOAT_EQ(CEditScenarioUnionMenu().m_itemWidth, 248.0f);
  EXPECT_FLOAT_EQ(COnlineJoinMenu().m_itemWidth, 268.0f);
  EXPECT_FLOAT_EQ(CStrategyTypeMenu().m_itemWidth, 120.0f);
  EXPECT_FLOAT_EQ(CDictMenu().m_itemWidth, 240.0f);
  EXPECT_FLOAT_EQ(CEditScenarioAreaMenuWindow().m_itemWidth, 240.0f);
  // A width an owner changed comes back at set-up only for the strategy
  // types.
  CStrategyTypeMenu strategy;
  strategy.m_itemWidth = 50.0f;
  // SetUp writes this menu's own width again, so the 50 is lost. An owner that wants another width
  // here has to store it after the set-up.
  strategy.SetUp();
  EXPECT_FLOAT_EQ(strategy.m_itemWidth, 120.0f);
}

TEST_F(CommandMenusTest, OfficerMenuFollowsTheTwoGameModeFlags) {
  struct Case {
    uint32_t first, second;
    std::vector<int32_t> items;
  };
  // The sets follow from one condition per item. Items 0 and 2 need 0x80 without 0x400, item 1 is
  // shown exactly when they are not, item 3 needs 0x80 clear, and item 4 is shown in all four
  // cases. With both flags set that leaves 1 and 4.
  const Case cases[] = {
      {0x80, 0, {0, 2, 4}},
      {0, 0, {1, 3, 4}},
      {0, 0x400, {1, 3, 4}},
      {0x80, 0x400, {1, 4}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.first << " " << c.second);
    firstWord_ = c.first;
    secondWord_ = c.second;
    CBushouMenu menu;
    menu.SetUp();
    EXPECT_EQ(Visible(menu), c.items);
  }
}

TEST_F(CommandMenusTest, InfoMenuItemsFollowModeBattleSetUpAndRequest) {
  // The item rule works on a plain set of conditions, so the cases below can be built by hand;
  // ReadInfoComConditions is the part that gathers them from the game state.
  const auto shown = [](const InfoComConditions& c) {
    std::vector<int32_t> items;
    for (int32_t i = 0; i < 16; ++i) {
      if (IsInfoComItemShown(i, c)) items.push_back(i);
    }
    return items;
  };
  // Nothing set, no set-up, a request of another kind.
  EXPECT_EQ(shown(ReadInfoComConditions()), (std::vector<int32_t>{0, 1, 3, 4, 6, 12, 13}));
  struct Case {
    const char* name;
    InfoComConditions c;
    std::vector<int32_t> items;
  };
  InfoComConditions a;
  a.modeA = true;
  InfoComConditions aRequest = a;
  aRequest.requestKind2 = true;
  InfoComConditions commands;
  commands.playerCommands = true;
  InfoComConditions siege = commands;
  // Copied from the commanding player's case, so both conditions hold. The siege wins: it removes
  // item 5, which commanding had added, and item 0 as well.
  siege.siegeKind = true;
  InfoComConditions b;
  b.modeB = true;
  InfoComConditions e;
  e.modeE = true;
  const Case cases[] = {
      {"flag 0x80", a, {0, 1, 2, 3, 4, 6, 15}},
      {"flag 0x80 with a request of kind 2", aRequest, {0, 1, 3, 4, 6, 15}},
      {"a player commands side 0", commands, {0, 1, 3, 4, 5, 6, 12, 13}},
      {"a siege", siege, {1, 3, 4, 6, 12, 13}},
      {"flag 0x400 of the second word", b, {1, 4, 6, 13}},
      {"flag 0x2000 of the second word", e, {0, 1, 3, 4, 6, 13}},
  };
  // Against the base set, flag 0x80 trades items 12 and 13 for 2 and 15, and a request of kind 2
  // takes 2 away again. Flag 0x400 removes 0, 3 and 12; flag 0x2000 removes 12 alone.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shown(c.c), c.items);
  }
}

TEST_F(CommandMenusTest, InfoMenuReadsTheBattleSetUpAndTheRequest) {
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_BATTLE_SETUP));
  BattleSetup* setup = GetBattleSetup();
  for (BattleSide& side : setup->sides) {
    // With kind -1 a slot belongs to no pad's player. Below, kind 1 marks a slot of pad 0's player
    // and kind 2 one of pad 1's.
    for (BattleSlot& slot : side.slots) slot.kind = -1;
  }
  for (int32_t n = 0; n < 20; ++n) {
    // Every officer number is different, so two slots match only where the test makes them match
    // on purpose.
    setup->sides[0].slots[n].officer = static_cast<int16_t>(100 + n);
    setup->sides[1].slots[n].officer = static_cast<int16_t>(200 + n);
  }
  // Pad 1's player has two slots on side 0; only its first one counts.
  setup->sides[0].slots[3].kind = 2;
  setup->sides[0].slots[5].kind = 2;
  setup->sides[0].slots[5].flags = 0x02;
  // The first commander slot of side 0 is slot 5 with officer 105, while the player's first slot
  // is 3 with officer 103. They differ, so the player does not command, although slot 5 is also
  // the player's.
  EXPECT_FALSE(ReadInfoComConditions().playerCommands);
  EXPECT_FALSE(IsPadPlayerSideCommander(1));
  setup->sides[0].slots[3].flags = 0x02;
  EXPECT_TRUE(ReadInfoComConditions().playerCommands);
  EXPECT_TRUE(IsPadPlayerSideCommander(1));
  EXPECT_FALSE(IsPadPlayerSideCommander(0));
  // The officer decides: the player's first slot holding the officer of
  // side 0's first commander slot is that commander.
  setup->sides[0].slots[3].flags = 0;
  setup->sides[0].slots[5].flags = 0;
  setup->sides[0].slots[1].flags = 0x02;
  // Slot 1 is now the commander slot and holds officer 101. Giving slot 3 the same officer makes
  // the player the commander, though slot 3 has no commander flag of its own.
  setup->sides[0].slots[3].officer = 101;
  EXPECT_TRUE(IsPadPlayerSideCommander(1));
  setup->sides[0].slots[1].flags = 0;
  EXPECT_FALSE(IsPadPlayerSideCommander(1)) << "side 0 without a commander";
  // Pad 0's player commanding side 1 gives side 0's armies no orders.
  setup->sides[1].slots[0].kind = 1;
  setup->sides[1].slots[0].flags = 0x02;
  EXPECT_FALSE(IsPadPlayerSideCommander(0));
  EXPECT_FALSE(ReadInfoComConditions().playerCommands);
  // A pad number past the two pads is answered with false.
  EXPECT_FALSE(IsPadPlayerSideCommander(2));

  setup->params.battleType = 12;
  // The conditions are read anew on each call, so a changed battle type or request takes effect
  // without creating anything again. Battle type 12 counts as a siege.
  EXPECT_TRUE(ReadInfoComConditions().siegeKind);
  GetBattleRequest()->requestKind = 2;
  EXPECT_TRUE(ReadInfoComConditions().requestKind2);

  // Item 3's picture: 14 while neither 0x80 nor 0x1000 is set.
  EXPECT_EQ(InfoComIconCode(3), 14);
  // The picture is chosen from the flags at the moment of the call, so item 3 goes from 14 to 15
  // with no new set-up in between.
  firstWord_ = 0x1000;
  EXPECT_EQ(InfoComIconCode(3), 15);
  EXPECT_EQ(InfoComIconCode(0), 7);
  EXPECT_EQ(InfoComIconCode(7), kMenuIconNone);
}

TEST_F(CommandMenusTest, StrategyTypesOfferAvailableCommandTypesAndCannotBeCancelled) {
  // Row r has type r % 12 (9..11 outside the menu); rows of types 2 and 7
  // are never available, type 4 only from row 40 on.
  ui_->commandStrategyType = [](int32_t row) { return row % 12; };
  // Rows 4, 16 and 28 of type 4 are not available and row 40 is the first that is (40 % 12 = 4).
  // Item 4 therefore appears only if the rule keeps looking past a type's first rows.
  ui_->isCommandAvailable = [](int32_t row) { return row % 12 != 2 && row % 12 != 7 && (row % 12 != 4 || row >= 40); };
  CStrategyTypeMenu menu;
  menu.SetUp();
  EXPECT_EQ(Visible(menu), (std::vector<int32_t>{0, 1, 3, 4, 5, 6, 8}));
  // A type without an available command is left out, not greyed, so no greyed mark is set on any
  // of the nine items.
  for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(menu.m_greyed[i], 0) << i;

  EXPECT_EQ(Step(&menu, kDefaultButtonMaskB), -1);
  EXPECT_TRUE(sounds_.empty());
  // Button 20 needs a fresh press in this menu: the repeating one is ignored and the fresh one
  // reports 3. The army editor below accepts it while repeating.
  EXPECT_EQ(Step(&menu, Bit(20), false), -1);
  EXPECT_EQ(Step(&menu, Bit(20)), 3);
  EXPECT_EQ(Step(&menu, Bit(0)), 12);
  EXPECT_EQ(Step(&menu, Bit(3)), -1) << "no demo request record";
  // Button 3 is let through once the demo request answers that it is idle. The service is asked at
  // the press, so the menu needs no new set-up.
  ui_->demoRequestIdle = []() { return true; };
  EXPECT_EQ(Step(&menu, Bit(3)), 11);

  // No command available: an empty menu that only its owner can leave.
  ui_->isCommandAvailable = [](int32_t) { return false; };
  // The second set-up builds the list from nothing, so none of the seven items found before
  // remain.
  menu.SetUp();
  EXPECT_EQ(menu.m_visibleCount, 0);
  EXPECT_EQ(menu.GetCurrentItem(), -1);
  EXPECT_EQ(Step(&menu, kDefaultButtonMaskA), 0);
}

TEST_F(CommandMenusTest, GalleryItemThreeComesWithTheExtrasUnlock) {
  CGalleryMenu menu;
  menu.SetUp();
  EXPECT_EQ(Visible(menu), (std::vector<int32_t>{0, 1, 2, 4, 5, 6}));
  ASSERT_TRUE(AllocateGameProgressData());
  // Progress data that merely exists does not unlock the item. The flag inside it has to be set,
  // so the count is still 6 here.
  menu.SetUp();
  EXPECT_EQ(menu.m_visibleCount, 6);
  SetProgressFlag(SelectProgressCopy(GetGameProgressData(), false), PROGRESS_SET_128, 0);
  EXPECT_EQ(menu.m_visibleCount, 6);  // only a new set-up shows it
  menu.SetUp();
  EXPECT_EQ(Visible(menu), (std::vector<int32_t>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(CommandMenusTest, EditorsRefuseButtonThreeOnTheirLastItem) {
  struct Case {
    const char* name;
    CDominyWindowBase* menu;
    // Points to pad 0's cursor. The menus are different template types and the base class they are
    // held by has no cursor, so it is carried beside the menu.
    int32_t* cursor;
    int32_t last;
  };
  CEditBushouMenu bushou;
  CEditSoldierMenu soldier;
  CEditHorseMenu horse;
  CEditArmyMenu army;
  CEditScenarioMenu scenario;
  const Case cases[] = {
      {"officer", &bushou, bushou.m_cursor, 7},    {"soldier", &soldier, soldier.m_cursor, 2},
      {"horse", &horse, horse.m_cursor, 3},        {"army", &army, army.m_cursor, 5},
      {"scenario", &scenario, scenario.m_cursor, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.menu->SetUp();
    *c.cursor = c.last - 1;
    // One position before the last, button 3 still gives 11. The refusal on the next position
    // therefore belongs to that item and not to the whole menu.
    EXPECT_EQ(Step(c.menu, Bit(3)), 11);
    EXPECT_EQ(sounds_, std::vector<int32_t>{3});
    *c.cursor = c.last;
    EXPECT_EQ(Step(c.menu, Bit(3)), -1);
  }
  // With no item shown button 3 is accepted.
  army.m_visibleCount = 0;
  EXPECT_EQ(Step(&army, Bit(3)), 11);
}

TEST_F(CommandMenusTest, OfficerEditorWaitsForTheLoadedModelViewer) {
  struct Case {
    UiModelViewerState viewer;
    bool accepted;
  };
  const Case cases[] = {
      {{false, false, false}, true}, {{true, true, true}, false},
      {{true, false, true}, true},   {{true, true, false}, true},
  };
  for (const Case& c : cases) {
    static UiModelViewerState viewer;
    // Assigned separately because the static is initialised just once, while each case needs its
    // own value. It is static so that the lambda can return it without a capture.
    viewer = c.viewer;
    ui_->modelViewer = []() { return viewer; };
    CEditBushouMenu menu;
    menu.SetUp();
    SCOPED_TRACE(testing::Message() << viewer.exists << viewer.loaded << viewer.show);
    // The menu holds back its answers only when all three flags of the viewer are set; with any
    // one of them false in these cases, decide and button 0 report as usual.
    EXPECT_EQ(Step(&menu, kDefaultButtonMaskA), c.accepted ? 1 : -1);
    EXPECT_EQ(Step(&menu, Bit(0)), c.accepted ? 12 : -1);
  }
}

TEST_F(CommandMenusTest, ArmyEditorButtonTwentyStartsTheItemsAction) {
  static std::vector<int32_t> started;
  started.clear();
  // The service's answer decides what is reported: true lets code 3 out, false keeps the press
  // silent. Item 3 is the one refused here.
  ui_->startEditArmyAction = [](int32_t item) {
    started.push_back(item);
    return item != 3;
  };
  CEditArmyMenu menu;
  menu.SetUp();
  struct Case {
    int32_t item, code;
  };
  for (const Case& c : {Case{0, -1}, Case{2, 3}, Case{3, -1}, Case{4, 3}, Case{5, -1}}) {
    SCOPED_TRACE(c.item);
    menu.m_cursor[0] = c.item;
    EXPECT_EQ(Step(&menu, Bit(20), false), c.code);
  }
  // Items 0 and 5 are missing because the menu does not ask the service for them. Item 3 is
  // present although it reported nothing, since it was asked and refused.
  EXPECT_EQ(started, (std::vector<int32_t>{2, 3, 4}));
}

TEST_F(CommandMenusTest, ButtonsTwentyAndTwentyThreeOfTheOwnAnswers) {
  // The scenario's lands: refused (sound 7, no code) while every land is
  // held; one unheld land lets it through.
  CEditScenarioAreaMenuWindow area;
  area.SetUp();
  // One entry per land, so the list fits even when no land is held.
  int32_t lands[kLandCount];
  EXPECT_EQ(CollectUnheldLands(lands), 0) << "no lands before the table exists";
  EXPECT_EQ(Step(&area, Bit(23)), -1);
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_LAND_TABLE));
  // Ruling officer 2102 counts as held. The values 2103 and -1 used further down both count as
  // unheld.
  for (int32_t land = 0; land < kLandCount; ++land) GetLandRecord(land)->rulingOfficer = 2102;
  EXPECT_EQ(Step(&area, Bit(23)), -1);
  EXPECT_EQ(sounds_, std::vector<int32_t>{7});
  GetLandRecord(9)->rulingOfficer = 2103;
  EXPECT_EQ(Step(&area, Bit(23)), 4);
  EXPECT_EQ(Step(&area, Bit(23), false), -1);
  EXPECT_EQ(Step(&area, Bit(20)), 3);
  EXPECT_EQ(Step(&area, Bit(20), false), -1);
  // Land 0 is freed after land 9, yet it comes first in the list, because lands are collected in
  // the order of their numbers.
  GetLandRecord(0)->rulingOfficer = -1;
  ASSERT_EQ(CollectUnheldLands(lands), 2);
  EXPECT_EQ(lands[0], 0);
  EXPECT_EQ(lands[1], 9);

  // Player information: any press while the player plays officer 0..99.
  CDominyPlayerInfoMenuWindow info;
  info.SetUp();
  // Without the player record there is no officer to test, so the press is refused.
  EXPECT_EQ(Step(&info, Bit(20)), -1);
  ASSERT_TRUE(CreateGameSingleton(GAME_SINGLETON_REALM_PLAYER_RECORD));
  struct Case {
    int16_t officer;
    int32_t code;
  };
  // The cases sit on both edges of the range: 0 and 99 pass, -1 and 100 do not. The officer is
  // read at each press, so changing the record is enough.
  for (const Case& c : {Case{99, 3}, Case{0, 3}, Case{100, -1}, Case{-1, -1}}) {
    SCOPED_TRACE(c.officer);
    GetRealmPlayerRecord()->playerOfficer = c.officer;
    EXPECT_EQ(Step(&info, Bit(20), false), c.code);
  }

  CGalleryBushouListMenuWindow gallery;
  gallery.SetUp();
  EXPECT_EQ(Step(&gallery, Bit(20), false), 3);
  EXPECT_EQ(Step(&gallery, Bit(23)), -1);
}

// The menu window finds a menu's codes by the item's type, as this does;
// a menu whose list is not found so falls back to showing no pictures.
template <class Id>
int32_t FirstPictureCode() {
  // Casting 0 to the item type picks the overload for that menu. As the call depends on Id,
  // overloads in the enum's own namespace are found when the template is instantiated.
  return MenuIconCodes(static_cast<Id>(0));
}

TEST_F(CommandMenusTest, EveryMenuFindsItsOwnPictureCodes) {
  struct Case {
    const char* menu;
    int32_t code;
    int32_t want;
  };
  const Case cases[] = {
      {"CONFIG_JOINTLY_ID", FirstPictureCode<CONFIG_JOINTLY_ID>(), 155},
      {"CONFIG_COM_ID", FirstPictureCode<CONFIG_COM_ID>(), 6},
      {"OWNWEAOPN_EQUIP_COM_ID", FirstPictureCode<OWNWEAOPN_EQUIP_COM_ID>(), 21},
      {"BUSHOU_COM_ID", FirstPictureCode<BUSHOU_COM_ID>(), 19},
      {"INFOCOM_ID", FirstPictureCode<INFOCOM_ID>(), 7},
      {"OPTION_SP_POINT_ID", FirstPictureCode<OPTION_SP_POINT_ID>(), 151},
      {"OPTION_SAVELOAD_ID", FirstPictureCode<OPTION_SAVELOAD_ID>(), 151},
      {"OPTION_SC_ID", FirstPictureCode<OPTION_SC_ID>(), 150},
      {"OPTION_CONTROL_MENU_ID", FirstPictureCode<OPTION_CONTROL_MENU_ID>(), 140},
      {"OPTION_COM_ID", FirstPictureCode<OPTION_COM_ID>(), 145},
      {"DICT_MENU_ID", FirstPictureCode<DICT_MENU_ID>(), 59},
      {"GALLERY_NOTE_MENU_ID", FirstPictureCode<GALLERY_NOTE_MENU_ID>(), 132},
      {"GALLERY_TREASUREHOUSE_MENU_ID", FirstPictureCode<GALLERY_TREASUREHOUSE_MENU_ID>(), 136},
      {"GALLERY_VOICE_LIST_MENU_ID", FirstPictureCode<GALLERY_VOICE_LIST_MENU_ID>(), 130},
      {"GALLERY_BUSHOU_LIST_MENU_ID", FirstPictureCode<GALLERY_BUSHOU_LIST_MENU_ID>(), 126},
      {"GALLERY_MENU_ID", FirstPictureCode<GALLERY_MENU_ID>(), 120},
      {"ONLINEMATCHING_MENU_ID", FirstPictureCode<ONLINEMATCHING_MENU_ID>(), 112},
      {"ONLINEJOIN_MENU_ID", FirstPictureCode<ONLINEJOIN_MENU_ID>(), 139},
      {"FREE_BATTLETYPE_MENU_ID", FirstPictureCode<FREE_BATTLETYPE_MENU_ID>(), 107},
      {"EDIT_SCENARIO_UNIOFF_MENU_ID", FirstPictureCode<EDIT_SCENARIO_UNIOFF_MENU_ID>(), 97},
      {"EDIT_SCENARIO_AREA_MENU_ID", FirstPictureCode<EDIT_SCENARIO_AREA_MENU_ID>(), 61},
      {"EDIT_SCENARIO_MENU_ID", FirstPictureCode<EDIT_SCENARIO_MENU_ID>(), 64},
      {"EDIT_HORSE_MENU_ID", FirstPictureCode<EDIT_HORSE_MENU_ID>(), 75},
      {"EDIT_SOLDIER_MENU_ID", FirstPictureCode<EDIT_SOLDIER_MENU_ID>(), 67},
      {"EDIT_ARMY_MENU_ID", FirstPictureCode<EDIT_ARMY_MENU_ID>(), 90},
      {"EDIT_BUSHOU_MENU_ID", FirstPictureCode<EDIT_BUSHOU_MENU_ID>(), 78},
      {"EDIT_BUSHOU_SEX_MENU_ID", FirstPictureCode<EDIT_BUSHOU_SEX_MENU_ID>(), 81},
      {"EDIT_MENU_ID", FirstPictureCode<EDIT_MENU_ID>(), 79},
      {"DOMINY_SYSTEM_SETTING_MENU_ID", FirstPictureCode<DOMINY_SYSTEM_SETTING_MENU_ID>(), 6},
      {"DOMINY_SYSTEM_MENU_ID", FirstPictureCode<DOMINY_SYSTEM_MENU_ID>(), 53},
      {"DOMINY_PLAYER_INFO_MENU_ID", FirstPictureCode<DOMINY_PLAYER_INFO_MENU_ID>(), 15},
      {"DOMINY_INFO_ID", FirstPictureCode<DOMINY_INFO_ID>(), 37},
      {"WEAPONSHOP_MENU_ID", FirstPictureCode<WEAPONSHOP_MENU_ID>(), 28},
      {"ZVT_ONLINE_BATTLE_ID", FirstPictureCode<ZVT_ONLINE_BATTLE_ID>(), 50},
      {"STRATEGY_TYPE_ID", FirstPictureCode<STRATEGY_TYPE_ID>(), 36},
  };
  // Pins the number of menus in the table, so a row dropped by accident fails the test. Some first
  // codes are shared, such as 6 and 151, so a match shows that a list was found but does not
  // identify it.
  EXPECT_EQ(std::size(cases), 35u);
  for (const Case& c : cases) EXPECT_EQ(c.code, c.want) << c.menu;
}

TEST_F(CommandMenusTest, PictureCodesFollowEachMenusList) {
  EXPECT_EQ(MenuIconCodes(CONFIG_JOINTLY_1), 146);
  EXPECT_EQ(MenuIconCodes(BUSHOU_COM_5), kMenuIconNone);
  EXPECT_EQ(MenuIconCodes(STRATEGY_TYPE_8), 40);
  EXPECT_EQ(MenuIconCodes(EDIT_BUSHOU_MENU_7), 68);
  EXPECT_EQ(MenuIconCodes(DICT_MENU_0), 59);
  // This value lies past the end of the menu's list and is answered with no picture instead of a
  // read beyond the list.
  EXPECT_EQ(MenuIconCodes(static_cast<DICT_MENU_ID>(5)), kMenuIconNone);
  // The controller menu's second item has no picture without a second pad.
  COptionControlMenu menu;
  menu.SetUp();
  // 50 is where the open counter stops, so the rows are drawn as in a fully opened menu. Items
  // start at row 5, which puts the second one in row 6.
  menu.m_openTimer = 50;
  // The first item's code is 140, a picture of this sheet. Without the sheet both labels would be
  // hidden, and the check on row 6 would pass for the wrong reason.
  ASSERT_TRUE(CreateLinkTexSet(LINK_TEX_SET_23));
  menu.DrawContents();
  EXPECT_FALSE(menu.m_itemPrims[5].label.IsHidden());
  EXPECT_TRUE(menu.m_itemPrims[6].label.IsHidden());
  // The connection is looked at while drawing, so the second picture appears on the next draw
  // without a new set-up.
  pads_->pads[1].connected = 1;
  menu.DrawContents();
  EXPECT_FALSE(menu.m_itemPrims[6].label.IsHidden());
  // TearDown does not release this sheet, so the test that created it does.
  ReleaseLinkTexSet(LINK_TEX_SET_23);
}

}  // namespace
